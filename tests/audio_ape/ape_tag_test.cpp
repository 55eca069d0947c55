// The APE tag's layout: header, items, footer, as readers find it from the file's end.
#include "audio/ape/ape_tag.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/ape/byte_order.h"

namespace {

TEST(ApeTagTest, HeaderItemsAndFooter) {
    const std::vector<ape::TagItem> items = {
        {"Title", "Ünï"}, {"Artist", ""}, {"X", "too short a key"}, {"Track", "7"}};
    const std::vector<std::uint8_t> tag = ape::BuildApeTag(items);
    // Two items kept: 8 + "Title\0" + 5 bytes of UTF-8, 8 + "Track\0" + 1.
    const std::size_t itemBytes = (8 + 6 + 5) + (8 + 6 + 1);
    ASSERT_EQ(tag.size(), 32 + itemBytes + 32);
    const std::uint8_t* footer = tag.data() + tag.size() - 32;
    for (const std::uint8_t* block : {tag.data(), footer}) {
        EXPECT_EQ(std::string(block, block + 8), "APETAGEX");
        EXPECT_EQ(ape::Le32(block + 8), 2000u);
        EXPECT_EQ(ape::Le32(block + 12), itemBytes + 32);  // items and footer
        EXPECT_EQ(ape::Le32(block + 16), 2u);
    }
    EXPECT_EQ(ape::Le32(tag.data() + 20), 0xA0000000u);  // has a header, is the header
    EXPECT_EQ(ape::Le32(footer + 20), 0x80000000u);      // has a header, is the footer
    const std::uint8_t* item = tag.data() + 32;
    EXPECT_EQ(ape::Le32(item), 5u);
    EXPECT_EQ(ape::Le32(item + 4), 0u);
    EXPECT_EQ(std::string(item + 8, item + 8 + 6), std::string("Title\0", 6));
    EXPECT_EQ(std::string(item + 14, item + 19), "Ünï");
}

TEST(ApeTagTest, NothingToWriteIsNoTag) {
    EXPECT_TRUE(ape::BuildApeTag({}).empty());
    EXPECT_TRUE(ape::BuildApeTag({{"Title", ""}, {"TAG", "reserved"}}).empty());
}

}  // namespace
