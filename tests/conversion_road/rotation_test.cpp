// Inputs whose video carries a display matrix, as every portrait phone clip does: Open reports
// the upright picture, and a conversion at the input's size gives it upright and unsquashed.
#include <cmath>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "conversion_fixture.h"
#include "converter/media_input_file.h"
#include "converter/video_converter.h"
#include "muravel/guids.h"

namespace conversion_test {
namespace {

// Two clips with the same packets, one of them under a display matrix, go through opening,
// converting and logging, so that differences between the results come from the turn alone. The
// input table pairs each clip with its upright size and aspect ratio; the open test compares these
// with what the object reports, and the convert test with what ffprobe finds in the output. The
// log test creates its own converter and looks at the lines that Open adds. The last test checks
// the angle arithmetic without any media.
fs::path PlainClip() { return Clip("road_rotation_plain.mp4", "-c:v libx264 -preset ultrafast"); }

// The plain clip's packets under a 90-degree display matrix.
fs::path TurnedClip() {
    // Copying the stream leaves the coded frames at 320x240; only the metadata differs from the
    // plain clip.
    return fixtures::Media("road_rotation_90.mp4", "-i " + fixtures::Quoted(PlainClip()) +
                                                       " -c copy -metadata:s:v:0 rotate=90");
}

// The clip is a function pointer, so a media file is made when a test asks for it and not while
// the static tables are set up.
struct TInputCase {
    const char* name;
    fs::path (*clip)();
    LONG width;
    LONG height;
    LONG darX;
    LONG darY;
};

void PrintTo(const TInputCase& c, std::ostream* out) { *out << c.name; }

// A quarter turn swaps both pairs: 320x240 at 4:3 becomes 240x320 at 3:4. The convert cases pick
// these rows by index, so their order matters.
const TInputCase kInputCases[] = {
    {"turned", TurnedClip, 240, 320, 3, 4},
    {"plain", PlainClip, 320, 240, 4, 3},
};

// The output's turn as ffprobe shows it, 0 when it carries none.
int ProbedRotation(const nlohmann::json& video) {
    // The turn may appear as side data, where it is a number, or as a stream tag, where it is a
    // string. Side data is looked at first.
    if (video.contains("side_data_list"))
        for (const auto& data : video["side_data_list"])
            if (data.contains("rotation")) return data["rotation"].get<int>();
    if (video.contains("tags") && video["tags"].contains("rotate"))
        return std::stoi(video["tags"]["rotate"].get<std::string>());
    return 0;
}

class RotationOpenTest : public ConversionTest, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(RotationOpenTest, OpenReportsTheUprightPicture) {
    const TInputCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.clip()), S_OK);
    // Starting from zero makes a getter that writes nothing fail below, as no expected value is 0.
    LONG width = 0, height = 0, darX = 0, darY = 0;
    EXPECT_EQ(m_object->get_OriginalVideoWidth(&width), S_OK);
    EXPECT_EQ(m_object->get_OriginalVideoHeight(&height), S_OK);
    EXPECT_EQ(m_object->get_OriginalVideoDARx(&darX), S_OK);
    EXPECT_EQ(m_object->get_OriginalVideoDARy(&darY), S_OK);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(darX, c.darX);
    EXPECT_EQ(darY, c.darY);
    TORVVideoStreamOptions stream{};
    // The stream's own options must give the same upright size as the properties above.
    ASSERT_EQ(m_object->GetInputVideoStream(0, &stream), S_OK);
    EXPECT_EQ(stream.nWidth, c.width);
    EXPECT_EQ(stream.nHeight, c.height);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RotationOpenTest, ::testing::ValuesIn(kInputCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct TConvertCase {
    const char* name;
    TInputCase input;
    TORVVideoFormatType format;
    const char* codec;
};

void PrintTo(const TConvertCase& c, std::ostream* out) { *out << c.name; }

class RotationConvertTest : public ConversionTest,
                            public ::testing::WithParamInterface<TConvertCase> {};

TEST_P(RotationConvertTest, TheInputSizeGivesTheUprightPictureUnsquashed) {
    const TConvertCase& c = GetParam();
    ASSERT_EQ(OpenFile(c.input.clip()), S_OK);
    // Width and height of 0 ask for the input's size, which must mean the upright size: 240x320
    // for the turned clip, not the coded 320x240.
    ASSERT_EQ(m_object->SetOutputVideoFormat(c.format, 0, 0, 0, 0), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 128000, 0, 2), S_OK);
    const fs::path output = Output("out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.codes.empty());
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    const auto videos = StreamsOf(Probe(output), "video");
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["codec_name"], c.codec);
    EXPECT_EQ(videos[0]["width"], c.input.width);
    EXPECT_EQ(videos[0]["height"], c.input.height);
    // Square pixels: the picture is not squeezed into another shape.
    const std::string sar = videos[0].value("sample_aspect_ratio", "1:1");
    // ffprobe writes 0:1 when the ratio is unknown, and a missing field is read as 1:1; both pass
    // as square.
    EXPECT_TRUE(sar == "1:1" || sar == "0:1") << sar;
    // A missing field becomes "" here and fails. For the turned clip 240x320 in square pixels must
    // give 3:4.
    EXPECT_EQ(videos[0].value("display_aspect_ratio", ""),
              std::to_string(c.input.darX) + ":" + std::to_string(c.input.darY));
    // The pictures are already upright: a player must not turn them again.
    EXPECT_EQ(ProbedRotation(videos[0]), 0);
}

const TConvertCase kConvertCases[] = {
    {"turned_mpeg4", kInputCases[0], ORV_VIDEO_FORMAT_MPEG4, "mpeg4"},
    {"turned_h264_main", kInputCases[0], ORV_VIDEO_FORMAT_H264_MAIN, "h264"},
    {"plain_mpeg4", kInputCases[1], ORV_VIDEO_FORMAT_MPEG4, "mpeg4"},
    {"plain_h264_main", kInputCases[1], ORV_VIDEO_FORMAT_H264_MAIN, "h264"},
};

INSTANTIATE_TEST_SUITE_P(Formats, RotationConvertTest, ::testing::ValuesIn(kConvertCases),
                         [](const auto& test) { return std::string(test.param.name); });

class RotationLogTest : public logging_test::BridgeFixture {
  protected:
    // GoogleTest calls only this override, so the base SetUp has to be called explicitly. The
    // bridge is installed and its level set before a test opens anything.
    void SetUp() override {
        BridgeFixture::SetUp();
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
        SetBridgeLevel(4);
    }
    // The lines an Open of `file` adds to the log.
    std::vector<std::wstring> OpenAndLog(const fs::path& file) {
        // The log keeps lines from earlier opens. Counting them first lets the return skip them,
        // which holds as long as the log only grows in between.
        const std::size_t before = LogLines().size();
        void* face = nullptr;
        EXPECT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter6, &face), S_OK);
        // The pointer comes back as void, so the cast must name the same interface that the IID
        // asked for.
        auto* converter = static_cast<IVideoConverter6*>(face);
        EXPECT_EQ(CVideoConverter::FromUnknown(converter)->Open(Name(file).Get()), S_OK);
        // Gives back the reference from CreateInstance before the log is read, so lines written on
        // release would be included too.
        converter->Release();
        const std::vector<std::wstring> lines = LogLines();
        return std::vector<std::wstring>(lines.begin() + static_cast<std::ptrdiff_t>(before),
                                         lines.end());
    }
    static bool Holds(const std::vector<std::wstring>& lines, std::wstring_view part) {
        for (const std::wstring& line : lines)
            if (line.find(part) != std::wstring::npos) return true;
        return false;
    }
};

TEST_F(RotationLogTest, OpenLogsTheTurnAndTheUprightSize) {
    // The spaces around the size keep it from matching inside a longer number such as 1240x320.
    // The plain clip must log no rotation line at all, not one with 0.
    const std::vector<std::wstring> turned = OpenAndLog(TurnedClip());
    EXPECT_TRUE(Holds(turned, L"Video rotation: 90"));
    EXPECT_TRUE(Holds(turned, L" 240x320 "));
    const std::vector<std::wstring> plain = OpenAndLog(PlainClip());
    EXPECT_FALSE(Holds(plain, L"Video rotation"));
    EXPECT_TRUE(Holds(plain, L" 320x240 "));
}

// Results lie in 0, 90, 180 and 270. Negative angles wrap upwards (-90 gives 270), full turns drop
// out (450 gives 90), -0.4 rounds to 0 and not 360, and NaN counts as no turn.
TEST(QuarterTurnTest, RoundsTheMatrixAngleToAQuarterTurn) {
    const struct {
        double degrees;
        int turn;
    } cases[] = {{0.0, 0},     {90.0, 90}, {-90.0, 270}, {180.0, 180}, {-180.0, 180},
                 {270.0, 270}, {89.6, 90}, {-0.4, 0},    {450.0, 90},  {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(QuarterTurn(c.degrees), c.turn) << c.degrees;
    EXPECT_TRUE(SwapsWidthAndHeight(90));
    EXPECT_TRUE(SwapsWidthAndHeight(270));
    EXPECT_FALSE(SwapsWidthAndHeight(0));
    EXPECT_FALSE(SwapsWidthAndHeight(180));
}

}  // namespace
}  // namespace conversion_test
