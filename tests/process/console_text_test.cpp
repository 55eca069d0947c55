#include "process/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(FindProgressTimeTest, ReadsTheLastTimeFieldFarEnoughFromTheEnd) {
    struct Case {
        std::string chunk;
        std::optional<std::int64_t> seconds;
    };
    const Case cases[] = {
        {"frame=  163 fps= 41 q=28.0 size=     512kB time=00:01:05.48 bitrate= 640.2kbits/s", 65},
        {"size=  1024kB time=00:02:03.99 bitrate= 128.0kbits/s speed=2.1x", 123},
        {"time=00:00:59.99 bitrate=N/A", 59},
        // Two progress lines in one chunk: the later one counts.
        {"time=00:00:04.00 bitrate=1.0\rframe=2 time=00:00:09.50 bitrate=1.0\r", 9},
        // "time=" fewer than 10 bytes before the end is not looked at, an earlier one is.
        {"size=1kB time=00:0", std::nullopt},
        {"time=00:00:07.00 bitrate=1 time=00:0", 7},
        // Exactly 10 bytes may hold one; 9 may not.
        {"time=1:2:3", 3723},
        {"time=1:2:", std::nullopt},
        {"", std::nullopt},
        {"TIME=00:00:05.00 bitrate=1", std::nullopt},
        // Fields that do not parse count 0; those before them still count.
        {"time=N/A bitrate=N/A speed=N/A", 0},
        {"time=01:xx:05.00 bitrate=1", 3600},
        {"time=00:02 bitrate=1.0k", 120},
        {"time= 1: 2: 3.9 bitrate=1", 3723},
        // "-00" is a zero hour; the seconds field stands alone.
        {"time=-00:00:01.50 bitrate=1", 1},
        {"time=00:00:-01.50 bitrate=1", -1},
        {"time=99999999999:00:00.00 bitrate=1", std::int64_t{2147483647} * 3600},
        {"time=00:00:1e99 bitrate=1 speed=1", 1000000000000000},
        {"time=00:00:nan bitrate=1 speed=1", 0},
        // The text ends at a zero byte, as the C pattern reads it.
        {"time=00:01\0:30 bitrate=1 speed=1"s, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(FindProgressTime(c.chunk), c.seconds);
    }
}

TEST(IsBlankTextTest, OnlySpacesAndControlBytesSevenToThirteen) {
    struct Case {
        std::string_view chunk;
        bool blank;
    };
    const Case cases[] = {
        {{}, true},
        {"", true},
        {"\r\n  \r\n", true},
        {"\a\b\t\n\v\f\r ", true},
        {"\x06", false},
        {"\x0e", false},
        {std::string_view("\0", 1), false},
        {"  x  ", false},
        {"\r\nError while decoding stream #0:0\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chunk));
        EXPECT_EQ(IsBlankText(c.chunk), c.blank);
    }
}

}  // namespace
