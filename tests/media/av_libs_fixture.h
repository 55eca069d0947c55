// Each test starts and ends with no FFmpeg tables and the library search directory it found,
// and has a private directory of its own to put libraries in.
//
// The real libraries are pinned for the whole test process: resetting the tables then drops
// references without unloading FFmpeg, whose dependencies leave process-lifetime allocations
// stranded (and reported as leaks) when they are unloaded and loaded again.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "media/av_libs.h"
#include "platform/dynamic_library.h"

namespace media_test {

namespace fs = std::filesystem;

inline void PinRealLibraries() {
    static const auto* const pinned = [] {
        auto* libraries = new std::vector<std::unique_ptr<platform::DynamicLibrary>>;
        for (const std::string& name :
             {media::AVUtilFileName(), media::AVCodecFileName(), media::AVFormatFileName()})
            libraries->push_back(platform::DynamicLibrary::Load(name));
        return libraries;
    }();
    for (const auto& library : *pinned)
        ASSERT_NE(library, nullptr) << "the FFmpeg libraries are not installed";
}

class AvLibsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PinRealLibraries());
        m_savedSearchDirectory = platform::LibrarySearchDirectory();
        std::random_device random;
        m_dir = fs::temp_directory_path() /
                ("muravel-media-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_dir);
        media::ResetAvLibsForTesting();
    }

    void TearDown() override {
        media::ResetAvLibsForTesting();
        platform::SetLibrarySearchDirectory(m_savedSearchDirectory);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path m_dir;

  private:
    fs::path m_savedSearchDirectory;
};

}  // namespace media_test
