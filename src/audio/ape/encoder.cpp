#include "audio/ape/encoder.h"

#include <algorithm>

#include "audio/ape/byte_order.h"
#include "audio/ape/checksums.h"
#include "audio/ape/file_info.h"
#include "audio/ape/file_io.h"
#include "audio/ape/nn_filter.h"
#include "audio/ape/predictor.h"
#include "audio/ape/range_encoder.h"

namespace ape {
namespace {

constexpr std::uint32_t kCrcHasFlags = 0x80000000u;
constexpr std::uint32_t kFlagMonoSilent = 1;
constexpr std::uint32_t kFlagLeftSilent = 1;
constexpr std::uint32_t kFlagRightSilent = 2;
constexpr std::uint32_t kFlagPseudoStereo = 4;

std::int32_t SampleAt(const std::uint8_t* p, int bits) {
    switch (bits) {
        case 8:
            return std::int32_t(p[0]) - 0x80;
        case 16:
            return std::int16_t(Le16(p));
        default: {
            const std::uint32_t v =
                std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
            return std::int32_t(v ^ 0x800000u) - 0x800000;
        }
    }
}

bool AllZero(const std::vector<std::int32_t>& v) {
    return std::all_of(v.begin(), v.end(), [](std::int32_t x) { return x == 0; });
}

// Applies the level's filters in the reverse of the decoding order.
void RunFilters(int level, std::vector<std::int32_t>& samples) {
    const NNFilterSet set = FiltersForLevel(level);
    for (int s = set.count - 1; s >= 0; --s) {
        NNFilter filter(set.stages[s].order, set.stages[s].shift);
        for (std::int32_t& v : samples) v = filter.Compress(v);
    }
}

class FrameEncoder {
  public:
    FrameEncoder(const WavInput& input, int level) : input_(input), level_(level) {}

    void Encode(std::span<const std::uint8_t> pcm, FrameWriter& writer) {
        const int bits = input_.bitsPerSample;
        const std::size_t bytes = std::size_t(bits / 8);
        const std::size_t channels = input_.channels;
        const std::size_t blocks = pcm.size() / (bytes * channels);
        first_.resize(blocks);
        second_.resize(channels == 2 ? blocks : 0);
        for (std::size_t i = 0; i < blocks; ++i) {
            first_[i] = SampleAt(pcm.data() + i * bytes * channels, bits);
            if (channels == 2) second_[i] = SampleAt(pcm.data() + (i * 2 + 1) * bytes, bits);
        }

        std::uint32_t flags = 0;
        if (channels == 1) {
            if (AllZero(first_)) flags |= kFlagMonoSilent;
        } else {
            if (AllZero(second_)) flags |= kFlagLeftSilent;
            if (AllZero(first_)) flags |= kFlagRightSilent;
            if (first_ == second_) flags |= kFlagPseudoStereo;
        }
        const std::uint32_t crc = FrameCrcValue(UpdateCrc32(0xFFFFFFFFu, pcm));
        writer.PutBigEndian32(flags ? crc | kCrcHasFlags : crc);
        if (flags) writer.PutBigEndian32(flags);

        ResidualEncoder coder(writer);
        const bool mono = channels == 1 || (flags & kFlagPseudoStereo);
        const bool silent = mono ? (flags & (kFlagLeftSilent | kFlagRightSilent)) != 0
                                 : (flags & (kFlagLeftSilent | kFlagRightSilent)) ==
                                       (kFlagLeftSilent | kFlagRightSilent);
        if (!silent) {
            if (mono) {
                EncodeMono(coder);
            } else {
                EncodeStereo(coder);
            }
        }
        coder.Finish();
    }

  private:
    void EncodeMono(ResidualEncoder& coder) {
        MonoPredictor<std::int32_t> predictor;
        for (std::int32_t& v : first_) v = predictor.Compress(v);
        RunFilters(level_, first_);
        ResidualModel model;
        for (std::int32_t v : first_) coder.Encode(v, model);
    }

    void EncodeStereo(ResidualEncoder& coder) {
        // The first coded channel is the difference, the second the mid value.
        StereoPredictor<std::int32_t> predictor;
        for (std::size_t i = 0; i < first_.size(); ++i) {
            const std::int32_t difference = second_[i] - first_[i];
            const std::int32_t mid = first_[i] + difference / 2;
            first_[i] = difference;
            second_[i] = mid;
            predictor.Compress(first_[i], second_[i]);
        }
        RunFilters(level_, first_);
        RunFilters(level_, second_);
        ResidualModel firstModel, secondModel;
        for (std::size_t i = 0; i < first_.size(); ++i) {
            coder.Encode(first_[i], firstModel);
            coder.Encode(second_[i], secondModel);
        }
    }

    const WavInput& input_;
    int level_;
    std::vector<std::int32_t> first_;
    std::vector<std::int32_t> second_;
};

}  // namespace

std::uint32_t BlocksPerFrame(int level) {
    return level == 5000 ? 73728u * 16 : level == 4000 ? 73728u * 4 : 73728u;
}

Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out) {
    if (level < 1000 || level > 5000 || level % 1000 != 0) return Error::kUnsupportedFormat;
    const std::uint32_t blockAlign = input.channels * (input.bitsPerSample / 8u);
    if (blockAlign == 0 || input.samples.size() % blockAlign != 0) return Error::kBadWav;

    const std::uint64_t totalBlocks = input.samples.size() / blockAlign;
    const std::uint32_t perFrame = BlocksPerFrame(level);
    const std::uint64_t frames = (totalBlocks + perFrame - 1) / perFrame;
    if (frames > 0xFFFFFFFFu / 4) return Error::kUnsupportedFormat;
    const std::uint32_t totalFrames = std::uint32_t(frames);
    const std::uint32_t finalBlocks =
        totalFrames == 0 ? 0
                         : std::uint32_t(totalBlocks - std::uint64_t(totalFrames - 1) * perFrame);

    const std::uint64_t firstFrame =
        kDescriptorBytes + kHeaderBytes + 4ull * totalFrames + input.header.size();
    FrameWriter writer;
    FrameEncoder encoder(input, level);
    std::vector<std::uint32_t> seekTable(totalFrames);
    for (std::uint32_t frame = 0; frame < totalFrames; ++frame) {
        seekTable[frame] = std::uint32_t(firstFrame + writer.BytePosition());
        const std::uint32_t blocks = frame + 1 == totalFrames ? finalBlocks : perFrame;
        encoder.Encode(input.samples.subspan(std::size_t(frame) * perFrame * blockAlign,
                                             std::size_t(blocks) * blockAlign),
                       writer);
    }
    // The frame data always ends with at least one byte of padding, a whole zero word when the
    // last frame ends on a word boundary.
    writer.PadToNextWord();
    const std::uint64_t frameBytes = writer.Words().size() * 4ull;
    if (firstFrame + frameBytes > 0xFFFFFFFFu) return Error::kUnsupportedFormat;

    out.assign(std::size_t(firstFrame + frameBytes + input.trailer.size()), 0);
    std::uint8_t* d = out.data();
    d[0] = 'M';
    d[1] = 'A';
    d[2] = 'C';
    d[3] = ' ';
    PutLe16(d + 4, kFormatVersion);
    PutLe32(d + 8, kDescriptorBytes);
    PutLe32(d + 12, kHeaderBytes);
    PutLe32(d + 16, 4 * totalFrames);
    PutLe32(d + 20, std::uint32_t(input.header.size()));
    PutLe32(d + 24, std::uint32_t(frameBytes));
    PutLe32(d + 32, std::uint32_t(input.trailer.size()));
    std::uint8_t* h = d + kDescriptorBytes;
    PutLe16(h, std::uint16_t(level));
    PutLe32(h + 4, perFrame);
    PutLe32(h + 8, finalBlocks);
    PutLe32(h + 12, totalFrames);
    PutLe16(h + 16, input.bitsPerSample);
    PutLe16(h + 18, input.channels);
    PutLe32(h + 20, input.sampleRate);
    std::uint8_t* p = h + kHeaderBytes;
    for (std::uint32_t offset : seekTable) {
        PutLe32(p, offset);
        p += 4;
    }
    p = std::copy(input.header.begin(), input.header.end(), p);
    for (std::uint32_t word : writer.Words()) {
        PutLe32(p, word);
        p += 4;
    }
    std::copy(input.trailer.begin(), input.trailer.end(), p);

    FileInfo info;
    if (const Error error = ParseFileInfo(out, info); error != Error::kNone) return error;
    const auto md5 = ComputeFileMd5(out, info);
    std::copy(md5.begin(), md5.end(), d + 36);
    return Error::kNone;
}

Error CompressFile(const char* wavPath, const char* apePath, int level) {
    std::vector<std::uint8_t> wav;
    if (const Error error = ReadWholeFile(wavPath, wav); error != Error::kNone) return error;
    WavInput input;
    if (const Error error = ParseWav(wav, input); error != Error::kNone) return error;
    std::vector<std::uint8_t> ape;
    if (const Error error = Encode(input, level, ape); error != Error::kNone) return error;
    const std::span<const std::uint8_t> pieces[] = {ape};
    return WriteWholeFile(apePath, pieces);
}

}  // namespace ape
