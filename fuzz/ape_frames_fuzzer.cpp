// Feeds arbitrary frame data, in a container of a layout the input chooses, to the Monkey's Audio
// decoder: every level, sample size and channel count meets damaged range-coder streams, frames
// that start inside a word and final frames of any length.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ape_decode_budget.h"
#include "ape_frame_container.h"
#include "audio/ape/decoder.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size <= ape_fuzz::kLayoutBytes) return 0;
    const std::span<const std::uint8_t> input(data, size);
    const ape_fuzz::FrameLayout layout =
        ape_fuzz::ReadLayout(input.first<ape_fuzz::kLayoutBytes>());
    const auto file = ape_fuzz::BuildFile(layout, input.subspan(ape_fuzz::kLayoutBytes));

    ape::Decoder decoder;
    FUZZ_CHECK(decoder.Open(file) == ape::Error::kNone);
    ape_fuzz::DecodeWithinBudget(decoder);
    return 0;
}
