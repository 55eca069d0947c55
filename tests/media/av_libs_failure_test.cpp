// Libraries that cannot be used: the table stays absent, the error says why, and a later call
// starts over.
#include <string>

#include "media/av_libs_fixture.h"

namespace media_test {
namespace {

// Puts `library` into the test's directory under libavformat's file name and makes that
// directory the first place libraries are looked for; returns the installed file.
fs::path InstallAsAvFormat(const fs::path& directory, const fs::path& library) {
    const fs::path target = directory / media::AVFormatFileName();
    fs::remove(target);
    fs::copy_file(library, target);
    platform::SetLibrarySearchDirectory(directory);
    return fs::canonical(target);
}

// The error of building the libavformat table; fails the test when the table builds.
media::AVException AvFormatBuildError() {
    try {
        media::GetAvFormatLib();
    } catch (const media::AVException& error) {
        return error;
    }
    ADD_FAILURE() << "the libavformat table was built";
    return media::AVException(L"", L"");
}

TEST_F(AvLibsTest, MissingFunctionIsNamedAndALaterCallRetriesFromTheStart) {
    const auto real = platform::DynamicLibrary::Load(media::AVFormatFileName());
    ASSERT_NE(real, nullptr);
    const fs::path fake = InstallAsAvFormat(m_dir, MEDIA_FAKE_AVFORMAT);
    const std::size_t builds = media::AvLibBuildCountForTesting();

    const media::AVException error = AvFormatBuildError();
    EXPECT_EQ(error.FunctionName(), L"av_guess_format");
    EXPECT_EQ(error.ModuleFileName(), fake.wstring());
    const std::wstring message =
        L"Module " + fake.wstring() + L": Error while GetProcAddress of function av_guess_format";
    EXPECT_EQ(error.Message(), message);
    EXPECT_EQ(error.what(), "Module " + fake.string() +
                                ": Error while GetProcAddress of function av_guess_format");

    // No table was kept: the next call makes a full attempt of its own.
    AvFormatBuildError();
    EXPECT_EQ(media::AvLibBuildCountForTesting(), builds + 2);

    // Once the real library stands under that name, the same call succeeds.
    fs::remove(m_dir / media::AVFormatFileName());
#ifdef _WIN32
    // A symbolic link takes a privilege there: a copy of the real library stands in.
    fs::copy_file(real->FilePath(), m_dir / media::AVFormatFileName());
    const fs::path expected = fs::canonical(m_dir / media::AVFormatFileName());
#else
    fs::create_symlink(real->FilePath(), m_dir / media::AVFormatFileName());
    const fs::path expected = real->FilePath();
#endif
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    EXPECT_EQ(avformat.m_library.FilePath(), expected);
    EXPECT_EQ(AV_VERSION_MAJOR(avformat.avformat_version()), LIBAVFORMAT_VERSION_MAJOR);
    EXPECT_NE(avformat.av_guess_format("matroska", nullptr, nullptr), nullptr);
}

TEST_F(AvLibsTest, RefusesALibraryOfAnotherMajorVersion) {
    const fs::path fake = InstallAsAvFormat(m_dir, MEDIA_FAKE_AVFORMAT_NEXT_MAJOR);

    const media::AVException error = AvFormatBuildError();
    EXPECT_EQ(error.FunctionName(), L"avformat_version");
    EXPECT_EQ(error.ModuleFileName(), fake.wstring());
    const std::wstring message = error.Message();
    EXPECT_EQ(message.rfind(L"Module " + fake.wstring() + L": ", 0), 0u) << error.what();
    EXPECT_NE(message.find(std::to_wstring(LIBAVFORMAT_VERSION_MAJOR + 1) + L"."),
              std::wstring::npos)
        << error.what();
    EXPECT_NE(message.find(L"major version " + std::to_wstring(LIBAVFORMAT_VERSION_MAJOR)),
              std::wstring::npos)
        << error.what();
}

}  // namespace
}  // namespace media_test
