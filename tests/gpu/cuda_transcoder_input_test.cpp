// The library reads its input as the component does: a list or a playlist under a media file's
// name, which names another file, is no input, and nothing of that file is encoded.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cuda_transcoder_host.h"
#include "gpu/transcoder/transcode_result.h"
#include "media_fixtures.h"
#include "platform/path_text.h"
#include "support/hostile_media.h"

namespace gpu_test {
namespace {

using cuda_transcoder::TTranscodeResult;

TEST_F(TranscoderTest, AListOrPlaylistThatNamesAnotherFileIsNoInput) {
    const fs::path other = m_dir / "other.mp4";
    fs::copy_file(fixtures::Media("gpu_lib_other_160x120.mp4",
                                  "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"),
                  other);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a playlist", hostile_media::HlsPlaylist(platform::PathUtf8(other))},
        {"an ffconcat list", hostile_media::ConcatList("other.mp4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path input = m_dir / "upload.mp4";
        std::ofstream(input, std::ios::binary) << c.text;
        const fs::path output = m_dir / "out.ts";
        CTranscoder transcoder;
        TCUDASettings settings{};
        transcoder->GetSettings(&settings);
        transcoder->SetSettings(&settings);
        transcoder->SetInputFile(Wide(input).c_str());
        transcoder->SetOutputFile(Wide(output).c_str());
        ASSERT_EQ(transcoder->Start(), 0);
        PollToEnd(*transcoder.Get());
        EXPECT_EQ(transcoder->GetResult(), static_cast<int>(TTranscodeResult::kInputUnreadable));
        EXPECT_FALSE(fs::exists(output));
    }
}

}  // namespace
}  // namespace gpu_test
