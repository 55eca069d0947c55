/*
 * Primes the range decoder from a frame's first byte.
 */
#include "audio/ape/entropy.h"

namespace ape {

ResidualDecoder::ResidualDecoder(const FrameReader& reader) : reader_(reader) {
    buffer_ = reader_.Next();
    // The lowest bit waits in buffer_ for Normalize.
    low_ = buffer_ >> (8 - kExtraBits);
    range_ = 1u << kExtraBits;
}

}  // namespace ape
