// Inputs whose data ends before their container's claim (a download that stopped, a copy cut
// short, a file cut while the conversion reads it): every road ends with DECODE_FAILED and
// leaves nothing at the output's name, while the honest twin of each converts whole; a picture
// is taken only where the remaining data reaches.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion_fixture.h"

namespace conversion_test {
namespace {

constexpr double kSeconds = 4.0;

struct TContainer {
    const char* extension;
    const char* encoding;
    bool video;
};

const TContainer kContainers[] = {
    {"mp4", "-c:v libx264 -preset ultrafast -c:a aac -movflags +faststart", true},
    {"mkv", "-c:v libx264 -preset ultrafast -c:a aac", true},
    {"flv", "-c:v flv1 -c:a libmp3lame -ar 44100", true},
    {"webm", "-c:v libvpx -deadline realtime -c:a libvorbis", true},
    {"flac", "-c:a flac", false},
    {"mp3", "-c:a libmp3lame", false},
    {"wav", "-c:a pcm_s16le", false},
};

struct TRoad {
    const char* name;
    TORVVideoFormatType video;
    TORVAudioFormatType audio;
    const char* extension;
    int channels;  // 0: the input's, so that the APE road compresses a WAV input as it is
};

const TRoad kRoads[] = {
    {"process_mp4", ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, "mp4", 2},
    {"process_mkv", ORV_VIDEO_FORMAT_MKV, ORV_AUDIO_FORMAT_AAC, "mkv", 2},
    {"mp3", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, "mp3", 2},
    {"ape", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE, "ape", 0},
    {"flac", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_FLAC, "flac", 2},
};

// Four seconds of tone, with a small test picture where the container carries video.
fs::path Source(const TContainer& container) {
    const std::string length = std::to_string(kSeconds);
    const std::string picture =
        container.video ? "-f lavfi -i testsrc=size=160x120:rate=25:duration=" + length + " "
                        : std::string();
    return fixtures::Media(std::string("cut_source.") + container.extension,
                           picture + "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                               length + " " + container.encoding);
}

// The first `share` of `source`'s bytes, written to `target`.
void CopyShare(const fs::path& source, const fs::path& target, double share) {
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
    std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

double FormatDuration(const fs::path& file) {
    const nlohmann::json probe = Probe(file);
    if (!probe.contains("format") || !probe["format"].contains("duration")) return -1.0;
    return std::stod(probe["format"]["duration"].get<std::string>());
}

// Nothing of the run stays beside the input and the output: no output, no staged file.
void ExpectNothingLeft(const fs::path& output) {
    for (const auto& entry : fs::directory_iterator(output.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(output.stem().string()), std::string::npos)
            << entry.path() << " is left";
}

using TCase = std::tuple<TContainer, TRoad>;

class CutInputTest : public ConversionTest, public ::testing::WithParamInterface<TCase> {
  protected:
    TPollResult Convert(const fs::path& input, const TRoad& road, const fs::path& output) {
        EXPECT_EQ(OpenFile(input), S_OK);
        EXPECT_EQ(m_object->SetOutputVideoFormat(road.video, 160, 120, 25, 400000), S_OK);
        EXPECT_EQ(m_object->SetOutputAudioFormat(road.audio, 128000, 0, road.channels), S_OK);
        EXPECT_EQ(Save(output), S_OK);
        return PollToEnd();
    }
};

TEST_P(CutInputTest, ACutInputFailsAndLeavesNoOutput) {
    const auto& [container, road] = GetParam();
    const fs::path input = Output(std::string("input.") + container.extension);
    CopyShare(Source(container), input, 0.5);
    const fs::path output = Output(std::string("converted.") + road.extension);
    const TPollResult result = Convert(input, road, output);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.codes, std::vector<TORVConverterErrorCode>{ORV_CONVERTER_ERROR_DECODE_FAILED});
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_DECODE_FAILED);
    ExpectNothingLeft(output);
}

TEST_P(CutInputTest, TheHonestTwinConvertsWhole) {
    const auto& [container, road] = GetParam();
    const fs::path output = Output(std::string("converted.") + road.extension);
    const TPollResult result = Convert(Source(container), road, output);
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    const double seconds = FormatDuration(output);
    EXPECT_GE(seconds, kSeconds - 0.05);
    EXPECT_LE(seconds, kSeconds + 0.2);
}

INSTANTIATE_TEST_SUITE_P(Roads, CutInputTest,
                         ::testing::Combine(::testing::ValuesIn(kContainers),
                                            ::testing::ValuesIn(kRoads)),
                         [](const auto& road) {
                             return std::string(std::get<0>(road.param).extension) + "_" +
                                    std::get<1>(road.param).name;
                         });

// An interval is judged against what it asks, on the roads that make it; a PCM WAV input goes
// whole into the MP3 encoder and the APE compressor, which do not take intervals yet.
struct TIntervalCase {
    const char* name;
    TContainer container;
    TRoad road;
    double seconds;  // what comes out
};

const TIntervalCase kIntervals[] = {
    {"mp4_process_mp4", kContainers[0], kRoads[0], 2.0},
    {"mp4_process_mkv", kContainers[0], kRoads[1], 2.0},
    {"mp4_mp3", kContainers[0], kRoads[2], 2.0},
    {"mp4_ape", kContainers[0], kRoads[3], 2.0},
    {"mp4_flac", kContainers[0], kRoads[4], 2.0},
    {"wav_mp3", kContainers[6], kRoads[2], kSeconds},
    {"wav_ape", kContainers[6], kRoads[3], kSeconds},
};

class IntervalLengthTest : public ConversionTest,
                           public ::testing::WithParamInterface<TIntervalCase> {};

TEST_P(IntervalLengthTest, AnIntervalOfAnHonestInputSucceeds) {
    const TIntervalCase& c = GetParam();
    ASSERT_EQ(OpenFile(Source(c.container)), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(c.road.video, 160, 120, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(c.road.audio, 128000, 0, c.road.channels), S_OK);
    ASSERT_EQ(m_object->SetTimeInterval(1, 2), S_OK);
    const fs::path output = Output(std::string("part.") + c.road.extension);
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    const double seconds = FormatDuration(output);
    EXPECT_GE(seconds, c.seconds - 0.05);
    EXPECT_LE(seconds, c.seconds + 0.2);
}

INSTANTIATE_TEST_SUITE_P(Roads, IntervalLengthTest, ::testing::ValuesIn(kIntervals),
                         [](const auto& road) { return std::string(road.param.name); });

// An FLV whose audio ends a second before its video: each kind is judged by the end of its own
// last tag, not by the container's one length.
struct TKindEndsCase {
    const char* name;
    TRoad road;
};

const TKindEndsCase kKindEnds[] = {
    {"mp3", kRoads[2]},
    {"process_mp4", kRoads[0]},
};

class FlvKindEndsTest : public ConversionTest,
                        public ::testing::WithParamInterface<TKindEndsCase> {};

TEST_P(FlvKindEndsTest, AnFlvWhoseAudioEndsFirstConverts) {
    const TRoad& road = GetParam().road;
    const fs::path input =
        fixtures::Media("kind_ends.flv",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 "
                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2.5 "
                        "-c:v flv1 -c:a libmp3lame -ar 44100");
    ASSERT_EQ(OpenFile(input), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(road.video, 160, 120, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(road.audio, 128000, 0, road.channels), S_OK);
    const fs::path output = Output(std::string("converted.") + road.extension);
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    const double seconds = FormatDuration(output);
    EXPECT_GE(seconds, road.video == ORV_VIDEO_FORMAT_UNKNOWN ? 2.45 : 3.95);
    EXPECT_LE(seconds, road.video == ORV_VIDEO_FORMAT_UNKNOWN ? 2.7 : 4.2);
}

INSTANTIATE_TEST_SUITE_P(Roads, FlvKindEndsTest, ::testing::ValuesIn(kKindEnds),
                         [](const auto& road) { return std::string(road.param.name); });

// What happens to the input once the conversion has started: the tool reads what is there and
// stops short of what Open found, or finds no media at all.
enum class TChange { kTruncated, kEmptied, kOverwrittenShorter, kOverwrittenWithNoMedia, kRemoved };

struct TDuringRunCase {
    const char* name;
    TChange change;
    TRoad road;
};

const TDuringRunCase kDuringRun[] = {
    {"truncated_process", TChange::kTruncated, kRoads[0]},
    {"emptied_process", TChange::kEmptied, kRoads[0]},
    {"overwritten_process", TChange::kOverwrittenShorter, kRoads[0]},
    {"truncated_mp3", TChange::kTruncated, kRoads[2]},
    {"emptied_mp3", TChange::kEmptied, kRoads[2]},
    {"overwritten_mp3", TChange::kOverwrittenShorter, kRoads[2]},
    {"garbled_process", TChange::kOverwrittenWithNoMedia, kRoads[0]},
    {"garbled_mp3", TChange::kOverwrittenWithNoMedia, kRoads[2]},
    {"removed_process", TChange::kRemoved, kRoads[0]},
    {"removed_mp3", TChange::kRemoved, kRoads[2]},
};

class CutDuringRunTest : public ConversionTest,
                         public ::testing::WithParamInterface<TDuringRunCase> {};

// The conversion has just started when its input changes under it. The tool may have read the
// whole input before the change (the audio of a file is quickly read): then the output holds all
// that Open promised. Any other ending (the tool read a half-written file, another file's media,
// or stopped short) is DECODE_FAILED, with nothing left.
TEST_P(CutDuringRunTest, AnInputChangedWhileItConvertsFails) {
    const TDuringRunCase& c = GetParam();
    const std::string encoding = "-c:v mpeg4 -q:v 2 -c:a aac -movflags +faststart";
    const fs::path source = Clip("cut_long_front.mp4", encoding, "640x480", 20);
    // Made before the run, so that the change follows the start at once.
    const fs::path replacement = Clip("cut_short_front.mp4", encoding, "640x480", 2);
    const fs::path input = Output("input.mp4");
    fs::copy_file(source, input);
    ASSERT_EQ(OpenFile(input), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(c.road.video, 320, 240, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(c.road.audio, 128000, 0, c.road.channels), S_OK);
    const fs::path output = Output(std::string("converted.") + c.road.extension);
    ASSERT_EQ(Save(output), S_OK);
    switch (c.change) {
        case TChange::kTruncated:
            fs::resize_file(input, fs::file_size(input) / 3);
            break;
        case TChange::kEmptied:
            fs::resize_file(input, 0);
            break;
        case TChange::kOverwrittenShorter:
            // In place, as a program that rewrites the file does: the tool's open file changes.
            fs::copy_file(replacement, input, fs::copy_options::overwrite_existing);
            break;
        case TChange::kOverwrittenWithNoMedia:
            // What a tool that opens it now reads is no media: its text tells another code.
            std::ofstream(input, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
            break;
        case TChange::kRemoved:
            // A tool that has not opened it yet finds no file: its text tells another code.
            fs::remove(input);
            break;
    }
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    if (result.codes.empty() && fs::exists(output)) {
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_GE(FormatDuration(output), 20.0 - 0.5) << "a success holds what Open promised";
        return;
    }
    EXPECT_EQ(result.codes, std::vector<TORVConverterErrorCode>{ORV_CONVERTER_ERROR_DECODE_FAILED});
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_DECODE_FAILED);
    EXPECT_FALSE(fs::exists(output));
    ExpectNothingLeft(output);
}

INSTANTIATE_TEST_SUITE_P(Changes, CutDuringRunTest, ::testing::ValuesIn(kDuringRun),
                         [](const auto& change) { return std::string(change.param.name); });

// An input still being written while it converts: a recording's MPEG-TS, which tells no length
// but its data's, and a WAV whose samples are appended past the data its header counts. The run
// succeeds with at least what Open promised, whether the tool reads what was appended or stops
// at what was there.
struct TGrowingCase {
    const char* name;
    const char* extension;
    const char* encoding;
    TRoad road;
};

const TGrowingCase kGrowing[] = {
    {"ts_process", "ts", "-c:v mpeg2video -q:v 4 -c:a mp2 -f mpegts", kRoads[0]},
    {"ts_mp3", "ts", "-c:v mpeg2video -q:v 4 -c:a mp2 -f mpegts", kRoads[2]},
    {"wav_mp3", "wav", "-vn -c:a pcm_s16le", kRoads[2]},
    {"wav_flac", "wav", "-vn -c:a pcm_s16le", kRoads[4]},
};

class GrowingInputTest : public ConversionTest,
                         public ::testing::WithParamInterface<TGrowingCase> {};

TEST_P(GrowingInputTest, AnInputWrittenWhileItConvertsSucceeds) {
    const TGrowingCase& c = GetParam();
    const fs::path whole =
        Clip(std::string("growing_whole.") + c.extension, c.encoding, "320x240", 6);
    const fs::path first =
        Clip(std::string("growing_first.") + c.extension, c.encoding, "320x240", 2);
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path input = Output(std::string("input.") + c.extension);
    // The first two seconds as a whole file (a WAV's header counts them alone), then the rest of
    // the longer file the same encoder made.
    fs::copy_file(first, input);
    std::size_t appended = fs::file_size(input);
    ASSERT_LT(appended, bytes.size());
    ASSERT_EQ(OpenFile(input), S_OK);
    double promised = 0.0;
    ASSERT_EQ(m_object->get_Duration(&promised), S_OK);
    ASSERT_GT(promised, 1.5);
    ASSERT_EQ(m_object->SetOutputVideoFormat(c.road.video, 160, 120, 25, 400000), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(c.road.audio, 128000, 0, c.road.channels), S_OK);
    const fs::path output = Output(std::string("converted.") + c.road.extension);
    ASSERT_EQ(Save(output), S_OK);
    // A chunk at each poll, as a writer keeps adding to the file.
    std::ofstream writer(input, std::ios::binary | std::ios::app);
    const TPollResult result = PollUntil([&](const TPollResult&) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - appended, 188 * 64);
        writer.write(bytes.data() + appended, static_cast<std::streamsize>(chunk));
        writer.flush();
        appended += chunk;
        return false;
    });
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_GE(FormatDuration(output), promised - 0.5);
}

INSTANTIATE_TEST_SUITE_P(Writers, GrowingInputTest, ::testing::ValuesIn(kGrowing),
                         [](const auto& growing) { return std::string(growing.param.name); });

// A picture of a cut input: inside the data that remains it is taken; past the data's end, though
// inside what the container claims, it fails as a time past an honest file's end does, and leaves
// no JPEG.
struct TFrameCase {
    const char* name;
    TContainer container;
    bool cut;
    double seconds;
    bool taken;
};

const TFrameCase kFrames[] = {
    {"mp4_cut_inside", kContainers[0], true, 0.5, true},
    {"mp4_cut_past_data", kContainers[0], true, 3.0, false},
    {"mp4_honest", kContainers[0], false, 3.0, true},
    {"mp4_honest_past_end", kContainers[0], false, kSeconds + 0.5, false},
    {"mkv_cut_inside", kContainers[1], true, 0.5, true},
    {"mkv_cut_past_data", kContainers[1], true, 3.0, false},
    {"mkv_honest", kContainers[1], false, 3.0, true},
};

class CutFrameTest : public ConversionTest, public ::testing::WithParamInterface<TFrameCase> {};

TEST_P(CutFrameTest, SaveFrameTakesOnlyWhatTheDataHolds) {
    const TFrameCase& c = GetParam();
    fs::path input = Source(c.container);
    if (c.cut) {
        const fs::path source = input;
        input = Output(std::string("input.") + c.container.extension);
        CopyShare(source, input, 0.5);
    }
    ASSERT_EQ(OpenFile(input), S_OK);
    const fs::path jpeg = Output("frame.jpg");
    EXPECT_EQ(m_object->SaveFrame(Name(jpeg).Get(), c.seconds), c.taken ? S_OK : E_FAIL);
    if (!c.taken) {
        EXPECT_FALSE(fs::exists(jpeg));
        ExpectNothingLeft(jpeg);
        return;
    }
    const std::vector<nlohmann::json> video = StreamsOf(Probe(jpeg), "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["codec_name"], "mjpeg");
    EXPECT_EQ(video[0]["width"], 160);
    EXPECT_EQ(video[0]["height"], 120);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CutFrameTest, ::testing::ValuesIn(kFrames),
                         [](const auto& frame) { return std::string(frame.param.name); });

using CutOpenTest = ConversionTest;

// An MP4 keeps its index at the front: Open reports the time its remaining data reaches.
TEST_F(CutOpenTest, OpenOfACutMp4ReportsTheReachableDuration) {
    const fs::path source = Source(kContainers[0]);
    const fs::path input = Output("input.mp4");
    CopyShare(source, input, 0.5);
    ASSERT_EQ(OpenFile(input), S_OK);
    double duration = 0.0;
    ASSERT_EQ(m_object->get_Duration(&duration), S_OK);
    // What ffmpeg decodes of the cut file, to the frame.
    int status = 0;
    const std::string decoded =
        fixtures::Run(fixtures::Tool("ffprobe") +
                          " -v quiet -count_frames -select_streams v:0 -show_entries "
                          "stream=nb_read_frames -of csv=p=0 " +
                          fixtures::Quoted(input),
                      &status);
    const double frames = std::stod(decoded);
    EXPECT_GT(duration, 0.5);
    EXPECT_LT(duration, kSeconds * 0.75);
    EXPECT_NEAR(duration, frames / 25.0, 0.2);

    ASSERT_EQ(OpenFile(source), S_OK);
    ASSERT_EQ(m_object->get_Duration(&duration), S_OK);
    EXPECT_NEAR(duration, kSeconds, 0.05);
}

}  // namespace
}  // namespace conversion_test
