/*
 * Fits an input's display shape into the requested frame. ComputeGeometry takes the output ratio
 * from the format's rule, makes the size even, then shrinks one side and records the difference as
 * bars. PadValues later turns that result into the full frame and the picture's offset. The size
 * functions at the end work separately, from the format's list of picture sizes.
 */
#include "conversion/geometry.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

#include "formats/output_formats.h"

namespace conversion {

namespace {

// 4:3 or 16:9, whichever is nearer to the input; a tie and an input without a ratio give 4:3.
TRatio NearestStandardRatio(int inDarX, int inDarY) {
    if (inDarY == 0) return {4, 3};
    const double r = static_cast<double>(inDarX) / inDarY;
    // An input of 3:2 (1.5) is 0.17 from 4:3 and 0.28 from 16:9, so it gets 4:3.
    if (std::abs(r - 1.3333333333333333) <= std::abs(r - 1.7777777777777777)) return {4, 3};
    return {16, 9};
}

// Bars of 6 pixels give half 3, lowered to 2: 2 pixels before the picture and 4 after it.
int HalfOffset(int pad) {
    const int half = pad / 2;
    return half % 2 == 0 ? half : half - 1;
}

}  // namespace

TGeometry ComputeGeometry(TORVVideoFormatType format, int width, int height, int inDarX,
                          int inDarY) {
    TGeometry g;
    g.inDarX = inDarX;
    g.inDarY = inDarY;
    g.darX = inDarX;
    g.darY = inDarY;
    g.emitAspect = true;
    const TGeometryRule rule = VideoFormatRow(format).geometry;
    switch (rule.aspect) {
        case EAspectRule::kInput:
            break;
        case EAspectRule::kInputUnannounced:
            g.emitAspect = false;
            break;
        case EAspectRule::kFrame:
            // The ratio uses the frame as requested, before its sides are made even.
            g.darX = width;
            g.darY = height;
            g.emitAspect = false;
            break;
        case EAspectRule::kFourByThree:
            g.darX = 4;
            g.darY = 3;
            break;
        case EAspectRule::kNearestStandard: {
            const TRatio standard = NearestStandardRatio(inDarX, inDarY);
            g.darX = standard.x;
            g.darY = standard.y;
            break;
        }
    }
    g.bFrames = rule.bFrames;
    if (g.darX == 0 || g.darY == 0) g.emitAspect = false;

    g.width = 2 * (width / 2);
    g.height = 2 * (height / 2);

    // Leaving only after the size was made even keeps that promise for inputs without a ratio, and
    // both divisions below need nonzero terms.
    if (inDarX == 0 || inDarY == 0 || g.darX == 0 || g.darY == 0) return g;
    const double inDar = static_cast<double>(inDarX) / inDarY;
    const double outDar = static_cast<double>(g.darX) / g.darY;
    // Equal shapes written differently, such as 4:3 and 8:6, divide to the same double, so the
    // exact comparison holds without reducing them.
    if (inDar == outDar) return g;

    g.corrected = true;
    const double q = inDar / outDar;
    if (q < 1.0) {
        const int picture = static_cast<int>(std::trunc(g.width * q));
        // A 4:3 input in a 16:9 frame of 1280x720 has q of 0.75: padWidth becomes 320 and width
        // 960. Clearing the lowest bit keeps both even, and absorbs a product that lands just
        // under 960 and is cut to 959.
        g.padWidth = (g.width - picture) & ~1;
        g.width -= g.padWidth;
    } else {
        const int picture = static_cast<int>(std::trunc(g.height / q));
        g.padHeight = (g.height - picture) & ~1;
        g.height -= g.padHeight;
    }
    return g;
}

std::vector<std::wstring> GeometryLogLines(const TGeometry& g) {
    if (!g.corrected) return {};
    return {
        L"Input Display Aspect Ratio: " + std::to_wstring(g.inDarX) + L":" +
            std::to_wstring(g.inDarY),
        L"Output Display Aspect Ratio: " + std::to_wstring(g.darX) + L":" + std::to_wstring(g.darY),
        L"Corrected videoOutputWidth:" + std::to_wstring(g.width) + L", videoOutputHeight: " +
            std::to_wstring(g.height),
    };
}

std::optional<TPad> PadValues(const TGeometry& g) {
    // ComputeGeometry fills at most one of the two pads, so the order of the tests does not
    // matter. With width 960 and padWidth 320 the frame is 1280 wide again and the picture sits at
    // x 160.
    if (g.padWidth > 2)
        return TPad{g.width + 2 * (g.padWidth / 2), g.height, HalfOffset(g.padWidth), 0};
    if (g.padHeight > 2)
        return TPad{g.width, g.height + 2 * (g.padHeight / 2), 0, HalfOffset(g.padHeight)};
    return std::nullopt;
}

TRatio ReducedAspect(int x, int y) {
    const int g = std::gcd(x, y);
    if (g == 0) return {x, y};
    return {x / g, y / g};
}

std::optional<TSize> NearestEncodableSize(TORVVideoFormatType format, int width, int height) {
    const std::span<const TPictureSize> sizes = VideoFormatRow(format).pictureSizes;
    if (sizes.empty()) return std::nullopt;
    // The first size that fits wins, so the result is the largest only while the row lists its
    // sizes from large to small; the fallback to the last entry relies on the same order.
    for (const TSize size : sizes)
        if (size.width <= width && size.height <= height) return size;
    return sizes.back();
}

bool OutputSizeEncodable(TORVVideoFormatType format, int width, int height) {
    const std::span<const TPictureSize> sizes = VideoFormatRow(format).pictureSizes;
    if (sizes.empty() || (width == 0 && height == 0)) return true;
    for (const TSize size : sizes)
        if (size.width == width && size.height == height) return true;
    return false;
}

}  // namespace conversion
