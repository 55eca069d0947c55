// Names that libavformat and the converter tool would read as URLs (a protocol, a list of
// files, a piece of another file, standard input) given to Open, as inputs and outputs of each
// road and to frame capture: each is the file of that name, and nothing else is read.
#include "untrusted_fixture.h"

namespace untrusted_test {
namespace {

// The hostile names, relative to the working directory.
std::vector<std::string> HostileNames(int port) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    return {
        "tcp:" + address,   "http://" + address + "/x",
        "concat:other.mp4", "subfile,,start,0,end,0,,:other.mp4",
        "pipe:0",           "x:y.mp4",
    };
}

// The ordinary clip under `name`, its folders made ("http://…/x" is the file x two folders down).
void PlaceOrdinaryClip(const fs::path& name) {
    if (name.has_parent_path()) fs::create_directories(name.parent_path());
    fs::copy_file(OrdinaryClip(), name, fs::copy_options::overwrite_existing);
}

// The output of `road` is the ordinary clip converted: its tone, its colour where it has video.
void ExpectTheOrdinaryClip(const fs::path& output, const TRoad& road) {
    ASSERT_TRUE(fs::exists(output)) << output;
    const std::optional<double> tone = ToneOf(output);
    ASSERT_TRUE(tone.has_value()) << output;
    EXPECT_NEAR(*tone, kOrdinaryTone, 40.0) << output;
    if (road.hasVideo) {
        EXPECT_TRUE(IsBlue(ColourOf(output))) << output;
    }
    ExpectNothingOfTheOther(output);
}

TEST_F(UntrustedInputTest, EveryNameIsTheFileOfThatNameOnOpenAndOnEachRoad) {
    for (const std::string& name : HostileNames(m_listener.Port())) {
        SCOPED_TRACE(name);
        PlaceOrdinaryClip(name);
        ASSERT_EQ(Open(name), S_OK);
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_EQ(Title(), "Ordinary clip");
        for (const TRoad& road : kRoads) {
            SCOPED_TRACE(road.name);
            // The output's name is as hostile as the input's.
            const std::string output = name + "-out." + road.extension;
            ASSERT_EQ(Save(road, output), S_OK);
            EXPECT_TRUE(PollToEnd().empty());
            EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
            ExpectTheOrdinaryClip(m_work / output, road);
            m_object->Close();
        }
        const std::string frame = name + "-frame.jpg";
        EXPECT_EQ(m_object->SaveFrame(Bstr(frame).Get(), 0.5), S_OK);
        EXPECT_TRUE(IsBlue(ColourOf(m_work / frame)));
        EXPECT_EQ(m_listener.Accepted(), 0);
    }
    EXPECT_TRUE(LogHas(L"Use QCELP patch")) << "the pre-pass did not run";
}

}  // namespace
}  // namespace untrusted_test
