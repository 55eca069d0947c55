/*
 * Cuts a time interval out of an APE file: the times become a range of blocks, the frames that
 * cover the range are decoded one by one, and their samples go behind a WAV header. The header is
 * written first with its final size, so the range has to be settled before any decoding, and the
 * loop succeeds only when exactly that many blocks are written. The description of the result is
 * filled in only after the commit, so on failure the caller's copy is unchanged.
 */
#include "audio/ape_input/interval_wav.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/file_io.h"

namespace audio {

namespace {

// Shifts rather than copies memory, so the lowest byte comes first on any machine: 0x1234 in 2
// bytes gives 34 12. Higher bytes that do not fit are dropped.
void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t BlocksAt(double seconds, std::uint32_t sampleRate) {
    // Written as a negation so that NaN gives 0 too, along with zero and negative times.
    if (!(seconds > 0.0)) return 0;
    const double blocks = std::round(seconds * static_cast<double>(sampleRate));
    // Converting a double beyond the 64-bit range (about 1.845e19) is undefined behaviour, so huge
    // and infinite times are capped before the cast.
    return blocks >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max()
                            : static_cast<std::uint64_t>(blocks);
}

}  // namespace

TBlockRange IntervalBlocks(std::uint64_t totalBlocks, std::uint32_t sampleRate, double start,
                           double duration) {
    TBlockRange range;
    // A start past the end is pulled back to the end, so the subtraction below cannot wrap and the
    // range comes out empty.
    range.first = std::min(BlocksAt(start, sampleRate), totalBlocks);
    const std::uint64_t left = totalBlocks - range.first;
    // At 44100 Hz with 441000 blocks, a start of 9.5 s gives first 418950 and leaves 22050; a
    // duration of 2 s asks for 88200 and gets those 22050.
    range.count = duration > 0.0 ? std::min(BlocksAt(duration, sampleRate), left) : left;
    return range;
}

std::array<std::uint8_t, 44> PlainWavHeader(std::uint16_t channels, std::uint32_t sampleRate,
                                            std::uint16_t bitsPerSample, std::uint64_t dataBytes) {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    // 36 is the part of the header that the RIFF size counts (44 bytes less the first 8). Holding
    // it back here keeps data + 36 within 32 bits.
    const std::uint32_t data = static_cast<std::uint32_t>(std::min(dataBytes, kLargest - 36));
    const std::uint32_t blockAlign = channels * (bitsPerSample / 8u);
    std::array<std::uint8_t, 44> header{};
    std::uint8_t* at = header.data();
    std::copy_n("RIFF", 4, at);
    PutLe(at + 4, data + 36, 4);
    std::copy_n("WAVEfmt ", 8, at + 8);
    PutLe(at + 16, 16, 4);
    PutLe(at + 20, 1, 2);  // integer PCM
    PutLe(at + 22, channels, 2);
    PutLe(at + 24, sampleRate, 4);
    PutLe(at + 28, sampleRate * blockAlign, 4);
    PutLe(at + 32, blockAlign, 2);
    PutLe(at + 34, bitsPerSample, 2);
    std::copy_n("data", 4, at + 36);
    PutLe(at + 40, data, 4);
    return header;
}

ape::Error WriteIntervalWav(const char* apePath, const char* wavPath, double start, double duration,
                            const std::function<bool()>& stopping, TIntervalWav* written) {
    ape::Decoder decoder;
    if (const ape::Error error = decoder.Open(apePath); error != ape::Error::kNone) return error;
    const ape::FileInfo& info = decoder.Info();
    const TBlockRange range = IntervalBlocks(info.TotalBlocks(), info.sampleRate, start, duration);
    const std::uint32_t blockAlign = info.BlockAlign();
    // Both values are divisors in the loop below.
    if (blockAlign == 0 || info.blocksPerFrame == 0) return ape::Error::kUnsupportedFormat;

    // The caller's own temporary file: a name of the codec's own beside it would name no owner.
    ape::StagedFile wav(wavPath, ape::Placement::kInPlace);
    const auto header = PlainWavHeader(info.channels, info.sampleRate, info.bitsPerSample,
                                       range.count * blockAlign);
    if (const ape::Error error = wav.Write(header); error != ape::Error::kNone) return error;

    // Only the frames that hold the interval are decoded; each is cut to the part inside it.
    std::vector<std::uint8_t> pcm;
    // An empty range skips the loop and leaves a WAV file with a header and no samples.
    const std::uint64_t end = range.first + range.count;
    for (std::uint64_t block = range.first; block < end;) {
        // With 1000 blocks per frame and a range of 2500 to 4200, frame 2 gives its last 500
        // blocks, frame 3 all of its 1000, and frame 4 its first 200.
        const std::uint32_t frame = static_cast<std::uint32_t>(block / info.blocksPerFrame);
        const std::uint64_t frameStart = std::uint64_t(frame) * info.blocksPerFrame;
        pcm.clear();
        if (const ape::Error error = decoder.DecodeFrame(frame, pcm); error != ape::Error::kNone)
            return error;
        const std::uint64_t frameEnd = frameStart + pcm.size() / blockAlign;
        // The frame gave nothing at or after `block`. Going on would wrap the length below. A
        // frame that decodes short also ends here: its samples are written, the next pass decodes
        // it again, and no new block is found.
        if (frameEnd <= block) return ape::Error::kBadFrame;
        const std::uint64_t until = std::min(frameEnd, end);
        const std::span<const std::uint8_t> part(pcm.data() + (block - frameStart) * blockAlign,
                                                 (until - block) * blockAlign);
        if (const ape::Error error = wav.Write(part); error != ape::Error::kNone) return error;
        block = until;
        // Asked after the last frame as well, so a late stop still ends as cancelled and before
        // the commit.
        if (stopping && stopping()) return ape::Error::kCancelled;
    }
    if (const ape::Error error = wav.Commit(); error != ape::Error::kNone) return error;
    if (written)
        *written = {.bitsPerSample = info.bitsPerSample,
                    .channels = info.channels,
                    .sampleRate = info.sampleRate,
                    .blocks = range.count};
    return ape::Error::kNone;
}

}  // namespace audio
