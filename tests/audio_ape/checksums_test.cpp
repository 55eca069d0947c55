// The checksums against their published check values, whole and fed in pieces.
#include "audio/ape/checksums.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// The span points into the text's own characters without copying them, so the text must outlive
// every use of it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Two lower-case digits a byte, high half first, as the digests in the table are written: 0xd4
// gives "d4", and sixteen bytes give 32 characters.
std::string Hex(const std::array<std::uint8_t, 16>& digest) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Crc32Test, MatchesCheckValuesWholeAndSplitAnywhere) {
    // UpdateCrc32 takes and returns the raw register, so the caller starts it at all ones and
    // inverts the final value. That is what lets one call go on from another's result.
    EXPECT_EQ(~ape::UpdateCrc32(0xFFFFFFFFu, Bytes("123456789")), 0xCBF43926u);
    const std::string_view fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(~ape::UpdateCrc32(0xFFFFFFFFu, Bytes(fox)), 0x414FA339u);
    // Eight bytes a step and one byte a step agree wherever the text is cut.
    for (std::size_t cut = 0; cut <= fox.size(); ++cut) {
        // At cut 0 and cut 43 one of the two calls gets an empty span, which must leave the
        // register as it was.
        const std::uint32_t head = ape::UpdateCrc32(0xFFFFFFFFu, Bytes(fox.substr(0, cut)));
        EXPECT_EQ(~ape::UpdateCrc32(head, Bytes(fox.substr(cut))), 0x414FA339u) << cut;
    }
}

// Runs long enough to go as side-by-side lanes, and the bytes around them, give the CRC fed a
// byte at a time, from any starting register.
TEST(Crc32Test, LongRunsMatchTheByteAtATimeCrc) {
    std::vector<std::uint8_t> data(70'000);
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : data) {
        seed = seed * 1103515245u + 12345u;
        byte = std::uint8_t(seed >> 23);
    }
    // The lengths sit just below, on and just above 8192, and 16,391 is twice 8192 with seven
    // bytes left over.
    const std::size_t lengths[] = {0, 7, 8191, 8192, 8193, 16'384, 16'391, 40'000, 70'000};
    const std::uint32_t starts[] = {0xFFFFFFFFu, 0u, 0x12345678u};
    for (const std::size_t length : lengths) {
        for (const std::uint32_t start : starts) {
            std::uint32_t expected = start;
            for (std::size_t i = 0; i < length; ++i)
                expected = ape::UpdateCrc32(expected, std::span(data).subspan(i, 1));
            EXPECT_EQ(ape::UpdateCrc32(start, std::span(data).first(length)), expected)
                << length << " bytes from " << start;
            // For 16,384 bytes the cut is 5461, five past a multiple of eight, so the second call
            // starts off any eight-byte step.
            const std::size_t cut = length / 3;
            const std::uint32_t head = ape::UpdateCrc32(start, std::span(data).first(cut));
            EXPECT_EQ(ape::UpdateCrc32(head, std::span(data).subspan(cut, length - cut)), expected)
                << length << " bytes cut at " << cut;
        }
    }
}

struct Md5Case {
    std::string_view text;
    const char* digest;
};

TEST(Md5Test, MatchesReferenceDigestsWholeAndInPieces) {
    const std::string million(1000000, 'a');
    const Md5Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {million, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Md5Case& c : cases) {
        ape::Md5 whole;
        whole.Update(Bytes(c.text));
        EXPECT_EQ(Hex(whole.Finish()), c.digest) << c.text.size() << " bytes";
        ape::Md5 pieces;
        // An 80-byte text goes in as 37, 37 and 6 bytes, so the second piece crosses MD5's 64-byte
        // block. The empty text makes no Update call, and Finish must still give its digest.
        for (std::size_t at = 0; at < c.text.size(); at += 37) {
            pieces.Update(Bytes(c.text.substr(at, 37)));
        }
        EXPECT_EQ(Hex(pieces.Finish()), c.digest) << c.text.size() << " bytes in pieces";
    }
}

}  // namespace
