// Outputs the converter tool cannot write, told by its own texts: each becomes the output's code.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "conversion_fixture.h"

namespace conversion_test {
namespace {

class OutputFailureTest : public ConversionTest {
  protected:
    void TearDown() override {
        if (m_mounted) std::system(("umount " + fixtures::Quoted(Output("small"))).c_str());
        ConversionTest::TearDown();
    }
    // A file system of `size` bytes at Output("small"); false where mounting is not allowed.
    bool MountSmall(const std::string& size) {
        fs::create_directory(Output("small"));
        m_mounted = std::system(("mount -t tmpfs -o size=" + size + " tmpfs " +
                                 fixtures::Quoted(Output("small")) + " 2>/dev/null")
                                    .c_str()) == 0;
        return m_mounted;
    }
    // Converts the clip to `output` and returns the codes the polls told.
    std::vector<TORVConverterErrorCode> Convert(const fs::path& input, const fs::path& output) {
        EXPECT_EQ(OpenFile(input), S_OK);
        EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, 0, 0, 0, 0), S_OK);
        EXPECT_EQ(Save(output), S_OK);
        return PollToEnd().codes;
    }

    bool m_mounted = false;
};

const std::vector<TORVConverterErrorCode> kOutputCode = {
    ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME};

TEST_F(OutputFailureTest, AnOutputThatIsADirectory) {
    fs::create_directory(Output("a-directory.mp4"));
    EXPECT_EQ(Convert(H264Clip(), Output("a-directory.mp4")), kOutputCode);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
}

TEST_F(OutputFailureTest, AFullFileSystem) {
    if (!MountSmall("64k")) GTEST_SKIP() << "mounting a small file system is not allowed here";
    const fs::path big = Clip("road_big.mp4", "-c:v mpeg4 -q:v 2 -c:a aac", "640x480", 10);
    EXPECT_EQ(Convert(big, Output("small") / "out.mp4"), kOutputCode);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
}

TEST_F(OutputFailureTest, AnOutputFileWithoutWritePermission) {
#if !defined(_WIN32)
    if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
#endif
    std::ofstream(Output("read-only.mp4")) << "kept";
    fs::permissions(Output("read-only.mp4"), fs::perms::owner_read);
#if defined(_WIN32)
    // Wine, running as root here, lets the read-only attribute be replaced; what denies the
    // write on every Windows is a program that holds the file open without sharing writes, as a
    // player does.
    int held = -1;
    ASSERT_EQ(::_wsopen_s(&held, Output("read-only.mp4").c_str(), _O_RDONLY | _O_BINARY, _SH_DENYWR,
                          _S_IREAD),
              0);
    EXPECT_EQ(Convert(H264Clip(), Output("read-only.mp4")), kOutputCode);
    ::_close(held);
#else
    EXPECT_EQ(Convert(H264Clip(), Output("read-only.mp4")), kOutputCode);
#endif
    std::ifstream in(Output("read-only.mp4"));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace conversion_test
