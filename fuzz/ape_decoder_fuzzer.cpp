// Feeds arbitrary bytes to the Monkey's Audio decoder as a whole file. Open either refuses them
// with an error code or describes a structure that lies inside them; the MD5 check and every
// affordable frame then run to an answer without a crash, a leak or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ape_decode_budget.h"
#include "audio/ape/decoder.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    ape::Decoder decoder;
    if (decoder.Open(file) != ape::Error::kNone) return 0;

    const ape::FileInfo& info = decoder.Info();
    FUZZ_CHECK(info.FrameDataEnd() + info.terminatingBytes <= size);
    FUZZ_CHECK(info.seekTable.size() == info.totalFrames);
    FUZZ_CHECK(decoder.WavHeader().size() == info.wavHeaderBytes);
    // The data after the samples is the file's own bytes, after the frames.
    FUZZ_CHECK(info.terminatingAt >= info.FrameDataEnd());
    FUZZ_CHECK(info.terminatingAt + info.terminatingBytes <= size);
    std::vector<std::uint8_t> terminating(info.terminatingBytes);
    FUZZ_CHECK(decoder.ReadTerminatingData(0, terminating) == ape::Error::kNone);
    FUZZ_CHECK(std::equal(terminating.begin(), terminating.end(),
                          file.begin() + std::ptrdiff_t(info.terminatingAt)));
    const ape::Error md5 = decoder.CheckMd5();
    FUZZ_CHECK(md5 == ape::Error::kNone || md5 == ape::Error::kMd5Mismatch);

    ape_fuzz::DecodeWithinBudget(decoder);
    return 0;
}
