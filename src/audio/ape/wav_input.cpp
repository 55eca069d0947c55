/*
 * Walks the RIFF chunks of a WAV file until it reaches the samples, taking the PCM format on the
 * way. ScanWav does the walk on whatever bytes it is given and keeps its place in a WavScan, so it
 * can go on once more bytes are there. ReadWavHeader drives it from a stream, reading just as far
 * as each answer asks, while ParseWav runs it once over a whole file in memory and cuts that into
 * views.
 */
#include "audio/ape/wav_input.h"

#include <algorithm>
#include <cstring>

#include "audio/ape/byte_order.h"

namespace ape {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Callers return this directly, so the wanted length and kTruncated stay together; `needed` is not
// written on other results.
Error Need(std::uint64_t bytes, std::uint64_t& needed) {
    needed = bytes;
    return Error::kTruncated;
}

}  // namespace

Error ScanWav(std::span<const std::uint8_t> head, std::uint64_t fileBytes, WavScan& scan,
              std::uint64_t& needed) {
    if (fileBytes < 12) return Error::kBadWav;
    if (head.size() < 12) return Need(12, needed);
    if (!Tag(head.data(), "RIFF") || !Tag(head.data() + 8, "WAVE")) return Error::kBadWav;
    WavLayout& layout = scan.layout;
    for (;;) {
        // The position moves only past a finished chunk, so a resumed walk reads the current
        // chunk's header again.
        const std::uint64_t at = scan.at;
        if (at + 8 > fileBytes) return Error::kBadWav;
        if (at + 8 > head.size()) return Need(at + 8, needed);
        const std::uint8_t* chunk = head.data() + at;
        const std::uint64_t size = Le32(chunk + 4);
        const std::uint64_t body = at + 8;
        if (Tag(chunk, "fmt ")) {
            // Checked against the file's size before more is asked for, so a chunk that overruns
            // the file is refused rather than requested.
            if (size < 16 || body + size > fileBytes) return Error::kBadWav;
            if (body + size > head.size()) return Need(body + size, needed);
            const std::uint8_t* f = head.data() + body;
            std::uint16_t format = Le16(f);
            layout.channels = Le16(f + 2);
            layout.sampleRate = Le32(f + 4);
            scan.blockAlign = Le16(f + 12);
            layout.bitsPerSample = Le16(f + 14);
            if (format == kFormatExtensible) {
                // The sub-format GUID begins with the plain format tag.
                if (size < 40) return Error::kBadWav;
                format = Le16(f + 24);
            }
            if (format != kFormatPcm) return Error::kBadWav;
            scan.haveFormat = true;
        } else if (Tag(chunk, "data")) {
            if (!scan.haveFormat) return Error::kBadWav;
            if (body + size > fileBytes) return Error::kBadWav;
            // The block size must match the format: 16-bit stereo gives 2 * 16 / 8 = 4. This also
            // rules out a zero divisor in the remainder below.
            const bool supported = (layout.channels == 1 || layout.channels == 2) &&
                                   (layout.bitsPerSample == 8 || layout.bitsPerSample == 16 ||
                                    layout.bitsPerSample == 24) &&
                                   scan.blockAlign == layout.channels * layout.bitsPerSample / 8 &&
                                   layout.sampleRate > 0;
            if (!supported || size % scan.blockAlign != 0) return Error::kBadWav;
            layout.headerBytes = body;
            layout.dataBytes = size;
            // A pad byte after an odd-sized data chunk is counted here, as part of the trailer.
            layout.trailerBytes = fileBytes - body - size;
            return Error::kNone;
        }
        // Chunks start at even offsets: a size of 5 is followed by one pad byte. A size that leads
        // past the end fails the check at the loop's top.
        scan.at = body + size + (size & 1);
    }
}

// For a plain 44-byte header the buffer grows to 12, 20, 36 and then 44 bytes. Chunks skipped
// before the data stay in `header` too.
Error ReadWavHeader(ByteSource& source, WavLayout& layout, std::vector<std::uint8_t>& header) {
    header.clear();
    WavScan scan;
    const std::uint64_t fileBytes = source.Size();
    for (;;) {
        std::uint64_t needed = 0;
        const Error error = ScanWav(header, fileBytes, scan, needed);
        if (error == Error::kNone) break;
        // Each round must ask for more than is held, or the loop would not end.
        if (error != Error::kTruncated || needed <= header.size()) return Error::kBadWav;
        // The scan asks for what it needs and no more, so the source ends at the first sample.
        const std::size_t have = header.size();
        header.resize(std::size_t(needed));
        const std::span<std::uint8_t> more = std::span(header).subspan(have);
        if (const Error read = source.Read(more); read != Error::kNone) {
            return read == Error::kTruncated ? Error::kBadWav : read;
        }
    }
    layout = scan.layout;
    return Error::kNone;
}

// On failure `input` is left at its defaults. On success the three views adjoin and together cover
// all of `wav`.
Error ParseWav(std::span<const std::uint8_t> wav, WavInput& input) {
    input = WavInput{};
    WavScan scan;
    std::uint64_t needed = 0;
    // The whole file is at hand: the walk never asks for more.
    if (ScanWav(wav, wav.size(), scan, needed) != Error::kNone) return Error::kBadWav;
    const WavLayout& layout = scan.layout;
    input.channels = layout.channels;
    input.bitsPerSample = layout.bitsPerSample;
    input.sampleRate = layout.sampleRate;
    input.header = wav.first(std::size_t(layout.headerBytes));
    input.samples = wav.subspan(std::size_t(layout.headerBytes), std::size_t(layout.dataBytes));
    input.trailer = wav.subspan(std::size_t(layout.headerBytes + layout.dataBytes));
    return Error::kNone;
}

}  // namespace ape
