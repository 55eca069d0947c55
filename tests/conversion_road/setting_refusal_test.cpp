// Settings the tools cannot carry out: Save refuses them with ORV_CONVERTER_ERROR_INVALID_PRESET
// and a log line naming the setting and its value, before anything runs. Values just inside the
// bounds still convert.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "conversion_fixture.h"
#include "process/process_probe.h"

namespace conversion_test {
namespace {

using process_test::HasChildren;

// Comparisons with NaN are false, so a check that only asks whether a value is too small or too
// large lets it through. That makes it a case of its own beside infinity.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Written to the output's place before a Save that must be refused, to show that the file there is
// neither truncated nor removed.
constexpr char kEarlierBytes[] = "an earlier file";

// The three ways a conversion can take: video through the converter tool, or sound alone to MP3 or
// to APE. AskFor sets the formats that lead to each.
enum class TRoad { kProcess, kMp3, kApe };

const char* Extension(TRoad road) {
    switch (road) {
        case TRoad::kMp3:
            return ".mp3";
        case TRoad::kApe:
            return ".ape";
        // Leaves the switch for the common return below, so that the function ends with a value
        // whatever it is given.
        case TRoad::kProcess:
            break;
    }
    return ".mp4";
}

// Gives an empty string for a file that cannot be opened, so an earlier file that was removed also
// differs from kEarlierBytes.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A request with nothing to refuse in it. The cases spoil a single field or name a wrong stream,
// so that the refusal can have only one cause.
TORVVideoStreamOptions VideoRequest() {
    TORVVideoStreamOptions o{};
    o.nWidth = 320;
    o.nHeight = 240;
    o.nBitRate = 400000;
    o.dFrameRate = 25;
    o.nFormatType = ORV_VIDEO_FORMAT_H264_MAIN;
    return o;
}

// The sound's counterpart of VideoRequest. Fields not named here are zero from the initialisation.
TORVAudioStreamOptions AudioRequest() {
    TORVAudioStreamOptions o{};
    o.nBitRate = 96000;
    o.nSampleRate = 44100;
    o.nChannels = 2;
    o.nFormatType = ORV_AUDIO_FORMAT_AAC;
    return o;
}

// A converter whose log goes to a file of the test's, through the in-tree bridge.
class SettingRefusalTest : public ConversionTest {
  protected:
    // The base class has already made a converter, but before the log variables and the bridge
    // were in place. That one is released and a new one made, and both m_face and m_object have to
    // be replaced, since they belonged to the old object.
    void SetUp() override {
        ConversionTest::SetUp();
        const fs::path common = m_dir / "common";
        m_logFile = m_dir / "log.txt";
        ::setenv("MURAVEL_REGISTRY", (m_dir / "registry").c_str(), 1);
        ::setenv("MURAVEL_COMMON_FILES", common.c_str(), 1);
        ::setenv("MURAVEL_LOG_FILE", m_logFile.c_str(), 1);
        ::setenv("MURAVEL_LOG_LEVEL", "4", 1);
        logging_test::InstallBridge(common, logging_test::BuiltBridge());
        // The logger binds the bridge when the object is made.
        m_face->Release();
        // If CreateInstance fails, the ASSERT leaves this function; the member must not still hold
        // the released pointer then.
        m_face = nullptr;
        void* face = nullptr;
        ASSERT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter6, &face), S_OK);
        m_face = static_cast<IVideoConverter6*>(face);
        m_object = CVideoConverter::FromUnknown(m_face);
    }
    void TearDown() override {
        // The variables stay set until the base class has finished its own clean-up.
        ConversionTest::TearDown();
        for (const char* name :
             {"MURAVEL_REGISTRY", "MURAVEL_COMMON_FILES", "MURAVEL_LOG_FILE", "MURAVEL_LOG_LEVEL"})
            ::unsetenv(name);
    }
    // Sets video and audio formats anew for every case, so that bad values from the case before
    // are overwritten.
    void AskFor(TRoad road) {
        const bool video = road == TRoad::kProcess;
        ASSERT_EQ(m_object->SetOutputVideoFormat(
                      video ? ORV_VIDEO_FORMAT_H264_MAIN : ORV_VIDEO_FORMAT_UNKNOWN, 320, 240, 25,
                      400000),
                  S_OK);
        const TORVAudioFormatType audio = road == TRoad::kMp3   ? ORV_AUDIO_FORMAT_MP3
                                          : road == TRoad::kApe ? ORV_AUDIO_FORMAT_APE
                                                                : ORV_AUDIO_FORMAT_AAC;
        // For APE the second argument is the compression setting and not a bit rate, hence 2 in
        // place of 96000.
        ASSERT_EQ(m_object->SetOutputAudioFormat(audio, road == TRoad::kApe ? 2 : 96000, 44100, 2),
                  S_OK);
    }
    // The failure lines of the log so far.
    std::vector<std::string> FailureLines() const {
        // Opened afresh on each call, to see what was written since the last one. A log that does
        // not exist yet gives no lines.
        std::ifstream file(m_logFile, std::ios::binary);
        std::vector<std::string> lines;
        // Keeps the lines that begin with the failure level and the converter's mark, and cuts off
        // those six characters: "2 CVT Save. The ..." becomes "Save. The ...".
        for (std::string line; std::getline(file, line);)
            if (line.rfind("2 CVT ", 0) == 0) lines.push_back(line.substr(6));
        return lines;
    }
    // Save of `output` (an earlier file there) refused with `code` before anything ran; returns
    // the one failure line it wrote.
    std::string ExpectRefused(const fs::path& output, TORVConverterErrorCode code) {
        // The log grows over all the cases of a test, so the new line is found by comparing the
        // counts before and after.
        const std::size_t linesBefore = FailureLines().size();
        std::ofstream(output) << kEarlierBytes;
        EXPECT_EQ(Save(output), E_FAIL);
        EXPECT_EQ(LastError(), code);
        EXPECT_EQ(m_object->Road(), nullptr);
        EXPECT_FALSE(HasChildren());
        EXPECT_TRUE(TempDirectoryEmpty());
        EXPECT_EQ(Bytes(output), kEarlierBytes);
        const std::vector<std::string> lines = FailureLines();
        EXPECT_EQ(lines.size(), linesBefore + 1);
        // Without exactly one new line there is none that surely belongs to this Save; the empty
        // string also avoids calling back() on an empty vector.
        return lines.size() == linesBefore + 1 ? lines.back() : std::string();
    }
    // The opposite of ExpectRefused: Save accepts the settings, the run reports no error, and the
    // output exists at the end.
    void Convert(const fs::path& output) {
        ASSERT_EQ(Save(output), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.codes.empty());
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_TRUE(fs::exists(output));
    }

    fs::path m_logFile;
};

// One bad setting. The function in `set` is applied after AskFor has put valid settings in place,
// so it needs to change only what the case is about.
struct TNonsense {
    const char* name;
    TRoad road;
    std::function<void(CVideoConverter&)> set;
    const char* logged;  // the setting and its value as the refusal names them
};

TEST_F(SettingRefusalTest, NonsenseIsRefusedBeforeAnythingRuns) {
    using C = CVideoConverter;
    const auto video = [](LONG width, LONG height, double rate, LONG bitrate) {
        // Captures by value, because the arguments of the outer call are gone by the time the case
        // runs.
        return [=](C& c) {
            c.SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, width, height, rate, bitrate);
        };
    };
    const auto audio = [](TORVAudioFormatType format, LONG bitrate, LONG rate, LONG channels) {
        return [=](C& c) { c.SetOutputAudioFormat(format, bitrate, rate, channels); };
    };
    // The clip lasts 2 s and its last frame starts at 1.96 s. A start of 1.99 is therefore refused
    // as the start, although its duration of 1e-9 is refused by name when the start is 0.
    const auto interval = [](double start, double duration) {
        return [=](C& c) { c.SetTimeInterval(start, duration); };
    };
    const auto aac = ORV_AUDIO_FORMAT_AAC;
    // The numbers are logged as they were given, flags included: 0x20000000 | 320 is 536870912 +
    // 320 = 536871232. Several rows sit just past a limit, such as 1000.5 frames per second, whose
    // accepted neighbour 1000 is converted in ValuesJustInsideTheBoundsConvert.
    const TNonsense cases[] = {
        {"a frame rate that is no number", TRoad::kProcess, video(320, 240, kNaN, 400000),
         "output frame rate nan"},
        {"an infinite frame rate", TRoad::kProcess, video(320, 240, kInfinity, 400000),
         "output frame rate inf"},
        {"a negative frame rate", TRoad::kProcess, video(320, 240, -25, 400000),
         "output frame rate -25"},
        {"a frame rate past the most", TRoad::kProcess, video(320, 240, 1000.5, 400000),
         "output frame rate 1000.5"},
        {"a frame rate below the least", TRoad::kProcess, video(320, 240, 0.001, 400000),
         "output frame rate 0.001"},
        {"a negative width", TRoad::kProcess, video(-320, 240, 25, 400000),
         "output video width -320"},
        {"a width of one pixel", TRoad::kProcess, video(1, 240, 25, 400000),
         "output video width 1"},
        {"a width past the most", TRoad::kProcess, video(16386, 240, 25, 400000),
         "output video width 16386"},
        {"a width with a flag it cannot carry", TRoad::kProcess,
         video(0x20000000 | 320, 240, 25, 400000), "output video width 536871232"},
        {"a height of 2^30", TRoad::kProcess, video(320, 1 << 30, 25, 400000),
         "output video height 1073741824"},
        {"a negative height", TRoad::kProcess, video(320, -240, 25, 400000),
         "output video height -240"},
        {"a negative video bit rate", TRoad::kProcess, video(320, 240, 25, -1),
         "output video bit rate -1"},
        {"the largest video bit rate", TRoad::kProcess, video(320, 240, 25, INT_MAX),
         "output video bit rate 2147483647"},
        {"a negative audio bit rate", TRoad::kProcess, audio(aac, -1, 44100, 2),
         "output audio bit rate -1"},
        {"a negative sample rate", TRoad::kProcess, audio(aac, 96000, -44100, 2),
         "output sample rate -44100"},
        {"the largest sample rate", TRoad::kProcess, audio(aac, 96000, INT_MAX, 2),
         "output sample rate 2147483647"},
        {"a thousand channels", TRoad::kProcess, audio(aac, 96000, 44100, 1000),
         "output channel count 1000"},
        {"a negative channel count", TRoad::kProcess, audio(aac, 96000, 44100, -2),
         "output channel count -2"},
        {"a negative start", TRoad::kProcess, interval(-5, -1), "interval's start -5"},
        {"a start that is no number", TRoad::kProcess, interval(kNaN, -1), "interval's start nan"},
        {"an infinite start", TRoad::kProcess, interval(kInfinity, -1), "interval's start inf"},
        {"an infinite duration", TRoad::kProcess, interval(0, kInfinity),
         "interval's duration inf"},
        {"a duration that is no number", TRoad::kProcess, interval(0, kNaN),
         "interval's duration nan"},
        {"a duration too short for anything", TRoad::kProcess, interval(0, 1e-9),
         "interval's duration 1e-09"},
        {"a start that leaves no frame", TRoad::kProcess, interval(1.99, 1e-9),
         "interval's start 1.99"},
        {"a start at the end", TRoad::kProcess, interval(2, 1), "interval's start 2"},
        {"a start past the end, process road", TRoad::kProcess, interval(100, 1),
         "interval's start 100"},
        {"a start past the end, MP3 road", TRoad::kMp3, interval(100, 1), "interval's start 100"},
        {"a start past the end, APE road", TRoad::kApe, interval(100, 1), "interval's start 100"},
        {"a bit rate that is no preset, MP3 road", TRoad::kMp3,
         audio(ORV_AUDIO_FORMAT_MP3, -5, 44100, 2), "output audio bit rate -5"},
        {"a sample rate past the most, MP3 road", TRoad::kMp3,
         audio(ORV_AUDIO_FORMAT_MP3, 128000, 768001, 2), "output sample rate 768001"},
        {"a thousand channels, APE road", TRoad::kApe, audio(ORV_AUDIO_FORMAT_APE, 2, 44100, 1000),
         "output channel count 1000"},
        {"a requested video stream's frame rate", TRoad::kProcess,
         [](C& c) {
             // Only the requested stream is at fault. The settings from AskFor are valid, so the
             // log has to name the input stream of the request.
             TORVVideoStreamOptions o = VideoRequest();
             o.dFrameRate = kNaN;
             c.AddOutputVideoFormat(0, o);
             c.AddOutputAudioFormat(1, AudioRequest());
         },
         "frame rate requested for input stream 0 nan"},
        {"a requested video stream's width", TRoad::kProcess,
         [](C& c) {
             TORVVideoStreamOptions o = VideoRequest();
             o.nWidth = -5;
             c.AddOutputVideoFormat(0, o);
         },
         "video width requested for input stream 0 -5"},
        {"a requested audio stream's channels", TRoad::kProcess,
         [](C& c) {
             TORVAudioStreamOptions o = AudioRequest();
             o.nChannels = 1000;
             c.AddOutputVideoFormat(0, VideoRequest());
             c.AddOutputAudioFormat(1, o);
         },
         "channel count requested for input stream 1 1000"},
        {"a requested audio stream's sample rate", TRoad::kProcess,
         [](C& c) {
             TORVAudioStreamOptions o = AudioRequest();
             o.nSampleRate = -1;
             c.AddOutputAudioFormat(1, o);
         },
         "sample rate requested for input stream 1 -1"},
        // The clip's stream 0 is its video, 1 its audio.
        {"an audio request naming the video stream", TRoad::kProcess,
         [](C& c) {
             c.AddOutputVideoFormat(0, VideoRequest());
             // Audio requests are numbered on their own and from 1: this is the second request
             // added, but the log calls it audio request 1.
             c.AddOutputAudioFormat(0, AudioRequest());
         },
         "audio request 1's input stream 0"},
        {"an audio request naming no stream", TRoad::kProcess,
         [](C& c) { c.AddOutputAudioFormat(7, AudioRequest()); },
         "audio request 1's input stream 7"},
        {"a second audio request naming no stream", TRoad::kProcess,
         [](C& c) {
             c.AddOutputVideoFormat(0, VideoRequest());
             c.AddOutputAudioFormat(1, AudioRequest());
             // The clip has streams 0 and 1 only, so 2 is the first index past the end. The valid
             // request before it makes this one audio request 2.
             c.AddOutputAudioFormat(2, AudioRequest());
         },
         "audio request 2's input stream 2"},
        {"a video request naming the audio stream", TRoad::kProcess,
         [](C& c) {
             // The stream exists but carries sound: an index within range is not enough, the kind
             // has to fit too.
             c.AddOutputVideoFormat(1, VideoRequest());
             c.AddOutputAudioFormat(1, AudioRequest());
         },
         "video request 1's input stream 1"},
        {"a video request naming no stream", TRoad::kProcess,
         [](C& c) { c.AddOutputVideoFormat(1000, VideoRequest()); },
         "video request 1's input stream 1000"},
        {"an audio request naming no stream, MP3 road", TRoad::kMp3,
         [](C& c) {
             TORVAudioStreamOptions o = AudioRequest();
             // The request needs the MP3 format to match the road; with AAC from AudioRequest the
             // case would not be about the MP3 road.
             o.nFormatType = ORV_AUDIO_FORMAT_MP3;
             c.AddOutputAudioFormat(3, o);
         },
         "audio request 1's input stream 3"},
    };
    int n = 0;
    for (const TNonsense& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        AskFor(c.road);
        // Has to follow AskFor, which would otherwise overwrite the bad value with a good one.
        c.set(*m_object);
        const std::string line =
            ExpectRefused(Output("out" + std::to_string(++n) + Extension(c.road)),
                          ORV_CONVERTER_ERROR_INVALID_PRESET);
        // A result of 0 means that the line starts with this text, for example "Save. The output
        // frame rate nan is not ". The words that follow, up to the ending, are left open.
        EXPECT_EQ(line.rfind(std::string("Save. The ") + c.logged + " is not ", 0), 0u) << line;
        // The ending ": refused" has nine characters.
        EXPECT_EQ(line.substr(line.size() - 9), ": refused") << line;
    }
}

// Two audio formats requested one after the other and the single refusal they must lead to. Here
// the whole line is compared, not just its beginning.
struct TFormatCase {
    const char* name;
    TORVAudioFormatType first;
    TORVAudioFormatType second;
    TORVConverterErrorCode code;
    std::string line;  // the refusal's line
};

// Every audio request gets the first one's format checks, and the first one's code for a fault.
TEST_F(SettingRefusalTest, EveryAudioRequestsFormatIsChecked) {
    // Numbers outside the list on either side, one large and one negative, so that a check against
    // an upper limit alone would not be enough.
    const auto unlisted = static_cast<TORVAudioFormatType>(999);
    const auto negative = static_cast<TORVAudioFormatType>(-7);
    const auto aac = ORV_AUDIO_FORMAT_AAC;
    const auto ape = ORV_AUDIO_FORMAT_APE;
    const auto unsupported = ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC;
    const std::string mkv = std::to_string(ORV_VIDEO_FORMAT_MKV);
    // The log names formats by number, so the text is put together from the constants. For the
    // second request the same text goes on with " requested for input stream 1".
    const std::string holdsNoApe =
        "The container of video format " + mkv + " cannot hold audio format " + std::to_string(ape);
    const TFormatCase cases[] = {
        {"an unlisted first format", unlisted, aac, unsupported,
         "Unsupported audio format or codec 999"},
        {"an unlisted second format", aac, unlisted, unsupported,
         "Unsupported audio format or codec 999 requested for input stream 1"},
        {"a negative second format", aac, negative, unsupported,
         "Unsupported audio format or codec -7 requested for input stream 1"},
        {"a first format the container cannot hold", ape, aac, unsupported, holdsNoApe},
        {"a second format the container cannot hold", aac, ape, unsupported,
         holdsNoApe + " requested for input stream 1"},
    };
    int n = 0;
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OpenFile(H264Clip()), S_OK);
        TORVVideoStreamOptions video = VideoRequest();
        video.nFormatType = ORV_VIDEO_FORMAT_MKV;
        ASSERT_EQ(m_object->AddOutputVideoFormat(0, video), S_OK);
        // Both requests take input stream 1, the clip's sound; they differ only in format, and
        // their order decides which text is logged.
        for (const TORVAudioFormatType format : {c.first, c.second}) {
            TORVAudioStreamOptions audio = AudioRequest();
            audio.nFormatType = format;
            ASSERT_EQ(m_object->AddOutputAudioFormat(1, audio), S_OK);
        }
        EXPECT_EQ(ExpectRefused(Output("format" + std::to_string(++n) + ".mkv"), c.code), c.line);
    }
}

// Stream 0 is the video; the two sounds have different sample rates, so that a track in an output
// can be traced back to its input stream.
fs::path TwoAudioClip() {
    return fixtures::Media("road_two_audio.mkv",
                           "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                           "-f lavfi -i sine=frequency=880:sample_rate=22050:duration=2 "
                           "-map 0 -map 1 -map 2 -c:v mpeg4 -c:a aac");
}

TEST_F(SettingRefusalTest, HonestStreamRequestsConvert) {
    // Streams 1 (44100 Hz) and 2 (22050 Hz) are the clip's audio, taken in the other order.
    const auto request = [](TORVAudioFormatType format) {
        TORVAudioStreamOptions o = AudioRequest();
        o.nFormatType = format;
        // Zero leaves the sample rate to the input stream, which makes the rate in the output show
        // where the track came from.
        o.nSampleRate = 0;
        return o;
    };
    ASSERT_EQ(OpenFile(TwoAudioClip()), S_OK);
    TORVVideoStreamOptions video = VideoRequest();
    video.nFormatType = ORV_VIDEO_FORMAT_MKV;
    ASSERT_EQ(m_object->AddOutputVideoFormat(0, video), S_OK);
    ASSERT_EQ(m_object->AddOutputAudioFormat(2, request(ORV_AUDIO_FORMAT_AAC)), S_OK);
    ASSERT_EQ(m_object->AddOutputAudioFormat(1, request(ORV_AUDIO_FORMAT_MP3)), S_OK);
    Convert(Output("both.mkv"));
    const nlohmann::json both = Probe(Output("both.mkv"));
    EXPECT_EQ(StreamsOf(both, "video").size(), 1u);
    const std::vector<nlohmann::json> audio = StreamsOf(both, "audio");
    ASSERT_EQ(audio.size(), 2u);
    // The tracks follow the order of the requests: first stream 2 as AAC at 22050 Hz, then stream
    // 1 as MP3 at 44100 Hz.
    EXPECT_EQ(audio[0]["codec_name"], "aac");
    EXPECT_EQ(audio[0]["sample_rate"], "22050");
    EXPECT_EQ(audio[1]["codec_name"], "mp3");
    EXPECT_EQ(audio[1]["sample_rate"], "44100");

    // Opening again drops the stream requests made so far: the next output must have no video,
    // though one was requested above.
    ASSERT_EQ(OpenFile(TwoAudioClip()), S_OK);
    // Stream 1 is asked for twice and must give two tracks, not one shared by both requests.
    for (const LONG stream : {1, 2, 1})
        ASSERT_EQ(m_object->AddOutputAudioFormat(stream, request(ORV_AUDIO_FORMAT_AAC)), S_OK);
    Convert(Output("audio.mka"));
    const nlohmann::json sound = Probe(Output("audio.mka"));
    EXPECT_TRUE(StreamsOf(sound, "video").empty());
    const std::vector<nlohmann::json> tracks = StreamsOf(sound, "audio");
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0]["sample_rate"], "44100");
    EXPECT_EQ(tracks[1]["sample_rate"], "22050");
    EXPECT_EQ(tracks[2]["sample_rate"], "44100");
    // Requests that can be carried out must not write a line at the failure level either.
    EXPECT_TRUE(FailureLines().empty());
}

TEST_F(SettingRefusalTest, ValuesJustInsideTheBoundsConvert) {
    // The clip has 2 s at 25 frames per second: its last frame starts at 1.96 s.
    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    // Two pixels each way and 1000 frames per second are still accepted, while the refusals above
    // include a width of 1 and a rate of 1000.5.
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 2, 2, 1000, 400000), S_OK);
    // Starts exactly at the last frame, where 1.99 would be too late. At 1000 frames per second
    // the 0.01 s make about ten frames.
    ASSERT_EQ(m_object->SetTimeInterval(1.96, 0.01), S_OK);
    Convert(Output("edge.mp4"));
    const std::vector<nlohmann::json> video = StreamsOf(Probe(Output("edge.mp4")), "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["width"], 2);
    EXPECT_EQ(video[0]["height"], 2);

    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    // 1 << 30 is 0x40000000, the keep-aspect flag with a width of 0. As a width it is accepted,
    // whereas the same number as a height is refused. A rate of 0.01 means one frame in 100 s, yet
    // the two-second clip must still give a video stream.
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 1 << 30, 0, 0.01, 0),
              S_OK);
    Convert(Output("slow.mp4"));
    EXPECT_EQ(StreamsOf(Probe(Output("slow.mp4")), "video").size(), 1u);

    ASSERT_EQ(OpenFile(H264Clip()), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    // 768000 is the highest sample rate accepted; the table above has 768001 refused.
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_PCM_S16LE, 0, 768000, 2), S_OK);
    // A tenth of a second is enough to show the rate: 76800 samples for each channel.
    ASSERT_EQ(m_object->SetTimeInterval(0, 0.1), S_OK);
    Convert(Output("fast.wav"));
    const std::vector<nlohmann::json> audio = StreamsOf(Probe(Output("fast.wav")), "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]["sample_rate"], "768000");
    // Covers all three conversions of this test, since the log is never cleared in between.
    EXPECT_TRUE(FailureLines().empty());
}

}  // namespace
}  // namespace conversion_test
