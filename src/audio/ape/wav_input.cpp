#include "audio/ape/wav_input.h"

#include "audio/ape/byte_order.h"

namespace ape {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

bool Tag(const std::uint8_t* p, const char* tag) {
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

}  // namespace

Error ParseWav(std::span<const std::uint8_t> wav, WavInput& input) {
    input = WavInput{};
    if (wav.size() < 12 || !Tag(wav.data(), "RIFF") || !Tag(wav.data() + 8, "WAVE")) {
        return Error::kBadWav;
    }
    bool haveFormat = false;
    std::uint16_t blockAlign = 0;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        const std::uint8_t* chunk = wav.data() + at;
        const std::uint64_t size = Le32(chunk + 4);
        const std::size_t body = at + 8;
        if (Tag(chunk, "fmt ")) {
            if (size < 16 || body + size > wav.size()) return Error::kBadWav;
            const std::uint8_t* f = wav.data() + body;
            std::uint16_t format = Le16(f);
            input.channels = Le16(f + 2);
            input.sampleRate = Le32(f + 4);
            blockAlign = Le16(f + 12);
            input.bitsPerSample = Le16(f + 14);
            if (format == kFormatExtensible) {
                // The sub-format GUID begins with the plain format tag.
                if (size < 40) return Error::kBadWav;
                format = Le16(f + 24);
            }
            if (format != kFormatPcm) return Error::kBadWav;
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            if (!haveFormat) return Error::kBadWav;
            if (body + size > wav.size()) return Error::kBadWav;
            const bool supported = (input.channels == 1 || input.channels == 2) &&
                                   (input.bitsPerSample == 8 || input.bitsPerSample == 16 ||
                                    input.bitsPerSample == 24) &&
                                   blockAlign == input.channels * input.bitsPerSample / 8 &&
                                   input.sampleRate > 0;
            if (!supported || size % blockAlign != 0) return Error::kBadWav;
            input.header = wav.first(body);
            input.samples = wav.subspan(body, std::size_t(size));
            input.trailer = wav.subspan(body + std::size_t(size));
            return Error::kNone;
        }
        at = body + std::size_t(size) + (size & 1);
    }
    return Error::kBadWav;
}

}  // namespace ape
