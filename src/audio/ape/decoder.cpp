#include "audio/ape/decoder.h"

#include <algorithm>

#include "audio/ape/checksums.h"
#include "audio/ape/entropy.h"
#include "audio/ape/file_io.h"
#include "audio/ape/frame_reader.h"
#include "audio/ape/nn_filter.h"
#include "audio/ape/predictor.h"

namespace ape {
namespace {

// Frame flags stored after the CRC when its top bit is set.
constexpr std::uint32_t kCrcHasFlags = 0x80000000u;
constexpr std::uint32_t kFlagLeftSilent = 1;
constexpr std::uint32_t kFlagRightSilent = 2;
constexpr std::uint32_t kFlagPseudoStereo = 4;

// One sample as a WAV file stores it.
template <int kBytes>
void PutSample(std::uint8_t* out, std::int32_t v) {
    const std::uint32_t u = std::uint32_t(v);
    if constexpr (kBytes == 1) {
        // Damaged frames decode to any 32-bit value: offset it without overflow.
        out[0] = std::uint8_t(u + 0x80u);
    } else {
        for (int b = 0; b < kBytes; ++b) out[b] = std::uint8_t(u >> (8 * b));
    }
}

// Range-decodes the residuals of one channel, or of two interleaved; false if the stream ends
// before the last of them. Stretches that cannot reach the end of the frame's bytes run without
// bound checks.
template <bool kStereo>
bool DecodeResiduals(const FrameReader& reader, std::size_t blocks, std::int32_t* first,
                     std::int32_t* second) {
    constexpr std::size_t kBlockBytes = ResidualDecoder::kMaxValueBytes * (kStereo ? 2 : 1);
    ResidualDecoder residuals(reader);
    ResidualModel firstModel, secondModel;
    std::size_t i = 0;
    while (i < blocks) {
        const std::size_t safe = residuals.Remaining() / kBlockBytes;
        if (safe == 0) break;
        const std::size_t end = blocks - i < safe ? blocks : i + safe;
        for (; i < end; ++i) {
            first[i] = residuals.Decode<false>(firstModel);
            if constexpr (kStereo) second[i] = residuals.Decode<false>(secondModel);
        }
    }
    for (; i < blocks && !residuals.Overrun(); ++i) {
        first[i] = residuals.Decode<true>(firstModel);
        if constexpr (kStereo) second[i] = residuals.Decode<true>(secondModel);
    }
    return !residuals.Overrun();
}

void RunFilters(const NNFilterSet& set, std::int32_t* samples, std::size_t blocks) {
    for (int s = 0; s < set.count; ++s) {
        NNFilter(set.stages[s].order, set.stages[s].shift).Decompress(samples, blocks);
    }
}

// What a frame's samples are: a mono file's channel, one channel standing for both of a stereo
// file (pseudo-stereo), or two channels whose first carries the difference and second the mid.
enum class Layout { kMono, kPseudoStereo, kStereo };

// Undoes the prediction and writes the samples, interleaved, to `out`.
template <typename Word, int kBytes, Layout kLayout>
void Reconstruct(const std::int32_t* first, const std::int32_t* second, std::size_t blocks,
                 std::uint8_t* out) {
    if constexpr (kLayout == Layout::kStereo) {
        StereoPredictor<Word> predictor;
        for (std::size_t i = 0; i < blocks; ++i, out += 2 * kBytes) {
            std::int32_t x = first[i];
            std::int32_t y = second[i];
            predictor.Decompress(x, y);
            const std::uint32_t left = std::uint32_t(y) - std::uint32_t(x / 2);
            PutSample<kBytes>(out, std::int32_t(left));
            PutSample<kBytes>(out + kBytes, std::int32_t(left + std::uint32_t(x)));
        }
    } else {
        constexpr std::size_t kOutBytes = kLayout == Layout::kMono ? kBytes : 2 * kBytes;
        MonoPredictor<Word> predictor;
        for (std::size_t i = 0; i < blocks; ++i, out += kOutBytes) {
            const std::int32_t v = predictor.Decompress(first[i]);
            PutSample<kBytes>(out, v);
            if constexpr (kLayout == Layout::kPseudoStereo) PutSample<kBytes>(out + kBytes, v);
        }
    }
}

// Decodes a frame's samples from the range-coded stream at `reader` into WAV bytes at `out`,
// through `first` and `second` (room for `blocks` each); false if the stream ends early.
template <typename Word, int kBytes, Layout kLayout>
bool DecodeSamples(const FrameReader& reader, int level, std::size_t blocks, std::int32_t* first,
                   std::int32_t* second, std::uint8_t* out) {
    constexpr bool kStereo = kLayout == Layout::kStereo;
    if (!DecodeResiduals<kStereo>(reader, blocks, first, second)) return false;
    const NNFilterSet filters = FiltersForLevel(level);
    RunFilters(filters, first, blocks);
    if constexpr (kStereo) RunFilters(filters, second, blocks);
    Reconstruct<Word, kBytes, kLayout>(first, second, blocks, out);
    return true;
}

template <typename Word, int kBytes>
bool DecodeSamplesAs(Layout layout, const FrameReader& reader, int level, std::size_t blocks,
                     std::int32_t* first, std::int32_t* second, std::uint8_t* out) {
    switch (layout) {
        case Layout::kMono:
            return DecodeSamples<Word, kBytes, Layout::kMono>(reader, level, blocks, first, second,
                                                              out);
        case Layout::kPseudoStereo:
            return DecodeSamples<Word, kBytes, Layout::kPseudoStereo>(reader, level, blocks, first,
                                                                      second, out);
        case Layout::kStereo:
            break;
    }
    return DecodeSamples<Word, kBytes, Layout::kStereo>(reader, level, blocks, first, second, out);
}

}  // namespace

Error Decoder::Open(std::span<const std::uint8_t> file) {
    file_ = file;
    return ParseFileInfo(file, info_);
}

std::span<const std::uint8_t> Decoder::WavHeader() const {
    return file_.subspan(info_.descriptorBytes + info_.headerBytes + info_.seekTableBytes,
                         info_.wavHeaderBytes);
}

std::span<const std::uint8_t> Decoder::TerminatingData() const {
    return file_.subspan(info_.FrameDataEnd(), info_.terminatingBytes);
}

Error Decoder::CheckMd5() const {
    return ComputeFileMd5(file_, info_) == info_.md5 ? Error::kNone : Error::kMd5Mismatch;
}

Error Decoder::DecodeFrame(std::uint32_t frame, std::vector<std::uint8_t>& pcm) {
    const std::size_t start = pcm.size();
    Error error = DecodeFrameAs(frame, Width::kNarrow, pcm);
    if (error == Error::kCrcMismatch && info_.bitsPerSample == 24) {
        // Some encoders predict 24-bit audio with 64-bit sums; the CRC tells which was used.
        pcm.resize(start);
        error = DecodeFrameAs(frame, Width::kWide, pcm);
    }
    if (error != Error::kNone) pcm.resize(start);
    return error;
}

Error Decoder::DecodeFrameAs(std::uint32_t frame, Width width, std::vector<std::uint8_t>& pcm) {
    if (frame >= info_.totalFrames) return Error::kBadFrame;
    const FrameRange range = FrameBytes(info_, frame);
    const std::uint64_t origin = info_.FirstFrameOffset();
    const std::uint64_t skip = (range.begin - origin) & 3;
    const std::uint64_t wordsBegin = range.begin - skip;
    const std::uint64_t wordsEnd = origin + ((range.end - origin + 3) & ~std::uint64_t(3));
    if (wordsEnd > file_.size()) return Error::kTruncated;
    FrameReader reader(file_.subspan(wordsBegin, wordsEnd - wordsBegin), std::size_t(skip));

    std::uint32_t storedCrc = reader.NextBigEndian32();
    std::uint32_t flags = 0;
    if (storedCrc & kCrcHasFlags) {
        storedCrc &= ~kCrcHasFlags;
        flags = reader.NextBigEndian32();
    }

    const std::size_t blocks = info_.FrameBlocks(frame);
    const bool stereoFile = info_.channels == 2;
    const bool mono = !stereoFile || (flags & kFlagPseudoStereo);
    const bool silent = mono ? (flags & (kFlagLeftSilent | kFlagRightSilent)) != 0
                             : (flags & (kFlagLeftSilent | kFlagRightSilent)) ==
                                   (kFlagLeftSilent | kFlagRightSilent);

    const std::size_t start = pcm.size();
    pcm.resize(start + blocks * info_.BlockAlign());
    std::uint8_t* const out = pcm.data() + start;
    if (silent) {
        if (info_.bitsPerSample == 8) std::fill(out, pcm.data() + pcm.size(), 0x80);
    } else {
        reader.Next();  // a byte the encoder leaves unused
        const Layout layout = !mono        ? Layout::kStereo
                              : stereoFile ? Layout::kPseudoStereo
                                           : Layout::kMono;
        const int level = info_.level;
        first_.resize(blocks);
        second_.resize(mono ? 0 : blocks);
        std::int32_t* const first = first_.data();
        std::int32_t* const second = second_.data();
        bool complete;
        switch (info_.bitsPerSample) {
            case 8:
                complete = DecodeSamplesAs<std::int32_t, 1>(layout, reader, level, blocks, first,
                                                            second, out);
                break;
            case 16:
                complete = DecodeSamplesAs<std::int32_t, 2>(layout, reader, level, blocks, first,
                                                            second, out);
                break;
            default:
                // Only 24-bit audio is ever predicted with 64-bit sums.
                complete = width == Width::kWide
                               ? DecodeSamplesAs<std::int64_t, 3>(layout, reader, level, blocks,
                                                                  first, second, out)
                               : DecodeSamplesAs<std::int32_t, 3>(layout, reader, level, blocks,
                                                                  first, second, out);
        }
        if (!complete) return Error::kBadFrame;
    }

    const std::uint32_t crc =
        UpdateCrc32(0xFFFFFFFFu, std::span<const std::uint8_t>(pcm).subspan(start));
    return FrameCrcValue(crc) == storedCrc ? Error::kNone : Error::kCrcMismatch;
}

Error Decoder::DecodeAll(std::vector<std::uint8_t>& pcm) {
    pcm.reserve(pcm.size() + info_.TotalBlocks() * info_.BlockAlign());
    for (std::uint32_t frame = 0; frame < info_.totalFrames; ++frame) {
        if (const Error error = DecodeFrame(frame, pcm); error != Error::kNone) return error;
    }
    return Error::kNone;
}

Error DecompressFile(const char* apePath, const char* wavPath) {
    std::vector<std::uint8_t> file;
    if (const Error error = ReadWholeFile(apePath, file); error != Error::kNone) return error;
    Decoder decoder;
    if (const Error error = decoder.Open(file); error != Error::kNone) return error;
    std::vector<std::uint8_t> pcm;
    if (const Error error = decoder.DecodeAll(pcm); error != Error::kNone) return error;
    const std::span<const std::uint8_t> pieces[] = {decoder.WavHeader(), pcm,
                                                    decoder.TerminatingData()};
    return WriteWholeFile(wavPath, pieces);
}

Error VerifyFile(const char* apePath) {
    std::vector<std::uint8_t> file;
    if (const Error error = ReadWholeFile(apePath, file); error != Error::kNone) return error;
    Decoder decoder;
    if (const Error error = decoder.Open(file); error != Error::kNone) return error;
    if (const Error error = decoder.CheckMd5(); error != Error::kNone) return error;
    std::vector<std::uint8_t> pcm;
    for (std::uint32_t frame = 0; frame < decoder.Info().totalFrames; ++frame) {
        pcm.clear();
        if (const Error error = decoder.DecodeFrame(frame, pcm); error != Error::kNone)
            return error;
    }
    return Error::kNone;
}

}  // namespace ape
