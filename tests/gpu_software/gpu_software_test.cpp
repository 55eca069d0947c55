// Real conversions on the GPU road with the GPU library of the build in its software mode
// (MURAVEL_CUDA_SOFTWARE=1: libx264 in place of the GPU's encoder), through the built component
// as a host loads it. Skipped when the build has no GPU library in its bin directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "media_fixtures.h"
#include "module/exports.h"
#include "muravel/guids.h"
#include "muravel/interfaces.h"
#include "platform/dynamic_library.h"
#include "support/local_listener.h"

namespace {

namespace fs = std::filesystem;

// With the variable unset the path is empty, and a file name appended to it is then looked up in
// the working directory.
fs::path BinDirectory() {
    const char* bin = std::getenv("MURAVEL_BIN_DIR");
    return bin ? fs::path(bin) : fs::path();
}

// A failed ffprobe gives a null JSON value, for which empty() is true. The tests assert that it is
// not empty before they index into it, since reading fields of a null value would hide the real
// cause behind a JSON error.
nlohmann::json Probe(const fs::path& file) {
    int status = 0;
    const std::string text =
        fixtures::Run(fixtures::Tool("ffprobe") + " -v error -show_format -show_streams -of json " +
                          fixtures::Quoted(file),
                      &status);
    return status == 0 ? nlohmann::json::parse(text) : nlohmann::json();
}

// Gives the first stream of that type, or null when there is none or the probe failed. The pointer
// leads into the caller's JSON value, so that value must outlive it; a temporary must not be
// passed.
const nlohmann::json* StreamOf(const nlohmann::json& probe, const char* type) {
    if (probe.contains("streams"))
        for (const auto& stream : probe["streams"])
            if (stream["codec_type"] == type) return &stream;
    return nullptr;
}

// Turns ffprobe's fraction into a number: "25/1" gives 25 and "30000/1001" about 29.97. The text
// must contain the slash.
double Rate(const std::string& fraction) {
    const std::size_t slash = fraction.find('/');
    return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

// Four seconds of 640x360 picture at 25 fps and a 44.1 kHz tone, H.264 and AAC.
fs::path Input() {
    return fixtures::Media("gpu_software_640x360.mp4",
                           "-f lavfi -i testsrc2=size=640x360:rate=25:duration=4 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=4 -c:v libx264 -preset "
                           "ultrafast -c:a aac -b:a 128k");
}

// Loads the built component and creates a converter through its class factory, as a host does. A
// test gets two interfaces of the same object: m_converter to run conversions and m_integrator for
// the report and the properties. Output goes to m_dir, a directory made for the one test.
class GpuSoftwareTest : public ::testing::Test {
  protected:
    // A skip or a failed assertion leaves this method at once, so the members after that point
    // keep their null or empty values. TearDown relies on that.
    void SetUp() override {
        const fs::path library = BinDirectory() / platform::SharedLibraryFileName("CudaTranscoder");
        if (!fs::exists(library))
            GTEST_SKIP() << library.string()
                         << " is not built: the GPU road's software-mode conversions need the "
                            "GPU library in the build's bin directory";
        // The library's software encoder, and a CPU figure it always beats: these tests are
        // about the road, the probe's ratio has tests of its own.
        ::setenv("MURAVEL_CUDA_SOFTWARE", "1", 1);
        ::setenv("MURAVEL_CPU_PERFORMANCE", "1", 1);
        // The random part keeps test processes that run at the same time out of each other's
        // directories.
        m_dir = fs::temp_directory_path() /
                ("muravel-gpu-software-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);

        m_module = platform::DynamicLibrary::Load(BinDirectory() /
                                                  platform::SharedLibraryFileName("Muravel"));
        ASSERT_TRUE(m_module);
        auto* const getClassObject =
            m_module->Lookup<DllGetClassObjectFunction>("DllGetClassObject");
        ASSERT_NE(getClassObject, nullptr);
        void* factory = nullptr;
        ASSERT_EQ(getClassObject(CLSID_CVideoConverter, IID_IClassFactory, &factory), S_OK);
        void* object = nullptr;
        // The pointer comes back as void*, so the cast below must name exactly the interface whose
        // ID is asked for here.
        ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(
                      nullptr, IID_IVideoConverter5, &object),
                  S_OK);
        // The converter holds its own reference; the factory is not needed any more.
        static_cast<IClassFactory*>(factory)->Release();
        m_converter = static_cast<IVideoConverter5*>(object);
        void* integrator = nullptr;
        // A second reference to the converter's object, which has to be released separately.
        ASSERT_EQ(m_converter->QueryInterface(IID_IOrvIntegrator, &integrator), S_OK);
        m_integrator = static_cast<IOrvIntegrator*>(integrator);
    }
    // The interfaces are released here, while m_module still keeps the library loaded: it is a
    // member and goes only after TearDown. Releasing them later would call into unloaded code. The
    // checks cover a SetUp that stopped half way.
    void TearDown() override {
        if (m_integrator) m_integrator->Release();
        if (m_converter) m_converter->Release();
        ::unsetenv("MURAVEL_CUDA_SOFTWARE");
        ::unsetenv("MURAVEL_CPU_PERFORMANCE");
        std::error_code ignored;
        // The error code keeps a failed removal from throwing out of TearDown.
        if (!m_dir.empty()) fs::remove_all(m_dir, ignored);
    }

    std::unique_ptr<platform::DynamicLibrary> m_module;
    IVideoConverter5* m_converter = nullptr;
    IOrvIntegrator* m_integrator = nullptr;
    fs::path m_dir;
};

// Converts the same input to six formats, one after another on one converter object, and closes it
// after each. The progress values gathered during a run are checked first, then ffprobe's view of
// the finished file.
TEST_F(GpuSoftwareTest, EachH264FormatIsEncodedAsItsSettingsSay) {
    const struct {
        TORVVideoFormatType format;
        const char* container;  // ffprobe's format name contains it
        const char* profile;    // ffprobe's profile
        LONG width, height;
        // The input's 25 is not above 30, so 0 keeps it. A given rate goes through the words:
        // 29.97 becomes 30000 over 1001.
        double rate;      // the host's; 0: the input's
        // Width of the input x height of the frame over height x width. For 480x272 that is 640 x
        // 272 over 360 x 480, or 174 080 over 172 800, which reduces to 136:135.
        const char* sar;  // 640x360 shown in the frame
        TORVAudioFormatType audio;
        const char* audioCodec;
    } cases[] = {
        {ORV_VIDEO_FORMAT_FLV, "flv", "Main", 320, 240, 25.0, "4:3", ORV_AUDIO_FORMAT_MP3, "mp3"},
        {ORV_VIDEO_FORMAT_H264_MAIN, "mp4", "Main", 640, 360, 0.0, "1:1", ORV_AUDIO_FORMAT_AAC,
         "aac"},
        {ORV_VIDEO_FORMAT_H264_BASELINE, "mp4", "Baseline", 320, 180, 25.0, "1:1",
         ORV_AUDIO_FORMAT_AAC, "aac"},
        {ORV_VIDEO_FORMAT_H264_HIGH, "mp4", "High", 640, 480, 29.970029970029973, "4:3",
         ORV_AUDIO_FORMAT_AAC, "aac"},
        {ORV_VIDEO_FORMAT_H264_PSP_HARD, "mp4", "Main", 480, 272, 25.0, "136:135",
         ORV_AUDIO_FORMAT_AAC, "aac"},
        {ORV_VIDEO_FORMAT_H264_PSP_LITE, "mp4", "Main", 320, 240, 25.0, "4:3", ORV_AUDIO_FORMAT_AAC,
         "aac"},
    };
    const fs::path input = Input();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        // The format's number in the name gives the six outputs different files.
        const fs::path output = m_dir / (std::string("out") + std::to_string(c.format) + "." +
                                         (c.format == ORV_VIDEO_FORMAT_FLV ? "flv" : "mp4"));
        ASSERT_EQ(m_converter->Open(com::CBstr(input.u16string()).Get()), S_OK);
        BSTR response = nullptr;
        ASSERT_EQ(m_integrator->Initialize(com::CBstr(u"gpu report").Get(), &response), S_OK);
        // The caller owns the returned string. It is copied with its stored length and freed
        // before the assertion, so a failure there does not leak it.
        const std::u16string report(response, SysStringLen(response));
        SysFreeString(response);
        ASSERT_NE(report.find(u"GPU usable: yes"), std::u16string::npos)
            << "the library in software mode offers no usable GPU";
        ASSERT_EQ(m_integrator->SetProperty(1, 1), S_OK);
        ASSERT_EQ(m_converter->SetOutputVideoFormat(c.format, c.width, c.height, c.rate, 500000),
                  S_OK);
        ASSERT_EQ(m_converter->SetOutputAudioFormat(c.audio, 96000, 44100, 2), S_OK);
        ASSERT_EQ(m_converter->Save(com::CBstr(output.u16string()).Get()), S_OK);

        std::vector<double> times;
        bool ended = false;
        // A conversion that never ends fails at the assertion after the loop instead of hanging
        // the test run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            double time = 0;
            TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
            ASSERT_EQ(m_converter->GetTimeProcessedEx(&time, &code), S_OK);
            ASSERT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
            // -1.0 marks the end and is no time. It stays out of the list, where it would break
            // the check that times only rise.
            if (time == -1.0)
                ended = true;
            else
                times.push_back(time);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(ended);
        m_converter->Close();

        // Rising, never back, through the GPU stage to its 85 % and on within the duration.
        const double gpuEnd = 0.85 * 4.0;
        // Equal neighbours are allowed, because two polls 2 ms apart can see the same progress.
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_LE(times[i - 1], times[i]) << "poll " << i;
        // The GPU stage ends at 3.4 of the 4 seconds. One poll must fall between 0 and 3.4 and
        // another on 3.4 itself, so a much longer pause between polls could step over what is
        // looked for here.
        bool duringGpu = false, gpuDone = false;
        for (double time : times) {
            duringGpu = duringGpu || (time > 0.0 && time < gpuEnd);
            gpuDone = gpuDone || std::abs(time - gpuEnd) < 1e-9;
            EXPECT_LE(time, 4.0);
        }
        EXPECT_TRUE(duringGpu) << "no poll saw the GPU stage under way";
        EXPECT_TRUE(gpuDone) << "no poll saw the GPU stage's end";

        const nlohmann::json probe = Probe(output);
        ASSERT_FALSE(probe.empty());
        // Searched for, not compared: ffprobe gives an MP4 a whole list of names, with mp4 as one
        // of them.
        EXPECT_NE(probe["format"]["format_name"].get<std::string>().find(c.container),
                  std::string::npos);
        EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 4.0, 0.2);
        const nlohmann::json* video = StreamOf(probe, "video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ((*video)["codec_name"], "h264");
        // A search again, since ffprobe may call a baseline stream "Constrained Baseline".
        EXPECT_NE((*video)["profile"].get<std::string>().find(c.profile), std::string::npos)
            << (*video)["profile"];
        EXPECT_EQ((*video)["width"], c.width);
        EXPECT_EQ((*video)["height"], c.height);
        EXPECT_EQ((*video)["sample_aspect_ratio"], c.sar);
        // The words' rate (x 1001 / 1001), or the input's 25.
        EXPECT_NEAR(Rate((*video)["avg_frame_rate"]),
                    c.rate == 0.0 ? 25.0 : std::floor(c.rate * 1001) / 1001, 0.01);
        const nlohmann::json* audio = StreamOf(probe, "audio");
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ((*audio)["codec_name"], c.audioCodec);
        EXPECT_EQ((*audio)["sample_rate"], "44100");
        EXPECT_EQ((*audio)["channels"], 2);
    }
}

// Four seconds of small picture and tone in `extension`'s container, the index at the front of
// an MP4; and a copy of its first half, whose container still claims four seconds.
struct TCutCase {
    const char* extension;
    const char* encoding;
};

// The cut tests need a file that still opens and still states its full length. An MP4 normally has
// its index at the end, where the cut would take it away, hence +faststart. Matroska keeps the
// duration near the front without such an option.
const TCutCase kCutCases[] = {
    {"mp4", "-c:v libx264 -preset ultrafast -c:a aac -movflags +faststart"},
    {"mkv", "-c:v libx264 -preset ultrafast -c:a aac"},
};

fs::path CutSource(const TCutCase& c) {
    // The extension is part of the name, so the two containers do not share one source file.
    return fixtures::Media(std::string("gpu_cut_source.") + c.extension,
                           "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=4 " +
                               std::string(c.encoding));
}

// Cuts by bytes, not by time, so what remains is only roughly two seconds of media. The source
// file itself is left whole.
void CopyHalf(const fs::path& source, const fs::path& target) {
    std::ifstream in(source, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() / 2);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the caller opens it.
    std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// What a test needs to know about a run once the converter has been closed. If ended is still
// false, the run met its deadline.
struct TRunEnd {
    bool ended = false;
    std::vector<TORVConverterErrorCode> codes;  // every non-zero code a poll gave
    // Starts as an error, so a call that does not fill it in cannot look like success.
    TORVConverterErrorCode lastError = ORV_CONVERTER_ERROR_INTERNAL;
    HRESULT lastPoll = S_OK;  // the road fails every poll from its failure on
    std::ptrdiff_t temporariesLeft = 0;
};

// GoogleTest finds this through the namespace of TCutCase and uses it to name the parameter in
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const TCutCase& c, std::ostream* out) { *out << c.extension; }

// Adds a private temporary directory to the base fixture and runs its tests once per container.
class GpuCutInputTest : public GpuSoftwareTest, public ::testing::WithParamInterface<TCutCase> {
  protected:
    void SetUp() override {
        GpuSoftwareTest::SetUp();
        // A skip or fatal failure in the base method returns only from that method. Going on with
        // an empty m_dir would create "tmp" in the working directory.
        if (IsSkipped() || HasFatalFailure()) return;
        // The road's temporary files (the GPU library's video among them) go here, so that a
        // test sees every one of them.
        const char* saved = std::getenv(fixtures::TempDirectoryVariable());
        // Copied at once, because the setenv below may invalidate the pointer. No value means that
        // the variable was unset, which is not the same as set to an empty text.
        m_savedTmp = saved ? std::optional<std::string>(saved) : std::nullopt;
        fs::create_directories(m_dir / "tmp");
        ::setenv(fixtures::TempDirectoryVariable(), (m_dir / "tmp").c_str(), 1);
        // Set last, so TearDown touches the variable only if it was really changed here.
        m_tmpRedirected = true;
    }
    // Puts the variable back, or removes it if there was none, before the base method deletes the
    // directory it points to. Later tests in this process would otherwise be sent to a missing
    // directory.
    void TearDown() override {
        if (m_tmpRedirected && m_savedTmp)
            ::setenv(fixtures::TempDirectoryVariable(), m_savedTmp->c_str(), 1);
        else if (m_tmpRedirected)
            ::unsetenv(fixtures::TempDirectoryVariable());
        GpuSoftwareTest::TearDown();
    }

    // Runs one conversion until it ends, fails or meets the deadline, and reports what happened
    // without judging it, as one test expects failure and the other success. It uses EXPECT
    // throughout because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value.
    TRunEnd ConvertToH264(const fs::path& input, const fs::path& output) {
        TRunEnd end;
        EXPECT_EQ(m_converter->Open(com::CBstr(input.u16string()).Get()), S_OK);
        BSTR response = nullptr;
        EXPECT_EQ(m_integrator->Initialize(com::CBstr(u"gpu report").Get(), &response), S_OK);
        SysFreeString(response);
        EXPECT_EQ(m_integrator->SetProperty(1, 1), S_OK);
        EXPECT_EQ(
            m_converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 160, 120, 25, 300000),
            S_OK);
        EXPECT_EQ(m_converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
        EXPECT_EQ(m_converter->Save(com::CBstr(output.u16string()).Get()), S_OK);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!end.ended && std::chrono::steady_clock::now() < deadline) {
            double time = 0;
            TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
            end.lastPoll = m_converter->GetTimeProcessedEx(&time, &code);
            if (code != ORV_CONVERTER_ERROR_SUCCESS) end.codes.push_back(code);
            // A failed poll ends the run as well as -1.0 does. The loop therefore stops at the
            // first failure, and its code is recorded once, not once for each further poll.
            end.ended = time == -1.0 || end.lastPoll != S_OK;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(m_converter->GetConverterLastError(&end.lastError), S_OK);
        // Before Close, which would remove them: the end itself leaves none.
        end.temporariesLeft = std::distance(fs::directory_iterator(m_dir / "tmp"), {});
        m_converter->Close();
        return end;
    }

    bool m_tmpRedirected = false;
    std::optional<std::string> m_savedTmp;
};

// The GPU library converts what data there is: the road judges the output by what the container
// claimed, and leaves nothing under the output's name or beside it.
TEST_P(GpuCutInputTest, ACutInputFailsAndLeavesNoOutput) {
    const fs::path input = m_dir / (std::string("input.") + GetParam().extension);
    // The cut copy goes into the test's own directory under a name without "converted", so the
    // search for leftovers below does not hit it.
    CopyHalf(CutSource(GetParam()), input);
    const fs::path output = m_dir / "converted.mp4";
    const TRunEnd end = ConvertToH264(input, output);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.lastPoll, E_FAIL);
    // Exactly one entry: no poll before the failing one gave an error code.
    EXPECT_EQ(end.codes, std::vector<TORVConverterErrorCode>{ORV_CONVERTER_ERROR_DECODE_FAILED});
    EXPECT_EQ(end.lastError, ORV_CONVERTER_ERROR_DECODE_FAILED);
    // Looks for the word anywhere in a name, so a partial file such as "converted.mp4.part" would
    // be found as well as the output itself.
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().find("converted"), std::string::npos)
            << entry.path() << " is left";
    // This count was taken before Close, while the next line looks at the directory after it.
    EXPECT_EQ(end.temporariesLeft, 0);
    EXPECT_TRUE(fs::is_empty(m_dir / "tmp"));
}

// The same source and settings without the cut. It shows that the failure in the other test comes
// from the missing half, not from the container or the chosen formats.
TEST_P(GpuCutInputTest, TheHonestTwinConvertsWhole) {
    const fs::path output = m_dir / "converted.mp4";
    const TRunEnd end = ConvertToH264(CutSource(GetParam()), output);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.lastPoll, S_OK);
    EXPECT_EQ(end.temporariesLeft, 0);
    EXPECT_TRUE(end.codes.empty());
    EXPECT_EQ(end.lastError, ORV_CONVERTER_ERROR_SUCCESS);
    const nlohmann::json probe = Probe(output);
    ASSERT_FALSE(probe.empty());
    const double seconds = std::stod(probe["format"]["duration"].get<std::string>());
    // The limits are uneven: 3.95 to 4.2 seconds. Lost media would make the file shorter, while
    // the audio's last frame can make it a little longer.
    EXPECT_GE(seconds, 4.0 - 0.05);
    EXPECT_LE(seconds, 4.0 + 0.2);
    ASSERT_NE(StreamOf(probe, "video"), nullptr);
    EXPECT_EQ((*StreamOf(probe, "video"))["codec_name"], "h264");
}

// The extension becomes the test's suffix, so it has to be unique in the list and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Containers, GpuCutInputTest, ::testing::ValuesIn(kCutCases),
                         [](const auto& c) { return std::string(c.param.extension); });

#if !defined(_WIN32)
// POSIX only: the listener that counts connections is.

// The GPU road's run to its end; false when it did not end or a poll told a failure.
bool PollsToASuccessfulEnd(IVideoConverter5& converter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        // Both kinds of failure are looked at before the end marker, so an end that comes with an
        // error code does not count as success.
        if (converter.GetTimeProcessedEx(&time, &code) != S_OK) return false;
        if (code != ORV_CONVERTER_ERROR_SUCCESS) return false;
        if (time == -1.0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Names the libraries and the tool would read as URLs, relative to the working directory, hold
// the four-second input; the other file beside them is one second long. The GPU library and the
// muxing tool read each name as the file of that name, and connect nowhere.
TEST_F(GpuSoftwareTest, TheGpuRoadReadsEveryNameAsTheFileOfThatName) {
    // Listens on a free port of this machine. One of the names below contains that port, so a
    // reader that took the name for a URL would connect here and be counted.
    const test_support::CLocalListener listener;
    ASSERT_GT(listener.Port(), 0);
    // The names must be passed as relative ones: a full path begins with a slash, and its start
    // could no longer be mistaken for a protocol.
    const fs::path savedDirectory = fs::current_path();
    fs::current_path(m_dir);
    // The bait for "concat:other.mp4". Read as a URL, that name would lead to this file, and the
    // output would last one second and have no sound, which the checks on duration and audio would
    // both notice.
    fs::copy_file(fixtures::Media("gpu_software_other_1s.mp4",
                                  "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v "
                                  "libx264 -preset ultrafast"),
                  m_dir / "other.mp4");
    const std::string port = std::to_string(listener.Port());
    // The names look like a network connection, a list of files to join, standard input and an
    // unknown protocol.
    for (const std::string& name : {"tcp:127.0.0.1:" + port, std::string("concat:other.mp4"),
                                    std::string("pipe:0"), std::string("x:y.mp4")}) {
        SCOPED_TRACE(name);
        fs::copy_file(Input(), m_dir / name);
        // The output's name begins with the same prefix, so writing is tested along with reading.
        const std::string output = name + "-out.mp4";
        ASSERT_EQ(m_converter->Open(com::CBstr(fs::path(name).u16string()).Get()), S_OK);
        BSTR response = nullptr;
        ASSERT_EQ(m_integrator->Initialize(com::CBstr(u"gpu report").Get(), &response), S_OK);
        SysFreeString(response);
        ASSERT_EQ(m_integrator->SetProperty(1, 1), S_OK);
        ASSERT_EQ(
            m_converter->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 320, 180, 25, 300000),
            S_OK);
        ASSERT_EQ(m_converter->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
        ASSERT_EQ(m_converter->Save(com::CBstr(fs::path(output).u16string()).Get()), S_OK);
        EXPECT_TRUE(PollsToASuccessfulEnd(*m_converter));
        m_converter->Close();
        // Probed by its full path, so that ffprobe does not take the name for a URL either.
        const nlohmann::json probe = Probe(m_dir / output);
        ASSERT_FALSE(probe.empty());
        EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 4.0, 0.2);
        ASSERT_NE(StreamOf(probe, "video"), nullptr);
        ASSERT_NE(StreamOf(probe, "audio"), nullptr);
    }
    // Has to come before TearDown, which removes the directory that is the working directory until
    // here.
    fs::current_path(savedDirectory);
    // Checked after all the names, so a connection made during any of the runs counts.
    EXPECT_EQ(listener.Accepted(), 0);
}
#endif

}  // namespace
