#include "conversion/error_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ClassifyErrorTextTest, EncoderFailuresAndDecodeErrors) {
    constexpr auto kPreset = ORV_CONVERTER_ERROR_INVALID_PRESET;
    constexpr auto kDecode = ORV_CONVERTER_ERROR_DECODE_FAILED;
    const std::string encoder =
        "Error while opening encoder for output stream #0:0 - maybe incorrect parameters such as "
        "bit_rate, rate, width or height";
    struct Case {
        std::string chunk;
        std::optional<TORVConverterErrorCode> code;
    };
    const Case cases[] = {
        {encoder, kPreset},
        {"", std::nullopt},
        {"Error while opening encoder for output stream #0:0", std::nullopt},
        // The parameters text alone is enough, but not in a chunk shorter than both texts.
        {"[libx264] something - maybe incorrect parameters such as bit_rate......", kPreset},
        {"x maybe incorrect parameters", std::nullopt},
        // The parameters text must come after the encoder text.
        {"maybe incorrect parameters ... then Error while opening encoder for stream",
         std::nullopt},
        {"Error while decoding stream #0:0: Invalid data found when processing input", kDecode},
        {"Error while decoding stream", kDecode},
        {"Error while decoding strea", std::nullopt},
        {"error while decoding stream #0:0", std::nullopt},
        // Both kinds in one chunk: the encoder failure wins.
        {"Error while decoding stream #0:1\n" + encoder, kPreset},
        // The text ends at the first zero byte.
        {std::string("frame=1\0Error while decoding stream #0:0 ....", 44), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(ClassifyErrorText(c.chunk.data(), c.chunk.size()), c.code);
    }
    EXPECT_EQ(ClassifyErrorText(nullptr, 100), std::nullopt);
    EXPECT_EQ(ClassifyErrorText(encoder.data(), 0), std::nullopt);
}

}  // namespace
