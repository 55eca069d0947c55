// The table of output formats: the facts that no other test of the catalogue or the command line
// pins, and the agreement between the two dialects within each row.
#include "formats/output_formats.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>

namespace {

// The value of `option` in a text of options ("" when absent).
std::wstring OptionValue(std::wstring_view text, std::wstring_view option) {
    const std::wstring spaced = L" " + std::wstring(text) + L" ";
    const std::wstring key = L" " + std::wstring(option) + L" ";
    const std::size_t at = spaced.find(key);
    if (at == std::wstring::npos) return L"";
    const std::size_t start = at + key.size();
    return spaced.substr(start, spaced.find(L' ', start) - start);
}

TEST(OutputFormats, GpuCapableFormatsAreFlashVideoAndTheH264Formats) {
    const std::set<int> capable = {6, 21, 22, 31, 41, 42};
    for (const TVideoFormatRow& row : VideoFormatRows()) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(IsGpuCapableFormat(row.format), capable.count(row.format) == 1);
    }
    for (int code : {-4, -1, 8, 57, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(IsGpuCapableFormat(static_cast<TORVVideoFormatType>(code)));
    }
}

// A row changed in one dialect only would convert differently with the two tools.
TEST(OutputFormats, BothDialectsNameTheSameVideoEncoder) {
    for (const TVideoFormatRow& row : VideoFormatRows()) {
        SCOPED_TRACE(row.format);
        const TDialectPieces& option = row.codec.option;
        // The classic tool's default for WebM was VP8; today's is VP9, so the current dialect
        // names it.
        if (row.format == ORV_VIDEO_FORMAT_WEBM) {
            EXPECT_EQ(OptionValue(option.classic, L"-vcodec"), L"");
            EXPECT_EQ(OptionValue(option.current, L"-c:v"), L"libvpx");
            EXPECT_EQ(OptionValue(option.current, L"-pix_fmt"), L"yuv420p");
            continue;
        }
        EXPECT_EQ(OptionValue(option.classic, L"-vcodec"), OptionValue(option.current, L"-c:v"));
        EXPECT_EQ(OptionValue(option.classic, L"-pix_fmt"),
                  OptionValue(option.current, L"-pix_fmt"));
    }
}

TEST(OutputFormats, BothDialectsNameTheSameAudioEncoder) {
    // The classic encoders that the current tool replaced (docs/ffmpeg-dialects.md).
    const std::map<std::wstring, std::wstring> replaced = {{L"libvo_aacenc", L"aac"},
                                                           {L"vorbis", L"libvorbis"}};
    // Where the classic piece left the codec to the container, the current one names the
    // encoder the classic container chose, since today's containers choose others.
    const std::map<TORVAudioFormatType, std::wstring> namedNow = {
        {ORV_AUDIO_FORMAT_OGG, L"libvorbis"}, {ORV_AUDIO_FORMAT_WAV, L"pcm_s16le"},
        {ORV_AUDIO_FORMAT_MP4, L"aac"},       {ORV_AUDIO_FORMAT_FLAC, L"flac"},
        {ORV_AUDIO_FORMAT_AC3, L"ac3"},
    };
    for (const TAudioFormatRow& row : AudioFormatRows()) {
        SCOPED_TRACE(row.format);
        for (const TDialectPieces& codec : {row.mainCodec, row.furtherCodec}) {
            std::wstring classic = OptionValue(codec.classic, L"-acodec");
            if (const auto it = namedNow.find(row.format); it != namedNow.end()) {
                EXPECT_EQ(classic, L"");
                EXPECT_EQ(codec.current, it->second);
                continue;
            }
            if (const auto it = replaced.find(classic); it != replaced.end()) classic = it->second;
            EXPECT_EQ(classic, codec.current);
        }
    }
}

}  // namespace
