// Runs alone in a directory of its own: the component looks for the media libraries next to its
// module first, and this test puts a broken libavformat there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge_fixture.h"
#include "converter/video_converter.h"
#include "media/av_libs.h"
#include "muravel/guids.h"
#include "platform/module_path.h"

namespace fs = std::filesystem;

class CreationFailureTest : public logging_test::BridgeFixture {};

TEST_F(CreationFailureTest, FailsCleanlyWithoutLibavformatThenSucceedsOnceItIsInPlace) {
    logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
    SetBridgeLevel(6);
    const fs::path installed = platform::ModuleDirectory() / media::AVFormatFileName();
    fs::remove(installed);
    fs::copy_file(FAKE_AVFORMAT_WITHOUT_GUESS_FORMAT, installed);

    void* face = reinterpret_cast<void*>(1);
    EXPECT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter, &face), E_FAIL);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(CVideoConverter::LiveObjectCount(), 0);

    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"6 CVT Enter CVideoConverter::CVideoConverter");
    EXPECT_EQ(lines[1], L"2 CVT Error while registering FFMpeg Libs: Module " +
                            fs::canonical(installed).wstring() +
                            L": Error while GetProcAddress of function av_guess_format");
    EXPECT_EQ(lines[2], L"6 CVT ~CVideoConverter");

    // The library is put in place: the next creation binds it from the start.
    fs::remove(installed);
#if defined(_WIN32)
    fs::copy_file(REAL_AVFORMAT, installed);  // a symbolic link needs a privilege there
#else
    fs::create_symlink(REAL_AVFORMAT, installed);
#endif
    ASSERT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter, &face), S_OK);
    static_cast<IVideoConverter*>(face)->Release();
    EXPECT_EQ(CVideoConverter::LiveObjectCount(), 0);
#if defined(_WIN32)
    // The libraries stay loaded for the life of the process, and Windows removes no loaded
    // library: the next run removes it first.
    std::error_code loaded;
    fs::remove(installed, loaded);
#else
    fs::remove(installed);
#endif
}
