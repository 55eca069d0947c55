/*
 * Builds the lists of integer codes that the catalogue and format rule sections walk. Each call
 * makes a new list, in ascending order and without repeats, from inclusive ranges and a few
 * isolated values. The order of the dump's lines follows the order here.
 */
#include "road_dump/codes.h"

#include <climits>

namespace road_dump {

namespace {

// Both ends are included, so -5 to 60 adds 66 codes. The last code must stay below INT_MAX, or the
// increment would overflow; the lists append INT_MAX separately.
void AddRange(std::vector<int>& codes, int first, int last) {
    for (int code = first; code <= last; ++code) codes.push_back(code);
}

}  // namespace

std::vector<int> VideoFormatCodes() {
    std::vector<int> codes{INT_MIN};
    AddRange(codes, -5, 60);
    codes.insert(codes.end(), {100, INT_MAX});
    return codes;
}

std::vector<int> AudioFormatCodes() {
    std::vector<int> codes{INT_MIN};
    AddRange(codes, -5, 30);
    codes.insert(codes.end(), {100, INT_MAX});
    return codes;
}

std::vector<int> CodecCodes() {
    std::vector<int> codes{INT_MIN, -1};
    AddRange(codes, 0, 165);        // video
    AddRange(codes, 65536, 65565);  // PCM
    AddRange(codes, 69632, 69665);  // ADPCM
    AddRange(codes, 73728, 73731);  // AMR
    AddRange(codes, 77824, 77827);  // RealAudio
    AddRange(codes, 81920, 81925);  // DPCM
    AddRange(codes, 86016, 86080);  // other audio
    AddRange(codes, 94208, 94230);  // subtitles and the component's own codes
    codes.insert(codes.end(), {0x20000, INT_MAX});
    return codes;
}

}  // namespace road_dump
