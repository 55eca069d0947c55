// Picture geometry of a conversion: the display aspect ratio the output announces and the
// B-frames some formats ask for (each format's geometry rule, formats/output_formats.h), and,
// when the input's display shape differs from the output's, the smaller picture and the black bars
// (letterbox or pillarbox) that bring it back to the requested frame. The picture is never cropped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/output_formats.h"
#include "muravel/enums.h"

namespace conversion {

struct TGeometry {
    int darX = 0;  // display aspect ratio to announce, as given (not reduced)
    int darY = 0;
    bool emitAspect = false;
    int bFrames = 0;  // B-frames to request; 0 for none
    int width = 0;    // the picture size after the correction; the driver stores it back
    int height = 0;
    int padWidth = 0;        // total width of the left and right bars (even)
    int padHeight = 0;       // total height of the top and bottom bars (even)
    bool corrected = false;  // the shapes differed and the size was corrected
    int inDarX = 0;          // the input ratio the result was computed from, for the log
    int inDarY = 0;
};

// `width` x `height` is the requested frame (flag byte already removed, 0 already replaced by the
// input's size) and inDarX:inDarY the input's display aspect ratio.
//
// A ratio with a zero term (an input without video gives 0:0) has no shape to compare: such an
// input gets no correction and no bars, and an announced ratio with a zero term is not
// announced. The size is still made even.
TGeometry ComputeGeometry(TORVVideoFormatType format, int width, int height, int inDarX,
                          int inDarY);

// The lines the driver logs (tag "CVT", level 4) for a corrected geometry, in order; none when
// nothing was corrected.
std::vector<std::wstring> GeometryLogLines(const TGeometry& geometry);

// The "pad" filter's frame width, frame height and picture position.
struct TPad {
    int width;
    int height;
    int x;
    int y;
};

// The bars to add, when they are wider than 2 pixels (bars of 2 pixels are dropped and the
// frame stays 2 pixels smaller). The picture sits at an even offset; an odd pixel of the bars
// goes to the right or bottom bar.
std::optional<TPad> PadValues(const TGeometry& geometry);

// darX:darY divided by their greatest common divisor (gcd(0, b) = b); unchanged when that is 0.
struct TRatio {
    int x;
    int y;
};
TRatio ReducedAspect(int x, int y);

// Some encoders take a few picture sizes only (H.263 five), the pictureSizes column of their rows.
using TSize = ::TPictureSize;
// The largest of `format`'s sizes that fits in width x height, the smallest for a smaller picture;
// none for a format that takes any size.
std::optional<TSize> NearestEncodableSize(TORVVideoFormatType format, int width, int height);
// Whether `format` can encode the size a host asked for (flag byte removed): false only for a size
// outside the format's list; 0x0 (the input's, chosen by the road) is always encodable.
bool OutputSizeEncodable(TORVVideoFormatType format, int width, int height);

}  // namespace conversion
