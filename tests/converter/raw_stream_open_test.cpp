// Open of elementary streams without a container, judged against ffprobe's reading of the same
// files: a raw video stream has no duration of its own, so Open reads every packet for it.
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "com/bstr.h"
#include "converter_fixture.h"
#include "media_fixtures.h"
#include "platform/text.h"

namespace fs = std::filesystem;
using fixtures::Media;

namespace {

// A record's text as the interfaces hand it out: absent text reads as empty.
std::string Utf8(const TRecordText& text) { return text.value_or(""); }

double Number(const nlohmann::json& text) { return std::stod(text.get<std::string>()); }

double Rate(const std::string& fraction) {
    const std::size_t slash = fraction.find('/');
    return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

nlohmann::json Probe(const fs::path& file, const std::string& entries) {
    return nlohmann::json::parse(fixtures::Run(fixtures::Tool("ffprobe") +
                                               " -v error -show_entries " + entries + " -of json " +
                                               fixtures::Quoted(file)));
}

// The time of packet `index` as ffprobe reads it: its presentation time, else its decoding time,
// else (raw H.264 and HEVC carry neither) its place in the stream at the stream's frame rate.
double PacketTime(const nlohmann::json& probe, std::size_t index) {
    const nlohmann::json& packet = probe["packets"][index];
    if (packet.contains("pts_time")) return Number(packet["pts_time"]);
    if (packet.contains("dts_time")) return Number(packet["dts_time"]);
    return static_cast<double>(index) / Rate(probe["streams"][0]["r_frame_rate"]);
}

// The whole seconds Open reports when the packet at `index` is the last one read.
double WholeSecondsUpTo(const nlohmann::json& probe, std::size_t index) {
    double start = 0.0;
    if (probe["format"].contains("start_time")) start = Number(probe["format"]["start_time"]);
    return std::floor(PacketTime(probe, index) - start + 1e-9);
}

class RawStreamOpenTest : public ConverterTest {
  protected:
    HRESULT OpenFile(const fs::path& file) {
        com::CBstr name(*platform::Utf8ToUtf16(file.string()));
        return m_object->Open(name.Get());
    }
};

TEST_F(RawStreamOpenTest, RawVideoDurationCountsUpToTheLastPacket) {
    struct Case {
        const char* name;
        const char* arguments;
    };
    // Each stream ends on a frame at whole seconds: a scan one packet short reports one less.
    const std::string source = "-f lavfi -i testsrc=size=320x240:rate=";
    for (const Case& c : {
             Case{"scan_h264.h264", "25 -frames:v 76 -c:v libx264 -preset ultrafast -f h264"},
                 Case{"scan_h264_bframes.h264",
                      "30000/1001 -frames:v 91 -c:v libx264 -preset medium -bf 3 -f h264"},
#if !defined(_WIN32)  // the FFmpeg of the Windows build has no HEVC encoder
                 Case{"scan_hevc.hevc",
                      "25 -frames:v 76 -c:v libx265 -preset ultrafast -x265-params log-level=error "
                      "-f hevc"},
#endif
                 Case{"scan_mpeg2.m2v", "25 -frames:v 76 -c:v mpeg2video -bf 2 -f mpeg2video"},
                 Case{"scan_mpeg4.m4v", "25 -frames:v 77 -c:v mpeg4 -bf 2 -f m4v"},
         }) {
        SCOPED_TRACE(c.name);
        const fs::path file = Media(c.name, source + c.arguments);
        const nlohmann::json probe =
            Probe(file,
                  "packet=pts_time,dts_time:stream=codec_name,codec_type,width,height,r_frame_rate:"
                  "format=start_time,duration");
        const std::size_t packets = probe["packets"].size();
        ASSERT_GT(packets, 2u);
        // The file has no duration of its own: only the scan can tell it.
        ASSERT_FALSE(probe["format"].contains("duration"));
        const double expected = WholeSecondsUpTo(probe, packets - 1);
        ASSERT_EQ(expected, 3.0);
        ASSERT_LT(WholeSecondsUpTo(probe, packets - 2), expected);

        ASSERT_EQ(OpenFile(file), S_OK);
        EXPECT_EQ(m_object->m_input.m_dDuration, expected);

        const nlohmann::json& stream = probe["streams"][0];
        ASSERT_EQ(probe["streams"].size(), 1u);
        ASSERT_EQ(m_object->m_input.m_inputStreams.video.size(), 1u);
        EXPECT_TRUE(m_object->m_input.m_inputStreams.audio.empty());
        EXPECT_EQ(m_object->m_input.m_inputStreams.video[0].codecName, stream["codec_name"]);
        EXPECT_EQ(Utf8(m_object->m_input.m_bstrOriginalVideoCodec), stream["codec_name"]);
        EXPECT_EQ(m_object->m_input.m_nOriginalVideoWidth, stream["width"]);
        EXPECT_EQ(m_object->m_input.m_nOriginalVideoHeight, stream["height"]);
        EXPECT_NEAR(m_object->m_input.m_dOriginalVideoFrameRate, Rate(stream["r_frame_rate"]),
                    1e-6);
        // The bit rate is worked out from the size and the scanned duration.
        EXPECT_EQ(
            m_object->m_input.m_nOriginalVideoBitrate,
            static_cast<std::int32_t>(static_cast<double>(fs::file_size(file)) * 8.0 / expected));
    }
}

// Raw audio streams carry their length in their headers or bit rate: Open reports ffprobe's.
TEST_F(RawStreamOpenTest, RawAudioDurationIsTheOneFfprobeReports) {
    struct Case {
        const char* name;
        const char* arguments;
        TORVMediaCodecType codec;
    };
    for (const Case& c : {
             Case{"raw_adts.aac", "-c:a aac -f adts", ORV_MEDIA_CODEC_ID_AAC},
             Case{"raw_mp3.mp3", "-c:a libmp3lame -f mp3", ORV_MEDIA_CODEC_ID_MP3},
         }) {
        SCOPED_TRACE(c.name);
        const fs::path file = Media(
            c.name, std::string("-f lavfi -i sine=sample_rate=44100:duration=3 ") + c.arguments);
        const nlohmann::json probe = Probe(file, "format=duration:stream=sample_rate,channels");
        ASSERT_EQ(OpenFile(file), S_OK);
        EXPECT_NEAR(m_object->m_input.m_dDuration, Number(probe["format"]["duration"]), 1e-6);
        EXPECT_EQ(m_object->m_input.m_nOriginalAudioCodecId, c.codec);
        EXPECT_EQ(m_object->m_input.m_nOriginalAudioSampleRate, 44100);
        EXPECT_EQ(m_object->m_input.m_nOriginalAudioChannels, probe["streams"][0]["channels"]);
        EXPECT_TRUE(m_object->m_input.m_inputStreams.video.empty());
    }
}

}  // namespace
