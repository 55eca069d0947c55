// Binding the GPU library at run time: without it the GPU is simply unavailable; with a
// stand-in in the library search directory every function reaches the library.

#include "gpu/cuda_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/dynamic_library.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing output fails the comparison
// with the expected content.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh temporary directory used as the library search directory for one test.
class CudaLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // create_directory returns false for a directory that already exists, so the loop draws
        // names until it has made a new one.
        do {
            m_dir = fs::temp_directory_path() / ("muravel-gpu-" + std::to_string(random()));
        } while (!fs::create_directory(m_dir));
        // The search directory outlives the fixture, so the old value is kept here and put back in
        // TearDown; otherwise later tests would search a removed directory.
        m_savedSearchDirectory = platform::LibrarySearchDirectory();
        platform::SetLibrarySearchDirectory(m_dir);
    }
    void TearDown() override {
        platform::SetLibrarySearchDirectory(m_savedSearchDirectory);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Puts `standIn` into the search directory under the library's own name.
    void InstallLibrary(const fs::path& standIn) {
        // copy_file throws when the target exists, so this works once per test. Its callers run it
        // before they construct their CCudaLibrary.
        fs::copy_file(standIn, m_dir / gpu::CCudaLibrary::DefaultFileName());
    }

    fs::path m_dir;
    fs::path m_savedSearchDirectory;
};

TEST_F(CudaLibraryTest, WithoutTheLibraryTheGpuIsUnavailableAndCallsDoNothing) {
    const gpu::CCudaLibrary library;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.LoadError().empty());
    EXPECT_FALSE(library.IsCUDAAvailable());

    // An address with no object behind it: a failed create must leave the caller's pointer as it
    // was, and without a library the info and free calls must not follow it.
    auto* const untouched = reinterpret_cast<IVideoTranscoder*>(0x10);
    IVideoTranscoder* transcoder = untouched;
    EXPECT_FALSE(library.CreateCUDATranscoder(&transcoder));
    EXPECT_EQ(transcoder, untouched);
    TCUDAInfo info{};
    EXPECT_FALSE(library.GetCUDAInfo(untouched, &info));
    library.FreeCUDATranscoder(nullptr);
    library.FreeCUDATranscoder(untouched);

    // The process-wide binding is made on first use, here with nothing to find.
    EXPECT_FALSE(gpu::IsCUDAAvailable());
    transcoder = nullptr;
    EXPECT_FALSE(gpu::CreateCUDATranscoder(&transcoder));
    EXPECT_EQ(transcoder, nullptr);
    gpu::FreeCUDATranscoder(nullptr);
}

TEST_F(CudaLibraryTest, ALibraryWithoutTheDeviceFunctionsMeansNoGpu) {
    InstallLibrary(CUDA_STANDIN_PARTIAL);
    const gpu::CCudaLibrary library;
    ASSERT_TRUE(library.IsLoaded()) << library.LoadError();
    // A library that loads does not by itself make the GPU available: here IsLoaded is true while
    // the query and the create still answer false.
    EXPECT_FALSE(library.IsCUDAAvailable());
    IVideoTranscoder* transcoder = nullptr;
    EXPECT_FALSE(library.CreateCUDATranscoder(&transcoder));
    EXPECT_EQ(transcoder, nullptr);
    library.FreeCUDATranscoder(nullptr);
}

TEST_F(CudaLibraryTest, EveryFunctionReachesTheLibraryInTheSearchDirectory) {
    InstallLibrary(CUDA_STANDIN_FULL);
    const gpu::CCudaLibrary library;
    ASSERT_TRUE(library.IsLoaded()) << library.LoadError();
    EXPECT_EQ(library.IsCUDAAvailable(), true);

    // Loading the same path again yields the module already in the process, so this counter is the
    // one that `library` changes: 1 after the create, 0 after the free.
    const auto probe = platform::DynamicLibrary::Load(m_dir / gpu::CCudaLibrary::DefaultFileName());
    ASSERT_TRUE(probe);
    auto* const liveTranscoders = probe->Lookup<int()>("StandInLiveTranscoders");
    ASSERT_NE(liveTranscoders, nullptr);

    IVideoTranscoder* transcoder = nullptr;
    ASSERT_TRUE(library.CreateCUDATranscoder(&transcoder));
    ASSERT_NE(transcoder, nullptr);
    EXPECT_EQ(liveTranscoders(), 1);

    TCUDAInfo info{};
    EXPECT_TRUE(library.GetCUDAInfo(transcoder, &info));
    EXPECT_STREQ(info.szName, "Stand-in GPU");
    EXPECT_EQ(info.nPerformance, 4000u);

    // Settings go out and come back through the record.
    TCUDASettings settings{};
    transcoder->GetSettings(&settings);
    EXPECT_EQ(settings.words[20], 120);
    // One word is changed in the record just read, so the others go back as they came. `echoed`
    // starts zeroed, so the 2'000'000 found in it must come from the transcoder.
    settings.words[13] = 2'000'000;
    transcoder->SetSettings(&settings);
    TCUDASettings echoed{};
    transcoder->GetSettings(&echoed);
    EXPECT_EQ(echoed.words[13], 2'000'000);

    const fs::path input = m_dir / "input.bin";
    const fs::path output = m_dir / "output.bin";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before Start reads it.
    std::ofstream(input, std::ios::binary) << "frames";
    transcoder->SetInputFile(input.wstring().c_str());
    transcoder->SetOutputFile(output.wstring().c_str());
    ASSERT_EQ(transcoder->Start(), 0);
    double fraction = 0.0;
    transcoder->GetProgressFraction(&fraction);
    // Read straight after Start without polling, which needs a run that is complete when Start
    // returns. The fraction began at 0.0, so 1.0 was written by the call.
    EXPECT_EQ(fraction, 1.0);
    EXPECT_TRUE(transcoder->IsFinished());
    EXPECT_EQ(transcoder->GetResult(), 0);
    EXPECT_EQ(ReadFile(output), "frames");

    library.FreeCUDATranscoder(transcoder);
    EXPECT_EQ(liveTranscoders(), 0);
}

}  // namespace
