// A plain host of our GPU transcoding library: the built library loaded by path, its four
// functions, transcoders handed back when done, and runs polled to their end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gpu/cuda_transcoder.h"
#include "media_fixtures.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/text.h"

namespace gpu_test {

namespace fs = std::filesystem;

inline constexpr const char* kSoftwareModeVariable = "MURAVEL_CUDA_SOFTWARE";

class CTranscoderLibrary {
  public:
    CTranscoderLibrary()
        : m_library(platform::DynamicLibrary::Load(CUDA_TRANSCODER_LIBRARY, &m_error)) {
        if (!m_library) return;
        isAvailable = m_library->Lookup<bool()>("IsCUDAAvailable");
        create = m_library->Lookup<bool(IVideoTranscoder**)>("CreateCUDATranscoder");
        getInfo = m_library->Lookup<bool(IVideoTranscoder*, TCUDAInfo*)>("GetCUDAInfo");
        free = m_library->Lookup<void(IVideoTranscoder*)>("FreeCUDATranscoder");
    }
    bool IsLoaded() const { return m_library != nullptr; }
    const std::string& Error() const { return m_error; }
    const platform::DynamicLibrary& Library() const { return *m_library; }

    IsCUDAAvailableFunc isAvailable = nullptr;
    CreateCUDATranscoderFunc create = nullptr;
    GetCUDAInfoFunc getInfo = nullptr;
    FreeCUDATranscoderFunc free = nullptr;

  private:
    std::string m_error;
    std::unique_ptr<platform::DynamicLibrary> m_library;
};

// The library of this build, loaded once for the test program.
inline const CTranscoderLibrary& Library() {
    static const CTranscoderLibrary* const library = new CTranscoderLibrary;
    return *library;
}

// A transcoder from the library, handed back with FreeCUDATranscoder.
class CTranscoder {
  public:
    CTranscoder() { EXPECT_TRUE(Library().create(&m_object)); }
    ~CTranscoder() { Free(); }
    CTranscoder(const CTranscoder&) = delete;
    CTranscoder& operator=(const CTranscoder&) = delete;
    IVideoTranscoder* operator->() const { return m_object; }
    IVideoTranscoder* Get() const { return m_object; }
    void Free() {
        if (m_object) Library().free(m_object);
        m_object = nullptr;
    }

  private:
    IVideoTranscoder* m_object = nullptr;
};

inline std::wstring Wide(const fs::path& path) { return *platform::Utf8ToWide(path.string()); }

// Polls until the run ends, recording each progress fraction read; a run that never ends fails
// the test after a generous guard instead of hanging the suite.
inline std::vector<double> PollToEnd(IVideoTranscoder& transcoder) {
    std::vector<double> fractions;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        double fraction = -1.0;
        transcoder.GetProgressFraction(&fraction);
        fractions.push_back(fraction);
        if (transcoder.IsFinished()) break;
        if (std::chrono::steady_clock::now() > guard) {
            ADD_FAILURE() << "the run never finished";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    double fraction = -1.0;
    transcoder.GetProgressFraction(&fraction);
    fractions.push_back(fraction);
    return fractions;
}

// A fresh directory for one test's outputs, removed afterwards; the software mode switched on.
class TranscoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Library().IsLoaded()) << Library().Error();
        std::random_device random;
        do {
            m_dir = fs::temp_directory_path() / ("muravel-gpulib-" + std::to_string(random()));
        } while (!fs::create_directory(m_dir));
        ASSERT_TRUE(platform::SetEnvironmentVariable(kSoftwareModeVariable, "1"));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path m_dir;
};

// "width,height" of the file's first video stream, as ffprobe reads it.
inline std::string PictureSize(const fs::path& file) {
    const std::string listed = fixtures::Run(
        fixtures::Tool("ffprobe") +
        " -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
        fixtures::Quoted(file));
    return listed.substr(0, listed.find('\n'));
}

// Threads of this process now.
inline std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Threads of this process before a run: counted after one thread has come and gone, since a
// sanitizer's runtime starts a helper thread of its own at the first thread the program makes.
inline std::size_t ThreadCountAtRest() {
    std::thread([] {}).join();
    return ThreadCount();
}

}  // namespace gpu_test
