// The tool's dialect as its version line tells and as a host forces it, with a stand-in tool
// that records the arguments it was given.
#include <fstream>
#include <string>
#include <vector>

#include "conversion_fixture.h"
#include "support/stand_in_tool.h"

namespace conversion_test {
namespace {

class FakeToolTest : public ConversionTest {
  protected:
    // A tool in its own directory that answers -version with `versionLine` and otherwise writes
    // its arguments, one per line, into args.txt and a short clip as its last argument.
    void InstallTool(const std::string& versionLine) {
        m_toolDir = m_dir / "tools";
        stand_in::InstallTool(m_toolDir, "ffmpeg", versionLine,
                              {stand_in::Line({"write-args", stand_in::Text(m_dir / "args.txt")}),
                               stand_in::Line({"copy-to-last", stand_in::Text(H264Clip())})});
        m_savedToolsDir = std::getenv("MURAVEL_TOOLS_DIR") ? std::getenv("MURAVEL_TOOLS_DIR") : "";
        ::setenv("MURAVEL_TOOLS_DIR", m_toolDir.c_str(), 1);
    }
    void TearDown() override {
        if (m_savedToolsDir.empty())
            ::unsetenv("MURAVEL_TOOLS_DIR");
        else
            ::setenv("MURAVEL_TOOLS_DIR", m_savedToolsDir.c_str(), 1);
        ConversionTest::TearDown();
    }
    std::vector<std::string> Arguments() const {
        std::ifstream file(m_dir / "args.txt");
        std::vector<std::string> arguments;
        for (std::string line; std::getline(file, line);) arguments.push_back(line);
        return arguments;
    }
    // The tool writes a hidden file beside the output, with the output's extension, which the
    // road renames into place.
    void ExpectWrittenBesideTheOutput(const fs::path& written) const {
        EXPECT_EQ(written.parent_path(), Output("out.mp4").parent_path());
        EXPECT_EQ(written.filename().string().substr(0, 5), ".out.");
        EXPECT_EQ(written.extension(), ".mp4");
        EXPECT_FALSE(fs::exists(written));
    }
    bool Has(const std::vector<std::string>& arguments, const std::string& argument) const {
        return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
    }
    // Open clears the extended options: `dialect`, when given, is set after it.
    std::vector<std::string> ConvertWithTool(const char16_t* dialect = nullptr) {
        EXPECT_EQ(OpenFile(H264Clip()), S_OK);
        if (dialect) {
            com::CBstr name(u"FFMPEG_DIALECT"), value(dialect);
            TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
            EXPECT_EQ(m_object->SetExtendedVideoOptions(name.Get(), value.Get(), &code), S_OK);
            EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        }
        EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 320, 240, 25, 400000),
                  S_OK);
        EXPECT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), S_OK);
        EXPECT_EQ(Save(Output("out.mp4")), S_OK);
        const TPollResult result = PollToEnd();
        EXPECT_TRUE(result.codes.empty());
        EXPECT_TRUE(fs::exists(Output("out.mp4")));
        return Arguments();
    }

    fs::path m_toolDir;
    std::string m_savedToolsDir;
};

TEST_F(FakeToolTest, AnOldToolGetsTheClassicDialect) {
    InstallTool("ffmpeg version 0.8.15 Copyright (c) 2000-2013 the FFmpeg developers");
    const std::vector<std::string> arguments = ConvertWithTool();
    EXPECT_TRUE(Has(arguments, "libvo_aacenc"));
    EXPECT_TRUE(Has(arguments, "-ab"));
    ExpectWrittenBesideTheOutput(arguments.back());
}

TEST_F(FakeToolTest, ANewToolGetsTheCurrentDialectUnlessTheHostSaysOtherwise) {
    InstallTool("ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers");
    std::vector<std::string> arguments = ConvertWithTool();
    EXPECT_FALSE(Has(arguments, "libvo_aacenc"));
    EXPECT_TRUE(Has(arguments, "-b:a"));
    arguments = ConvertWithTool(u"Classic");
    EXPECT_TRUE(Has(arguments, "libvo_aacenc"));
}

}  // namespace
}  // namespace conversion_test
