// Creation through the factory when the converter cannot be made: a copy of the module in a
// directory of its own, next to a libavformat that lacks a function the converter needs.
#include "direct_fixture.h"
#include "media/avformat_functions.h"

namespace direct_test {
namespace {

TEST(DirectEntryCreation, FailsWithNothingHandedOutWhenTheMediaLibrariesCannotBeBound) {
    const fs::path dir = fs::temp_directory_path() /
                         ("muravel-direct-creation-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path module = dir / CModule::BuiltModule().filename();
    fs::copy_file(CModule::BuiltModule(), module);
    fs::copy_file(FAKE_AVFORMAT_WITHOUT_GUESS_FORMAT, dir / media::AVFormatFileName());

    // Kept loaded, as the build's module is: a host does not unload a module it still uses.
    static CModule* const copy = new CModule(module);
    ASSERT_TRUE(copy->Loaded());
    auto* const untouched = reinterpret_cast<IMediaTranscoder*>(0x10);
    IMediaTranscoder* transcoder = untouched;
    EXPECT_FALSE(copy->create(&transcoder));
    EXPECT_EQ(transcoder, nullptr);
    EXPECT_EQ(copy->canUnloadNow(), S_OK);

    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace direct_test
