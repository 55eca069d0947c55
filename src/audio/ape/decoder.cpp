#include "audio/ape/decoder.h"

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

void AppendSamples(const std::vector<std::int32_t>& first, const std::vector<std::int32_t>* second,
                   std::size_t blocks, int bits, std::vector<std::uint8_t>& pcm) {
    const std::size_t channels = second ? 2 : 1;
    const std::size_t bytes = std::size_t(bits / 8);
    const std::size_t start = pcm.size();
    pcm.resize(start + blocks * channels * bytes);
    std::uint8_t* out = pcm.data() + start;
    for (std::size_t i = 0; i < blocks; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::int32_t v = c == 0 ? first[i] : (*second)[i];
            if (bits == 8) {
                // Damaged frames decode to any 32-bit value: offset it without overflow.
                *out++ = std::uint8_t(std::uint32_t(v) + 0x80u);
            } else {
                for (std::size_t b = 0; b < bytes; ++b)
                    *out++ = std::uint8_t(std::uint32_t(v) >> (8 * b));
            }
        }
    }
}

void RunFilters(int level, std::vector<std::int32_t>& samples, std::size_t blocks) {
    const NNFilterSet set = FiltersForLevel(level);
    for (int s = 0; s < set.count; ++s) {
        NNFilter filter(set.stages[s].order, set.stages[s].shift);
        for (std::size_t i = 0; i < blocks; ++i) samples[i] = filter.Decompress(samples[i]);
    }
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

template <typename Word>
void Decoder::Reconstruct(bool stereo) {
    if (stereo) {
        StereoPredictor<Word> predictor;
        for (std::size_t i = 0; i < first_.size(); ++i) {
            predictor.Decompress(first_[i], second_[i]);
            // The first channel carries the difference, the second the mid value.
            const std::uint32_t left = std::uint32_t(second_[i]) - std::uint32_t(first_[i] / 2);
            second_[i] = std::int32_t(left + std::uint32_t(first_[i]));
            first_[i] = std::int32_t(left);
        }
    } else {
        MonoPredictor<Word> predictor;
        for (std::int32_t& v : first_) v = predictor.Decompress(v);
    }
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
    const bool mono = info_.channels == 1 || (flags & kFlagPseudoStereo);
    const bool silent = mono ? (flags & (kFlagLeftSilent | kFlagRightSilent)) != 0
                             : (flags & (kFlagLeftSilent | kFlagRightSilent)) ==
                                   (kFlagLeftSilent | kFlagRightSilent);
    first_.assign(blocks, 0);
    second_.assign(mono ? 0 : blocks, 0);

    if (!silent) {
        reader.Next();  // a byte the encoder leaves unused
        ResidualDecoder residuals(reader);
        ResidualModel firstModel, secondModel;
        for (std::size_t i = 0; i < blocks; ++i) {
            first_[i] = residuals.Decode(firstModel);
            if (!mono) second_[i] = residuals.Decode(secondModel);
        }
        if (reader.Overrun()) return Error::kBadFrame;
        RunFilters(info_.level, first_, blocks);
        if (!mono) RunFilters(info_.level, second_, blocks);
        if (width == Width::kWide) {
            Reconstruct<std::int64_t>(!mono);
        } else {
            Reconstruct<std::int32_t>(!mono);
        }
    }
    if (mono && info_.channels == 2) second_ = first_;

    const std::size_t start = pcm.size();
    AppendSamples(first_, info_.channels == 2 ? &second_ : nullptr, blocks, info_.bitsPerSample,
                  pcm);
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
