// Decoding an opened Monkey's Audio file frame by frame inside a fuzz target, checking what each
// frame leaves in the output. A few hundred bytes can legitimately announce hours of audio, so
// frames are decoded only while their announced work fits a budget per input.
#pragma once

#include "audio/ape/decoder.h"

namespace ape_fuzz {

// Decodes every affordable frame, going on after damaged ones. Aborts when the decoder breaks
// one of its promises: a failed frame adds nothing, a decoded one adds exactly its blocks, a frame
// decodes the same way twice, and frames outside the file are refused.
void DecodeWithinBudget(ape::Decoder& decoder);

}  // namespace ape_fuzz
