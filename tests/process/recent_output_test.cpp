// The store of a child's newest console text: order, the bound, whole chunks pushed out, counts.
#include "process/recent_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drains the store with reads of at most `size` bytes until one returns 0, so the store is empty
// afterwards.
std::string ReadAll(CRecentOutput& output, std::size_t size) {
    std::string text;
    std::vector<char> buffer(size);
    while (std::size_t n = output.Read(buffer.data(), size)) text.append(buffer.data(), n);
    return text;
}

TEST(RecentOutputTest, KeepsTheNewestWholeChunksInOrderAndCountsTheRest) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::size_t readFirst;  // bytes read before the last chunk arrives
        std::string kept;
        std::uint64_t dropped;
    };
    // Each row runs on a store of 8 bytes. In "a partly read chunk goes whole", reading 2 bytes
    // leaves "cd" and "efgh"; "ijk" would make 9 bytes, so the rest of the oldest chunk goes. The
    // count is 2, not 4, because bytes already read are not lost.
    const Case cases[] = {
        {"fits", {"abc", "def"}, 0, "abcdef", 0},
        {"exactly full", {"abcd", "efgh"}, 0, "abcdefgh", 0},
        {"oldest chunk out", {"abc", "def", "ghi"}, 0, "defghi", 3},
        {"several chunks out", {"a", "b", "c", "d", "efghijk"}, 0, "defghijk", 3},
        {"a read makes room", {"abc", "def", "ghi"}, 1, "bcdefghi", 0},
        {"a partly read chunk goes whole", {"abcd", "efgh", "ijk"}, 2, "efghijk", 2},
        {"a chunk beyond the bound keeps its end", {"ab", "0123456789"}, 0, "23456789", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecentOutput output(8);
        std::string readFirst;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            // The early read comes just before the last chunk, so the room it frees matters to
            // that append alone.
            if (i + 1 == c.chunks.size() && c.readFirst > 0) {
                readFirst.resize(c.readFirst);
                ASSERT_EQ(output.Read(readFirst.data(), c.readFirst), c.readFirst);
            }
            output.Append(c.chunks[i]);
        }
        EXPECT_EQ(output.Size(), c.kept.size());
        // Reads of 3 bytes do not line up with most chunks. The prefix on both sides only makes a
        // failure show the whole text.
        EXPECT_EQ(readFirst + ReadAll(output, 3), readFirst + c.kept);
        EXPECT_EQ(output.Dropped(), c.dropped);
        EXPECT_EQ(output.Size(), 0u);
    }
}

TEST(RecentOutputTest, ReadsCrossChunksInTheSizesAsked) {
    CRecentOutput output(1024);
    for (const char* chunk : {"ab", "cde", "f", "ghij"}) output.Append(chunk);
    char buffer[4] = {};
    std::vector<std::string> reads;
    while (std::size_t n = output.Read(buffer, 4)) reads.emplace_back(buffer, n);
    // Ten bytes in four chunks come back as 4, 4 and 2: a read is short only when the store runs
    // out.
    EXPECT_EQ(reads, (std::vector<std::string>{"abcd", "efgh", "ij"}));
    output.Append("kl");
    output.Clear();
    EXPECT_EQ(output.Read(buffer, 4), 0u);
    EXPECT_EQ(output.Dropped(), 0u) << "clearing is no loss";
    EXPECT_FALSE(output.WouldDrop(1024));
    EXPECT_TRUE(output.WouldDrop(1025));
}

}  // namespace
