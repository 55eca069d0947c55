// The H.264 level an output declares: the smallest level that admits its picture size, frame
// rate and bit rate (the level limits of the H.264 standard, Annex A), never below the level its
// format names.
#pragma once

namespace conversion {

struct TH264Stream {
    int width = 0;  // the coded frame, bars included
    int height = 0;
    double frameRate = 0.0;    // frames per second; 0: unknown, taken as 30
    int bitrate = 0;           // bits per second; 0: none asked for (not limited)
    bool highProfile = false;  // High allows 1.25 times the bit rate of Baseline and Main
};

// Levels are written times ten (3.1 is 31). `floorLevel` is the format's own level; the result is
// at least that. A stream beyond the largest level gets the largest.
int H264LevelFor(const TH264Stream& stream, int floorLevel);

}  // namespace conversion
