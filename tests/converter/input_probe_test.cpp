// The input probe alone, with no converter object: files made here by ffmpeg and lame, each
// probe judged against the table and against ffprobe's reading of the same file.
#include "converter/input_probe.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "media_fixtures.h"
#include "platform/path_text.h"
#include "platform/text.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;
using fixtures::Media;

namespace {

// One second of 25 frames at 320 by 240, from which the table's 25.0 and 4:3 come. Both strings
// end in a space so that further ffmpeg options can be appended directly.
const std::string kPicture = "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 ";
// The sine source is mono, so cases that add no -ac option expect one channel.
const std::string kTone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 ";

// A record's text as the interfaces hand it out: absent text reads as empty.
std::string Utf8(const TRecordText& text) { return text.value_or(""); }
std::u16string Utf16(const TRecordText& text) { return platform::Utf8ToUtf16Lossy(Utf8(text)); }

TInputProbe Probe(const fs::path& file) { return ProbeInputFile(platform::PathUtf16(file)); }

// Parses ffprobe's JSON output. It writes durations and bit rates as strings but indexes and sizes
// as numbers, which is why some callers convert and others compare directly.
nlohmann::json Ffprobe(const fs::path& file) {
    return nlohmann::json::parse(fixtures::Run(fixtures::Tool("ffprobe") +
                                               " -v error -show_format -show_streams -of json " +
                                               fixtures::Quoted(file)));
}

// The first stream of the kind in ffprobe's reading; null when there is none.
nlohmann::json FirstStream(const nlohmann::json& ffprobe, const std::string& kind) {
    // Streams are searched in file order, so of two of a kind the lower index is returned, whether
    // or not it is the best one.
    for (const nlohmann::json& stream : ffprobe["streams"])
        if (stream["codec_type"] == kind) return stream;
    return nullptr;
}

// Reads a number that ffprobe wrote as a string, such as "705600". A JSON value of another type
// makes get throw, so a field that may be absent has to be checked for first.
std::int64_t Number(const nlohmann::json& text) { return std::stoll(text.get<std::string>()); }

// The year in local time; tm_year counts from 1900, so 124 stands for 2024.
std::int32_t ThisYear() {
    const std::time_t now = std::time(nullptr);
    return std::localtime(&now)->tm_year + 1900;
}

// What the table says of the best video stream. Width, height and aspect are those after rotation:
// the stream coded as 320 by 240 and turned by 90 is listed as 240 by 320 with 3:4.
struct TExpectedVideo {
    const char* codec;
    TORVMediaCodecType codecId;
    std::int32_t width;
    std::int32_t height;
    double frameRate;
    std::int32_t darX;
    std::int32_t darY;
    int rotation;
    // The index of each listed stream, the best first.
    std::vector<std::int32_t> listed;
};

struct TExpectedAudio {
    const char* codec;
    TORVMediaCodecType codecId;
    std::int32_t sampleRate;
    std::int32_t channels;
};

// Empty title, artist or album matches an absent tag as well as an empty one, because Utf16 turns
// both into empty text.
struct TExpectedTags {
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    std::int32_t year;        // 0: the current year
    const char16_t* comment;  // null: the default comment
    std::int32_t track;
};

// One file and all that its probe must report. An empty video or audio is itself an expectation:
// the probe must then report no stream of that kind.
struct TMediaCase {
    const char* name;
    // Makes the file and returns its path. The directory is for files that belong to one run;
    // makers that go through Media ignore it.
    std::function<fs::path(const fs::path& dir)> make;
    const char* container;
    std::optional<double> duration;  // none: ffprobe's
    std::optional<TExpectedVideo> video;
    std::optional<TExpectedAudio> audio;
    TExpectedTags tags;
};

std::function<fs::path(const fs::path&)> ByFfmpeg(std::string name, std::string arguments) {
    // Captures by value, because the lambda runs after this function has returned and its
    // parameters are gone.
    return [=](const fs::path&) { return Media(name, arguments); };
}

// An MP3 file with ID3 tags, encoded by lame from a WAV file of ffmpeg's.
fs::path TaggedMp3(const fs::path& dir) {
    const fs::path wav = Media("probe_tone.wav", kTone + "-c:a pcm_s16le");
    const fs::path mp3 = dir / "tagged.mp3";
    // No comment tag is set here, so the case expects the default comment. The title is quoted
    // because it holds a space.
    fixtures::Run(fixtures::Tool("lame") +
                  " --quiet -b 128 --tt \"Lame title\" --ta Singer --tl Record --ty 2001 --tn 7 " +
                  fixtures::Quoted(wav) + " " + fixtures::Quoted(mp3));
    return mp3;
}

// The same H.264 stream with a display matrix that turns it a quarter.
fs::path RotatedMp4(const fs::path&) {
    const fs::path upright =
        Media("probe_upright.mp4", kPicture + "-c:v libx264 -preset ultrafast");
    // Copies the coded stream without encoding it again, so only the rotation differs from the
    // upright file and any swap of width and height comes from the probe.
    return Media("probe_rotated.mp4",
                 "-i " + fixtures::Quoted(upright) + " -c copy -metadata:s:v:0 rotate=90");
}

// Judges the best video stream twice, in the flat properties and in the first entry of the stream
// list, which have to agree. The expected list must not be empty, as its first element names the
// best stream.
void ExpectVideo(const TInputProbe& probe, const TExpectedVideo& video, const fs::path& file,
                 const nlohmann::json& ffprobe) {
    const TInputProperties& in = probe.properties;
    EXPECT_EQ(Utf8(in.m_bstrOriginalVideoCodec), video.codec);
    EXPECT_EQ(in.m_nOriginalVideoCodecId, video.codecId);
    EXPECT_EQ(in.m_nOriginalVideoWidth, video.width);
    EXPECT_EQ(in.m_nOriginalVideoHeight, video.height);
    EXPECT_DOUBLE_EQ(in.m_dOriginalVideoFrameRate, video.frameRate);
    EXPECT_EQ(in.m_nOriginalVideoDARx, video.darX);
    EXPECT_EQ(in.m_nOriginalVideoDARy, video.darY);
    EXPECT_EQ(probe.videoRotation, video.rotation);
    EXPECT_EQ(in.m_nInputVideoStreamIndex, video.listed.front());
    // The stream's own bit rate, else the file's average over its duration.
    const nlohmann::json best = ffprobe["streams"][video.listed.front()];
    // The fallback divides by the duration the probe reported, not ffprobe's, so that a scanned
    // duration enters it too. The cast drops the fraction: 100,001 bytes over 3 seconds give
    // 800,008 / 3, hence 266,669.
    const std::int64_t bitRate =
        best.contains("bit_rate")
            ? Number(best["bit_rate"])
            : static_cast<std::int64_t>(static_cast<double>(fs::file_size(file)) * 8.0 /
                                        in.m_dDuration);
    EXPECT_EQ(in.m_nOriginalVideoBitrate, bitRate);

    // Stops here on a different count, since the loop and the front() below would otherwise read
    // past the end of a shorter list.
    ASSERT_EQ(in.m_inputStreams.video.size(), video.listed.size());
    for (std::size_t i = 0; i < video.listed.size(); ++i)
        EXPECT_EQ(in.m_inputStreams.video[i].options.nIndex, video.listed[i]) << i;
    const TVideoStreamEntry& entry = in.m_inputStreams.video.front();
    EXPECT_EQ(entry.codecName, video.codec);
    EXPECT_EQ(entry.options.nWidth, video.width);
    EXPECT_EQ(entry.options.nHeight, video.height);
    EXPECT_EQ(entry.options.nNativeFormatType, video.codecId);
}

// Takes names, ids, rate and channels from the table, but bit rate and index from ffprobe. There
// is no fallback for the bit rate as there is for video, so a new audio case needs a file for
// which ffprobe reports one.
void ExpectAudio(const TInputProbe& probe, const TExpectedAudio& audio,
                 const nlohmann::json& ffprobe) {
    const TInputProperties& in = probe.properties;
    const nlohmann::json stream = FirstStream(ffprobe, "audio");
    // Ends the helper before a null stream is indexed by key, which would throw.
    ASSERT_FALSE(stream.is_null());
    EXPECT_EQ(Utf8(in.m_bstrOriginalAudioCodec), audio.codec);
    EXPECT_EQ(in.m_nOriginalAudioCodecId, audio.codecId);
    EXPECT_EQ(in.m_nOriginalAudioSampleRate, audio.sampleRate);
    EXPECT_EQ(in.m_nOriginalAudioChannels, audio.channels);
    EXPECT_EQ(in.m_nOriginalAudioBitrate, Number(stream["bit_rate"]));
    EXPECT_EQ(in.m_nInputAudioStreamIndex, stream["index"]);

    // The table describes a single audio stream; a case with two would need a list of indexes such
    // as the video one has.
    ASSERT_EQ(in.m_inputStreams.audio.size(), 1u);
    const TAudioStreamEntry& entry = in.m_inputStreams.audio.front();
    EXPECT_EQ(entry.codecName, audio.codec);
    EXPECT_EQ(entry.options.nIndex, stream["index"]);
    EXPECT_EQ(entry.options.nSampleRate, audio.sampleRate);
    EXPECT_EQ(entry.options.nChannels, audio.channels);
    EXPECT_EQ(entry.options.nBitRate, in.m_nOriginalAudioBitrate);
    EXPECT_EQ(entry.options.nNativeFormatType, audio.codecId);
}

// Holds for media without video and for files that could not be probed at all. The index must be
// -1, because 0 is a real stream, and the codec must be absent, not merely empty.
void ExpectNoVideo(const TInputProperties& in) {
    EXPECT_FALSE(in.m_bstrOriginalVideoCodec.has_value());
    EXPECT_EQ(in.m_nOriginalVideoCodecId, 0);
    EXPECT_EQ(in.m_nOriginalVideoWidth, 0);
    EXPECT_EQ(in.m_dOriginalVideoFrameRate, 0.0);
    EXPECT_EQ(in.m_nInputVideoStreamIndex, -1);
    EXPECT_TRUE(in.m_inputStreams.video.empty());
}

void ExpectNoAudio(const TInputProperties& in) {
    EXPECT_FALSE(in.m_bstrOriginalAudioCodec.has_value());
    EXPECT_EQ(in.m_nOriginalAudioCodecId, 0);
    EXPECT_EQ(in.m_nOriginalAudioSampleRate, 0);
    EXPECT_EQ(in.m_nInputAudioStreamIndex, -1);
    EXPECT_TRUE(in.m_inputStreams.audio.empty());
}

// Compares the tags, with the two readings of the clock standing in for a year the file does not
// give.
void ExpectTags(const TInputTags& tags, const TExpectedTags& expected, std::int32_t yearBefore,
                std::int32_t yearAfter) {
    EXPECT_EQ(Utf16(tags.m_bstrTitle), expected.title);
    EXPECT_EQ(Utf16(tags.m_bstrArtist), expected.artist);
    EXPECT_EQ(Utf16(tags.m_bstrAlbum), expected.album);
    if (expected.year != 0) {
        EXPECT_EQ(tags.m_nYear, expected.year);
    } else {
        EXPECT_TRUE(tags.m_nYear == yearBefore || tags.m_nYear == yearAfter) << tags.m_nYear;
    }
    // A null comment expects the text of DefaultCommentText(), whereas an empty string would
    // expect an empty comment.
    EXPECT_EQ(Utf16(tags.m_bstrComment),
              expected.comment ? std::u16string(expected.comment) : Utf16(DefaultCommentText()));
    EXPECT_EQ(tags.m_nTrack, expected.track);
}

// Files without a title tag expect their name without the extension, and files without a date
// expect year 0, the table's sign for the current year. In the first case the date 2019-05-01 must
// shrink to 2019 and the track 3/12 to 3.
std::vector<TMediaCase> MediaCases() {
    // FFmpeg names this demuxer by its whole family, so the complete list is compared and not
    // "mp4" alone.
    const char* const mp4 = "mov,mp4,m4a,3gp,3g2,mj2";
    // Codec names are those of the decoder, hence "mp3float" beside the MP3 id. Where no decoder
    // exists the tag serves: its bytes D, R, M, 1 are 44, 52, 4D, 31 in hexadecimal and read
    // little-endian as 0x314D5244. The raw stream has 75 frames, the last at 74 / 25 = 2.96
    // seconds, which counts as 2 whole seconds.
    return {
        {"H.264 and AAC in MP4, every tag set",
         ByFfmpeg("probe_tags.mp4",
                  kPicture + kTone +
                      "-c:v libx264 -preset ultrafast -c:a aac -metadata title=Song -metadata "
                      "artist=Band -metadata album=Disc -metadata date=2019-05-01 -metadata "
                      "comment=Remark -metadata track=3/12"),
         mp4,
         std::nullopt,
         TExpectedVideo{"h264", ORV_MEDIA_CODEC_ID_H264, 320, 240, 25.0, 4, 3, 0, {0}},
         TExpectedAudio{"aac", ORV_MEDIA_CODEC_ID_AAC, 44100, 1},
         {u"Song", u"Band", u"Disc", 2019, u"Remark", 3}},
        {"a quarter-turned stream, reported upright",
         RotatedMp4,
         mp4,
         std::nullopt,
         TExpectedVideo{"h264", ORV_MEDIA_CODEC_ID_H264, 240, 320, 25.0, 3, 4, 90, {0}},
         std::nullopt,
         {u"probe_rotated", u"", u"", 0, nullptr, 0}},
        {"two video streams in Matroska, the default one best; the year from YEAR",
         ByFfmpeg("probe_two_video.mkv",
                  "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 " + kPicture +
                      "-map 0 -map 1 -c:v mpeg4 -disposition:v:0 0 -disposition:v:1 default "
                      "-metadata YEAR=1999"),
         "matroska,webm",
         std::nullopt,
         TExpectedVideo{"mpeg4", ORV_MEDIA_CODEC_ID_MPEG4, 320, 240, 25.0, 4, 3, 0, {1, 0}},
         std::nullopt,
         {u"probe_two_video", u"", u"", 1999, nullptr, 0}},
        {"PCM in WAV",
         ByFfmpeg("probe_pcm.wav", kTone + "-ac 2 -ar 22050 -c:a pcm_s16le"),
         "wav",
         std::nullopt,
         std::nullopt,
         TExpectedAudio{"pcm_s16le", ORV_MEDIA_CODEC_ID_PCM_S16LE, 22050, 2},
         {u"probe_pcm", u"", u"", 0, nullptr, 0}},
        {"MP3 with ID3 tags by lame",
         TaggedMp3,
         "mp3",
         std::nullopt,
         std::nullopt,
         TExpectedAudio{"mp3float", ORV_MEDIA_CODEC_ID_MP3, 44100, 1},
         {u"Lame title", u"Singer", u"Record", 2001, nullptr, 7}},
        {"raw H.264, its duration scanned in whole seconds",
         ByFfmpeg("probe_raw.h264",
                  "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                  "-c:v libx264 -preset ultrafast -bf 0 -f h264"),
         "h264",
         2.0,
         TExpectedVideo{"h264", ORV_MEDIA_CODEC_ID_H264, 320, 240, 25.0, 4, 3, 0, {0}},
         std::nullopt,
         {u"probe_raw", u"", u"", 0, nullptr, 0}},
        {"a codec without decoder, named by its tag",
         ByFfmpeg("probe_drm_tag.avi",
                  "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 "
                  "-c:v mpeg4 -vtag DRM1 -strict -1"),
         "avi",
         std::nullopt,
         TExpectedVideo{
             "DRM1 / 0x314D5244", ORV_MEDIA_CODEC_ID_UNKNOWN, 160, 120, 25.0, 4, 3, 0, {0}},
         std::nullopt,
         {u"probe_drm_tag", u"", u"", 0, nullptr, 0}},
    };
}

// Probes the case's file and judges every field.
void ExpectMedia(const TMediaCase& c, const fs::path& dir) {
    const fs::path file = c.make(dir);
    ASSERT_TRUE(fs::exists(file));
    const nlohmann::json ffprobe = Ffprobe(file);
    // The clock is read on both sides of the probe, so a run across New Year passes: with 2024
    // before and 2025 after, either year is accepted.
    const std::int32_t yearBefore = ThisYear();
    const TInputProbe probe = Probe(file);
    const std::int32_t yearAfter = ThisYear();

    // A failed assertion leaves only this function; the caller's loop goes on with the next case.
    ASSERT_EQ(probe.outcome, TInputProbeOutcome::kProbed);
    const TInputProperties& in = probe.properties;
    EXPECT_EQ(Utf8(in.m_bstrOriginalFileFormat), c.container);
    EXPECT_EQ(Utf8(in.m_bstrOriginalFileFormat), ffprobe["format"]["format_name"]);
    // A duration from the table must match exactly. ffprobe prints its own with six decimals,
    // hence the tolerance of one millionth.
    if (c.duration) {
        EXPECT_EQ(in.m_dDuration, *c.duration);
    } else {
        EXPECT_NEAR(in.m_dDuration, std::stod(ffprobe["format"]["duration"].get<std::string>()),
                    1e-6);
    }
    // Stays false even for the raw stream whose duration had to be scanned.
    EXPECT_FALSE(probe.durationFixed);
    if (c.video) {
        ExpectVideo(probe, *c.video, file, ffprobe);
    } else {
        ExpectNoVideo(in);
    }
    if (c.audio) {
        ExpectAudio(probe, *c.audio, ffprobe);
    } else {
        ExpectNoAudio(in);
    }
    ExpectTags(probe.tags, c.tags, yearBefore, yearAfter);
}

}  // namespace

TEST(InputProbeTest, ReportsWhatTheMediaHold) {
    const fs::path dir = fixtures::OwnTestDirectory("muravel-input-probe");
    for (const TMediaCase& c : MediaCases()) {
        // Names the case in every failure below, including those raised inside the helpers, whose
        // lines are shared by all cases.
        SCOPED_TRACE(c.name);
        ExpectMedia(c, dir);
    }
    fs::remove_all(dir);
}

// Separates three outcomes: no readable file, a file without media, and a format that is refused.
// The refusal code is an error in the first and the last; with kNoMedia it stays at success, so
// the outcome has to be read first.
TEST(InputProbeTest, WhatCannotBeProbedIsToldApart) {
    const fs::path dir = fixtures::OwnTestDirectory("muravel-input-probe");
    const fs::path empty = dir / "empty.mp4";
    std::ofstream(empty).close();
    const fs::path random = dir / "random.bin";
    {
        // The block closes the stream, and so flushes it, before the file is probed.
        std::ofstream out(random, std::ios::binary);
        // The product wraps at 32 bits and its top byte is kept: i = 1 gives 0x9E3779B1 and so
        // 158, i = 2 gives 60. The bytes look random but are the same in each run.
        for (int i = 0; i < 65536; ++i) out.put(static_cast<char>((i * 2654435761u) >> 24));
    }
    // Metadata alone, which the libraries would read as media without a single stream: a format
    // no input is taken in.
    const fs::path noStreams = dir / "no_streams.txt";
    std::ofstream(noStreams, std::ios::binary) << ";FFMETADATA1\ntitle=Nothing\n";
    // 0xD800 is the first half of a surrogate pair and must be followed by a second half; the
    // letter b is none.
    const std::u16string unpaired = {u'a', 0xD800, u'b'};

    const struct {
        const char* name;
        std::u16string input;
        TInputProbeOutcome outcome;
        TORVConverterErrorCode refusal;
    } cases[] = {
        {"missing", platform::PathUtf16(dir / "missing.mp4"), TInputProbeOutcome::kNoReadableFile,
         ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE},
        {"a directory", platform::PathUtf16(dir), TInputProbeOutcome::kNoReadableFile,
         ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
        {"empty", platform::PathUtf16(empty), TInputProbeOutcome::kNoMedia,
         ORV_CONVERTER_ERROR_SUCCESS},
        {"not media", platform::PathUtf16(random), TInputProbeOutcome::kNoMedia,
         ORV_CONVERTER_ERROR_SUCCESS},
        {"no streams", platform::PathUtf16(noStreams), TInputProbeOutcome::kRefusedFormat,
         ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
        {"a name that is not valid UTF-16", unpaired, TInputProbeOutcome::kNoMedia,
         ORV_CONVERTER_ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called with the UTF-16 text itself, not through Probe, so that the unpaired surrogate
        // arrives unchanged.
        const TInputProbe probe = ProbeInputFile(c.input);
        EXPECT_EQ(probe.outcome, c.outcome);
        EXPECT_EQ(probe.refusal, c.refusal);
        // Nothing of the file is reported.
        EXPECT_EQ(probe.properties.m_dDuration, 0.0);
        EXPECT_FALSE(probe.properties.m_bstrOriginalFileFormat.has_value());
        ExpectNoVideo(probe.properties);
        ExpectNoAudio(probe.properties);
        EXPECT_FALSE(probe.tags.m_bstrTitle.has_value());
        // Zero here, while a probed file without a date reports the current year.
        EXPECT_EQ(probe.tags.m_nYear, 0);
    }
    fs::remove_all(dir);
}
