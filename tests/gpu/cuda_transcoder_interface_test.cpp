// Our GPU transcoding library against its binary interface, from a host that knows only the
// exported names, the records' bytes and the operations' slots.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "cuda_transcoder_host.h"
#include "gpu/cuda_library.h"
#include "media_fixtures.h"
#include "support/method_call.h"

namespace gpu_test {
namespace {

TEST(CudaTranscoderExports, TheFourFunctionsAreExportedByTheirCNames) {
    ASSERT_TRUE(Library().IsLoaded()) << Library().Error();
    for (const char* name :
         {"IsCUDAAvailable", "CreateCUDATranscoder", "GetCUDAInfo", "FreeCUDATranscoder"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(Library().Library().Symbol(name), nullptr);
    }
    // The library's insides stay inside.
    EXPECT_EQ(Library().Library().Symbol("_ZN15cuda_transcoder15DefaultSettingsEv"), nullptr);
}

TEST(CudaTranscoderExports, NullArgumentsAreRefused) {
    ASSERT_TRUE(Library().IsLoaded()) << Library().Error();
    EXPECT_FALSE(Library().create(nullptr));
    TCUDAInfo info{};
    EXPECT_FALSE(Library().getInfo(nullptr, &info));
    CTranscoder transcoder;
    EXPECT_FALSE(Library().getInfo(transcoder.Get(), nullptr));
    Library().free(nullptr);
}

// Without an NVIDIA device, and without the software mode, there is no GPU to offer.
TEST(CudaTranscoderAvailability, FollowsTheSoftwareModeWhereThereIsNoDevice) {
    ASSERT_TRUE(Library().IsLoaded()) << Library().Error();
    const bool device = std::filesystem::exists("/dev/nvidia0");
    const struct {
        const char* value;
        bool available;
    } cases[] = {{"1", true}, {"0", device}, {"", device}, {"yes", device}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("MURAVEL_CUDA_SOFTWARE=") + c.value);
        ASSERT_TRUE(platform::SetEnvironmentVariable(kSoftwareModeVariable, c.value));
        if (!device || c.available) {
            EXPECT_EQ(Library().isAvailable(), c.available);
        }
    }
}

TEST(CudaTranscoderAvailability, WithoutAnEncoderStartRefusesAndInfoSaysSo) {
    if (std::filesystem::exists("/dev/nvidia0")) GTEST_SKIP() << "an NVIDIA device is present";
    ASSERT_TRUE(platform::SetEnvironmentVariable(kSoftwareModeVariable, "0"));
    CTranscoder transcoder;
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / "muravel-gpulib-never-written";
    transcoder->SetInputFile(L"/nonexistent/input.mp4");
    transcoder->SetOutputFile(Wide(output).c_str());
    EXPECT_NE(transcoder->Start(), 0);
    EXPECT_FALSE(transcoder->IsFinished());
    EXPECT_FALSE(std::filesystem::exists(output));
    TCUDAInfo info;
    std::memset(&info, 0x5a, sizeof(info));
    EXPECT_FALSE(Library().getInfo(transcoder.Get(), &info));
    EXPECT_EQ(info.nPerformance, 0u);
    EXPECT_STREQ(info.szName, "");
}

// The driver is the system's: a file of its name beside the host, in the current directory or in
// the component's library directory is never loaded, and the GPU stays unavailable.
TEST(CudaTranscoderAvailability, ADriverPlantedBesideTheHostIsNeverLoaded) {
    ASSERT_TRUE(Library().IsLoaded()) << Library().Error();
#ifdef _WIN32
    const char* const driverFile = "nvcuda.dll";
#else
    const char* const driverFile = "libcuda.so.1";
#endif
    const fs::path dir = fs::temp_directory_path() /
                         ("muravel-planted-driver-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    fs::copy_file(PLANTED_CUDA_DRIVER, dir / driverFile);
    const fs::path mark = dir / "loaded.mark";
    ASSERT_TRUE(
        platform::SetEnvironmentVariable("MURAVEL_PLANTED_DRIVER_MARK", mark.string().c_str()));
    ASSERT_TRUE(platform::SetEnvironmentVariable(kSoftwareModeVariable, "0"));
    const fs::path savedDirectory = platform::LibrarySearchDirectory();
    const fs::path savedCurrent = fs::current_path();
    platform::SetLibrarySearchDirectory(dir);
    fs::current_path(dir);

    const bool available = Library().isAvailable();
    CTranscoder transcoder;
    TCUDAInfo info{};
    const bool infoGiven = Library().getInfo(transcoder.Get(), &info);

    fs::current_path(savedCurrent);
    platform::SetLibrarySearchDirectory(savedDirectory);
    EXPECT_FALSE(fs::exists(mark)) << "the planted driver was loaded";
    if (!fs::exists("/dev/nvidia0")) {
        EXPECT_FALSE(available);
        EXPECT_FALSE(infoGiven);
        EXPECT_STREQ(info.szName, "");
    }
    EXPECT_STRNE(info.szName, "Planted");
    transcoder.Free();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// The caller hands over exactly 260 and 84 bytes; the library writes those and no more.
TEST_F(TranscoderTest, RecordsAreFilledAtTheirOffsetsAndNoFurther) {
    CTranscoder transcoder;
    constexpr std::size_t kGuard = 64;

    std::array<unsigned char, 260 + kGuard> info;
    info.fill(0xab);
    ASSERT_TRUE(Library().getInfo(transcoder.Get(), reinterpret_cast<TCUDAInfo*>(info.data())));
    const char* name = reinterpret_cast<const char*>(info.data());
    EXPECT_STREQ(name, "Software (libx264)");
    EXPECT_LT(std::strlen(name), 256u);
    std::uint32_t figure = 0;
    std::memcpy(&figure, info.data() + 256, sizeof(figure));
    EXPECT_GT(figure, 0u);
    for (std::size_t i = 260; i < info.size(); ++i) ASSERT_EQ(info[i], 0xab) << "byte " << i;

    // Measured once: a second call gives the same figure.
    TCUDAInfo again{};
    ASSERT_TRUE(Library().getInfo(transcoder.Get(), &again));
    EXPECT_EQ(again.nPerformance, figure);

    std::array<unsigned char, 84 + kGuard> settings;
    settings.fill(0xab);
    transcoder->GetSettings(reinterpret_cast<TCUDASettings*>(settings.data()));
    for (std::size_t i = 84; i < settings.size(); ++i) ASSERT_EQ(settings[i], 0xab) << "byte " << i;
    std::int32_t profile = 0;
    std::memcpy(&profile, settings.data() + 4 * 1, sizeof(profile));
    EXPECT_EQ(profile, 1);
}

TEST_F(TranscoderTest, DefaultSettingsAreTheDocumentedOnes) {
    CTranscoder transcoder;
    TCUDASettings settings;
    std::memset(&settings, 0x7f, sizeof(settings));
    transcoder->GetSettings(&settings);
    const std::int32_t expected[TCUDASettings::kWordCount] = {
        0, 1, -1, 0, 0, 0, 0, 3, 1, 1, 0, 250, 2, 2000000, 0, 0, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < TCUDASettings::kWordCount; ++i)
        EXPECT_EQ(settings.words[i], expected[i]) << "word " << i;
}

TEST_F(TranscoderTest, SetSettingsKeepsACopy) {
    CTranscoder transcoder;
    TCUDASettings settings;
    transcoder->GetSettings(&settings);
    settings.words[3] = 160;
    settings.words[13] = 300000;
    transcoder->SetSettings(&settings);
    settings.words[3] = 999;  // the caller's record is its own again
    TCUDASettings read{};
    transcoder->GetSettings(&read);
    EXPECT_EQ(read.words[3], 160);
    EXPECT_EQ(read.words[13], 300000);
    transcoder->SetSettings(nullptr);
    transcoder->GetSettings(&read);
    EXPECT_EQ(read.words[3], 160);
}

// Calls through slot `slot` of the object's table, as the component's binding does.
template <typename Signature>
struct SlotFunction;
template <typename Result, typename... Params>
struct SlotFunction<Result(Params...)> {
    using Type = Result(MURAVEL_TEST_METHOD_CALL*)(void*, Params...);
};

template <typename Signature, typename... Args>
auto Slot(IVideoTranscoder* object, int slot, Args... args) {
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<typename SlotFunction<Signature>::Type>(table[slot])(object, args...);
}

// Every operation called only through its slot, each one's effect seen: a swapped pair of
// slots would write to the wrong name, lose the settings or stop at the wrong time.
TEST_F(TranscoderTest, EachSlotHoldsItsOperation) {
    const fs::path input =
        fixtures::Media("gpu_lib_slots_320x240.mp4",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -c:v mpeg4 -q:v 4");
    const fs::path output = m_dir / "slots";
    CTranscoder transcoder;
    IVideoTranscoder* const object = transcoder.Get();

    TCUDASettings settings{};
    Slot<void(TCUDASettings*)>(object, 3, &settings);  // GetSettings
    EXPECT_EQ(settings.words[13], 2000000);
    settings.words[3] = 160;
    settings.words[4] = 120;
    Slot<void(TCUDASettings*)>(object, 2, &settings);  // SetSettings
    TCUDASettings read{};
    Slot<void(TCUDASettings*)>(object, 3, &read);
    EXPECT_EQ(read.words[3], 160);

    const std::wstring out = Wide(output), in = Wide(input);
    Slot<void(const wchar_t*)>(object, 0, out.c_str());  // SetOutputFile
    Slot<void(const wchar_t*)>(object, 1, in.c_str());   // SetInputFile
    EXPECT_EQ(Slot<int()>(object, 7), -1);               // GetResult: no run yet
    EXPECT_FALSE(Slot<bool()>(object, 8));               // IsFinished
    ASSERT_EQ(Slot<int()>(object, 4), 0);                // Start
    while (!Slot<bool()>(object, 8)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double fraction = 0.0;
    Slot<void(double*)>(object, 6, &fraction);  // GetProgressFraction
    EXPECT_EQ(fraction, 1.0);
    EXPECT_EQ(Slot<int()>(object, 7), 0);
    EXPECT_EQ(PictureSize(output), "160,120");
    EXPECT_TRUE(fs::exists(input));

    Slot<void()>(object, 5);  // Stop after the end: the output stays
    EXPECT_TRUE(fs::exists(output));
    EXPECT_EQ(Slot<int()>(object, 7), 0);
}

// The component binds the library by its default name in the component's own directory: the
// build puts ours there.
TEST_F(TranscoderTest, TheComponentsBindingFindsItInTheOutputDirectory) {
    const char* const binDir = std::getenv("MURAVEL_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const fs::path saved = platform::LibrarySearchDirectory();
    platform::SetLibrarySearchDirectory(binDir);
    {
        const gpu::CCudaLibrary binding;
        ASSERT_TRUE(binding.IsLoaded()) << binding.LoadError();
        EXPECT_TRUE(binding.IsCUDAAvailable());
        IVideoTranscoder* transcoder = nullptr;
        ASSERT_TRUE(binding.CreateCUDATranscoder(&transcoder));
        TCUDAInfo info{};
        EXPECT_TRUE(binding.GetCUDAInfo(transcoder, &info));
        EXPECT_STREQ(info.szName, "Software (libx264)");
        binding.FreeCUDATranscoder(transcoder);
    }
    platform::SetLibrarySearchDirectory(saved);
}

}  // namespace
}  // namespace gpu_test
