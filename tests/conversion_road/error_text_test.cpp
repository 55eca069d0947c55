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

// The texts ffmpeg 5.1 prints for files it cannot open or write, as it prints them.
TEST(ClassifyErrorTextTest, FileTextsTellTheOutputOrTheInput) {
    constexpr auto kOutput = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    struct Case {
        std::string chunk;
        std::optional<TORVConverterErrorCode> code;
    };
    const std::string inputDump = "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':\n";
    const Case cases[] = {
        {"/tmp/x/nodir/out.mp4: No such file or directory\n", kOutput},
        {inputDump + "  Duration: 00:00:01.00\nrodir/o.mp4: Permission denied\n", kOutput},
        {"/tmp/x/adir: Is a directory\n", kOutput},
        {"/tmp/fx/ro/out.mp4: Read-only file system\n", kOutput},
        {"av_interleaved_write_frame(): No space left on device\n", kOutput},
        {"Error writing trailer of /mnt/x/out.mp4: No space left on device\n", kOutput},
        {"Error closing file /mnt/x/out.wav: No space left on device\n", kOutput},
        {"frame=  209 fps=0.0 q=-1.0 Lsize=     256kB time=00:00:08.32\r"
         "Error closing file /mnt/x/out.mp4: No space left on device\nConversion failed!\n",
         kOutput},
        // Tools that name the side say so for the input.
        {"[in#0 @ 0x5581] Error opening input: No such file or directory\n",
         ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE},
        {"Error opening input: Permission denied\n", ORV_CONVERTER_ERROR_OPEN_FAILED},
        {"Error opening input: Is a directory\n", ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
        {"[out#0/mp4 @ 0x5581] Error opening output nodir/out.mp4: No such file or directory\n",
         kOutput},
        // An input the tool cannot read as media is a decoding failure, as Open calls it; so is
        // the end of a decoding error's line that a chunk begins with.
        {"random.bin: Invalid data found when processing input\n",
         ORV_CONVERTER_ERROR_DECODE_FAILED},
        {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x556b] moov atom not found\n"
         "trunc.mp4: Invalid data found when processing input\n",
         ORV_CONVERTER_ERROR_DECODE_FAILED},
        {"ng stream #0:0: Invalid data found when processing input\n",
         ORV_CONVERTER_ERROR_DECODE_FAILED},
        {"Error while decoding stream #0:0: Invalid data found when processing input",
         ORV_CONVERTER_ERROR_DECODE_FAILED},
        {"Could not write header for output file #0 (incorrect codec parameters ?): Invalid data "
         "found when processing input",
         std::nullopt},
        // Not the tool's "<name>: <reason>" form, or a cut reason.
        {"No such file", std::nullopt},
        {"out.mp4: No space left on dev", std::nullopt},
        // The earliest file text in a chunk decides.
        {"a.wav: No space left on device\nError opening input: No such file or directory\n",
         kOutput},
        // An encoder failure still wins.
        {"out.mp4: Permission denied\nError while opening encoder for output stream #0:0 - maybe "
         "incorrect parameters such as bit_rate",
         ORV_CONVERTER_ERROR_INVALID_PRESET},
        // A file text wins over decoding errors in the same chunk.
        {"Error while decoding stream #0:0\nav_interleaved_write_frame(): No space left on device",
         kOutput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(ClassifyErrorText(c.chunk.data(), c.chunk.size()), c.code);
    }
}

}  // namespace
