/*
 * Checks how a frame size, a format and the input's display ratio turn into a picture size, bars
 * and an announced ratio. A table drives one parameterised test: each case goes through
 * ComputeGeometry, and the geometry it returns goes on to PadValues. The remaining tests feed such
 * geometries to GeometryLogLines, run the computation on its own result, and check the reduction
 * of ratios. The cases share no changing state, so their order does not matter.
 */
#include "conversion/geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace conversion {
namespace {

// One row of the table. The picture size plus the padding gives back the frame size made even, as
// in 214 + 86 = 300, and a new row has to keep those sums.
struct TGeometryCase {
    const char* name;
    TORVVideoFormatType format;
    int width, height, inDarX, inDarY;
    // Expected.
    int darX, darY;
    // False for the formats that take the frame's own shape, for MJPEG, and where the resulting
    // ratio has a zero term.
    bool emitAspect;
    int bFrames;
    int outWidth, outHeight, padWidth, padHeight;
    // Frame width and height, then the left and top offsets of the picture. Empty where no bars
    // are drawn, even if a correction of 2 pixels was made.
    std::optional<TPad> pad;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TGeometryCase; without it a failing case would be printed as raw bytes.
void PrintTo(const TGeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTest : public testing::TestWithParam<TGeometryCase> {};

TEST_P(GeometryTest, ShapesThePicture) {
    const TGeometryCase& c = GetParam();
    const TGeometry g = ComputeGeometry(c.format, c.width, c.height, c.inDarX, c.inDarY);
    EXPECT_EQ(g.darX, c.darX);
    EXPECT_EQ(g.darY, c.darY);
    EXPECT_EQ(g.emitAspect, c.emitAspect);
    EXPECT_EQ(g.bFrames, c.bFrames);
    EXPECT_EQ(g.width, c.outWidth);
    EXPECT_EQ(g.height, c.outHeight);
    EXPECT_EQ(g.padWidth, c.padWidth);
    EXPECT_EQ(g.padHeight, c.padHeight);
    // The DvdLetterbox row leaves 576 - 436 = 140 lines for bars, and half of them, 70, is the top
    // offset. Half of 86 would be the odd 43, so the offset becomes 42 and 44 columns remain on
    // the right.
    const std::optional<TPad> pad = PadValues(g);
    // Once this has passed, both optionals are filled or both are empty, so testing pad alone is
    // enough to read c.pad below.
    ASSERT_EQ(pad.has_value(), c.pad.has_value());
    if (pad) {
        EXPECT_EQ(pad->width, c.pad->width);
        EXPECT_EQ(pad->height, c.pad->height);
        EXPECT_EQ(pad->x, c.pad->x);
        EXPECT_EQ(pad->y, c.pad->y);
    }
}

// The lambda at the end makes each name part of the test's name, so names have to be unique and
// free of spaces and punctuation. The sizes follow from the two ratios: in the Jamaica row a 16:9
// picture in a 4:3 frame keeps 352 x (4/3) / (16/9) = 264 lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryTest,
    testing::Values(
        // The worked examples.
        TGeometryCase{"Msmpeg4v2Pillarbox", ORV_VIDEO_FORMAT_MSMPEG4V2, 640, 360, 4, 3, 640, 360,
                      false, 0, 480, 360, 160, 0, TPad{640, 360, 80, 0}},
        TGeometryCase{"DvdLetterbox", ORV_VIDEO_FORMAT_DVD, 720, 576, 40, 17, 16, 9, true, 2, 720,
                      436, 0, 140, TPad{720, 576, 0, 70}},
        TGeometryCase{"H264SameShape", ORV_VIDEO_FORMAT_H264_MAIN, 640, 352, 16, 9, 16, 9, true, 0,
                      640, 352, 0, 0, std::nullopt},
        // Equal ratios written differently, and an odd width with equal ratios.
        TGeometryCase{"EqualRatiosDifferentTerms", ORV_VIDEO_FORMAT_MPEG4, 640, 360, 32, 18, 32, 18,
                      true, 0, 640, 360, 0, 0, std::nullopt},
        TGeometryCase{"OddWidthLosesOnePixel", ORV_VIDEO_FORMAT_MPEG4, 641, 360, 16, 9, 16, 9, true,
                      0, 640, 360, 0, 0, std::nullopt},
        // 4:3 input into a 16:9 frame whose width is not a multiple of 4: odd half offset.
        TGeometryCase{"OddHalfGoesRight", ORV_VIDEO_FORMAT_AVI_FOR_WII, 300, 160, 4, 3, 300, 160,
                      false, 0, 214, 160, 86, 0, TPad{300, 160, 42, 0}},
        // A correction of 2 pixels shrinks the picture without bars.
        TGeometryCase{"TwoPixelPadDropped", ORV_VIDEO_FORMAT_NINTENDO_DS, 100, 74, 4, 3, 100, 74,
                      false, 0, 98, 74, 2, 0, std::nullopt},
        TGeometryCase{"NintendoDsBars", ORV_VIDEO_FORMAT_NINTENDO_DS, 256, 192, 16, 9, 256, 192,
                      false, 0, 256, 144, 0, 48, TPad{256, 192, 0, 24}},
        // Format rules.
        TGeometryCase{"MjpegKeepsInputRatioSilently", ORV_VIDEO_FORMAT_MJPEG, 320, 240, 4, 3, 4, 3,
                      false, 0, 320, 240, 0, 0, std::nullopt},
        TGeometryCase{"JamaicaIsFourThirds", ORV_VIDEO_FORMAT_JAMAICA, 640, 352, 16, 9, 4, 3, true,
                      2, 640, 264, 0, 88, TPad{640, 352, 0, 44}},
        TGeometryCase{"Mpeg2NearFourThirds", ORV_VIDEO_FORMAT_MPEG2VIDEO, 720, 576, 5, 4, 4, 3,
                      true, 2, 676, 576, 44, 0, TPad{720, 576, 22, 0}},
        TGeometryCase{"Mpeg2NearSixteenNinths", ORV_VIDEO_FORMAT_MPEG2VIDEO, 720, 576, 16, 9, 16, 9,
                      true, 2, 720, 576, 0, 0, std::nullopt},
        // Ratios with a zero term: no correction, no bars, nothing announced.
        TGeometryCase{"NoInputVideo", ORV_VIDEO_FORMAT_MPEG4, 321, 240, 0, 0, 0, 0, false, 0, 320,
                      240, 0, 0, std::nullopt},
        TGeometryCase{"ZeroSecondTerm", ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 4, 0, 4, 0, false, 0,
                      320, 240, 0, 0, std::nullopt},
        TGeometryCase{"ZeroFirstTerm", ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 0, 3, 0, 3, false, 0,
                      320, 240, 0, 0, std::nullopt},
        TGeometryCase{"NoInputVideoDvdFallsBackToFourThirds", ORV_VIDEO_FORMAT_DVD, 720, 576, 0, 0,
                      4, 3, true, 2, 720, 576, 0, 0, std::nullopt},
        TGeometryCase{"ZeroFrameWithFrameShape", ORV_VIDEO_FORMAT_MSMPEG4V2, 0, 0, 4, 3, 0, 0,
                      false, 0, 0, 0, 0, 0, std::nullopt},
        // Formats without a video output still get a geometry.
        TGeometryCase{"NoVideoOutput", ORV_VIDEO_FORMAT_UNKNOWN, 353, 240, 16, 9, 16, 9, true, 0,
                      352, 240, 0, 0, std::nullopt}),
    [](const testing::TestParamInfo<TGeometryCase>& param) { return param.param.name; });

// The whole list is compared, so the order of the lines counts as well as their text.
TEST(GeometryLogTest, CorrectionIsLoggedInThreeLines) {
    const TGeometry g = ComputeGeometry(ORV_VIDEO_FORMAT_DVD, 720, 576, 40, 17);
    EXPECT_EQ(GeometryLogLines(g), (std::vector<std::wstring>{
                                       L"Input Display Aspect Ratio: 40:17",
                                       L"Output Display Aspect Ratio: 16:9",
                                       L"Corrected videoOutputWidth:720, videoOutputHeight: 436",
                                   }));
    // Here the frame's size serves as the output ratio and is logged unreduced, as 640:360 and not
    // 16:9.
    const TGeometry frameShape = ComputeGeometry(ORV_VIDEO_FORMAT_MSMPEG4V2, 640, 360, 4, 3);
    EXPECT_EQ(GeometryLogLines(frameShape)[1], L"Output Display Aspect Ratio: 640:360");
}

// Two ways to no correction: 32:18 describes the same shape as 640x360, and 0:0 gives nothing to
// compare with.
TEST(GeometryLogTest, NothingIsLoggedWithoutCorrection) {
    EXPECT_TRUE(
        GeometryLogLines(ComputeGeometry(ORV_VIDEO_FORMAT_MPEG4, 640, 360, 32, 18)).empty());
    EXPECT_TRUE(GeometryLogLines(ComputeGeometry(ORV_VIDEO_FORMAT_MPEG4, 640, 360, 0, 0)).empty());
}

TEST(GeometryLogTest, ShapesThatDifferByLessThanTwoPixelsAreStillLogged) {
    // The frame's shape is taken before the size is made even: 641:481 is not 4:3, yet the
    // bars it would need round down to nothing.
    const TGeometry g = ComputeGeometry(ORV_VIDEO_FORMAT_MSMPEG4V2, 641, 481, 4, 3);
    // This flag records that the shapes differ, not that bars result, so it is true with both
    // paddings at 0.
    EXPECT_TRUE(g.corrected);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    EXPECT_EQ(g.padWidth + g.padHeight, 0);
    EXPECT_EQ(GeometryLogLines(g).size(), 3u);
}

TEST(GeometryTest, SecondRunStartsFromTheCorrectedSize) {
    // The corrected size is stored back; a second Save computes from it and adds bars again.
    const TGeometry first = ComputeGeometry(ORV_VIDEO_FORMAT_MSMPEG4V2, 640, 360, 4, 3);
    const TGeometry second =
        ComputeGeometry(ORV_VIDEO_FORMAT_MSMPEG4V2, first.width, first.height, 4, 3);
    // 480x360 is already 4:3, so the second pass finds nothing to correct and the size stays put.
    EXPECT_EQ(second.width, 480);
    EXPECT_EQ(second.height, 360);
    EXPECT_FALSE(second.corrected);
}

// 1920:1080 divides by 120 to 16:9. Zero terms are accepted: 0:5 divides by 5 to 0:1, but 0:0 has
// a greatest common divisor of 0, so it must come back as it is, without a division by zero.
TEST(ReducedAspectTest, DividesByTheGreatestCommonDivisor) {
    struct TCase {
        int x, y, rx, ry;
    };
    // The type is spelled out for each element because the loop has to deduce one common type from
    // the braced list.
    for (const TCase& c : {TCase{1920, 1080, 16, 9}, TCase{16, 9, 16, 9}, TCase{640, 360, 16, 9},
                           TCase{0, 5, 0, 1}, TCase{0, 0, 0, 0}, TCase{40, 17, 40, 17}}) {
        const TRatio r = ReducedAspect(c.x, c.y);
        EXPECT_EQ(r.x, c.rx) << c.x << ":" << c.y;
        EXPECT_EQ(r.y, c.ry) << c.x << ":" << c.y;
    }
}

}  // namespace
}  // namespace conversion
