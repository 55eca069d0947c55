#include "conversion/h264_level.h"

#include <cstdint>
#include <iterator>

namespace conversion {

namespace {

struct TLevelLimits {
    int level;                          // times ten
    std::int64_t macroblocksPerSecond;  // MaxMBPS
    std::int64_t macroblocksPerFrame;   // MaxFS
    std::int64_t kilobits;              // MaxBR, in units of 1000 bit/s (Baseline, Main)
};

// Annex A, table A-1 (level 1b left out: no format asks for it).
constexpr TLevelLimits kLevels[] = {
    {10, 1485, 99, 64},
    {11, 3000, 396, 192},
    {12, 6000, 396, 384},
    {13, 11880, 396, 768},
    {20, 11880, 396, 2000},
    {21, 19800, 792, 4000},
    {22, 20250, 1620, 4000},
    {30, 40500, 1620, 10000},
    {31, 108000, 3600, 14000},
    {32, 216000, 5120, 20000},
    {40, 245760, 8192, 20000},
    {41, 245760, 8192, 50000},
    {42, 522240, 8704, 50000},
    {50, 589824, 22080, 135000},
    {51, 983040, 36864, 240000},
    {52, 2073600, 36864, 240000},
    {60, 4177920, 139264, 240000},
    {61, 8355840, 139264, 480000},
    {62, 16711680, 139264, 800000},
};

constexpr double kUnknownFrameRate = 30.0;

}  // namespace

int H264LevelFor(const TH264Stream& stream, int floorLevel) {
    const std::int64_t frame =
        static_cast<std::int64_t>((stream.width + 15) / 16) * ((stream.height + 15) / 16);
    const double rate = stream.frameRate > 0.0 ? stream.frameRate : kUnknownFrameRate;
    const double perSecond = static_cast<double>(frame) * rate;
    const std::int64_t factor = stream.highProfile ? 1250 : 1000;
    for (const TLevelLimits& limits : kLevels) {
        if (limits.level < floorLevel) continue;
        if (frame > limits.macroblocksPerFrame) continue;
        // A rate such as 29.97 is compared as it is; a whole-number product must fit exactly.
        if (perSecond > static_cast<double>(limits.macroblocksPerSecond) + 1e-6) continue;
        if (stream.bitrate > limits.kilobits * factor) continue;
        return limits.level;
    }
    return floorLevel > kLevels[std::size(kLevels) - 1].level
               ? floorLevel
               : kLevels[std::size(kLevels) - 1].level;
}

}  // namespace conversion
