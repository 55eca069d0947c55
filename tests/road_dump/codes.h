// The codes the catalogue sections ask about: every value of the contract's enumerations and a
// few around and beyond them, so that a code that gains or loses an answer shows.
#pragma once

#include <vector>

namespace road_dump {

std::vector<int> VideoFormatCodes();
std::vector<int> AudioFormatCodes();
// Each block of TORVMediaCodecType with a few values past its end, and codes of no block.
std::vector<int> CodecCodes();

}  // namespace road_dump
