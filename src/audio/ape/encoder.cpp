#include "audio/ape/encoder.h"

#include <algorithm>
#include <new>
#include <span>

#include "audio/ape/byte_order.h"
#include "audio/ape/checksums.h"
#include "audio/ape/file_info.h"
#include "audio/ape/file_io.h"
#include "audio/ape/frame_jobs.h"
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
        filter.Compress(samples.data(), samples.size());
    }
}

// The same on both channels of a stereo frame, the two channels' filters side by side.
void RunFilters(int level, std::vector<std::int32_t>& first, std::vector<std::int32_t>& second) {
    const NNFilterSet set = FiltersForLevel(level);
    for (int s = set.count - 1; s >= 0; --s) {
        NNFilter a(set.stages[s].order, set.stages[s].shift);
        NNFilter b(set.stages[s].order, set.stages[s].shift);
        NNFilter::Compress(a, first.data(), b, second.data(), first.size());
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

        // The frame flags (silence, both channels equal) belong to the preparation of 16-bit
        // audio; other depths are always coded in full, as the reference writes them.
        const std::uint32_t flags = bits == 16 ? SixteenBitFlags(channels) : 0;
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
    std::uint32_t SixteenBitFlags(std::size_t channels) const {
        std::uint32_t flags = 0;
        if (channels == 1) {
            if (AllZero(first_)) flags |= kFlagMonoSilent;
        } else {
            if (AllZero(second_)) flags |= kFlagLeftSilent;
            if (AllZero(first_)) flags |= kFlagRightSilent;
            if (first_ == second_) flags |= kFlagPseudoStereo;
        }
        return flags;
    }

    void EncodeMono(ResidualEncoder& coder) {
        MonoPredictor<std::int32_t> predictor;
        for (std::int32_t& v : first_) v = predictor.Compress(v);
        RunFilters(level_, first_);
        ResidualModel model, unused;
        coder.Encode(first_.data(), nullptr, first_.size(), model, unused);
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
        RunFilters(level_, first_, second_);
        ResidualModel firstModel, secondModel;
        coder.Encode(first_.data(), second_.data(), first_.size(), firstModel, secondModel);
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

namespace {

// The frame layout of an input at a level.
struct FramePlan {
    std::uint32_t blockAlign = 0;
    std::uint32_t perFrame = 0;
    std::uint32_t totalFrames = 0;
    std::uint32_t finalBlocks = 0;

    std::span<const std::uint8_t> Pcm(const WavInput& input, std::uint32_t frame) const {
        const std::uint32_t blocks = frame + 1 == totalFrames ? finalBlocks : perFrame;
        return input.samples.subspan(std::size_t(frame) * perFrame * blockAlign,
                                     std::size_t(blocks) * blockAlign);
    }
};

Error PlanFrames(const WavInput& input, int level, FramePlan& plan) {
    if (level < 1000 || level > 5000 || level % 1000 != 0) return Error::kUnsupportedFormat;
    plan.blockAlign = input.channels * (input.bitsPerSample / 8u);
    if (plan.blockAlign == 0 || input.samples.size() % plan.blockAlign != 0) return Error::kBadWav;
    const std::uint64_t totalBlocks = input.samples.size() / plan.blockAlign;
    plan.perFrame = BlocksPerFrame(level);
    const std::uint64_t frames = (totalBlocks + plan.perFrame - 1) / plan.perFrame;
    if (frames > 0xFFFFFFFFu / 4) return Error::kUnsupportedFormat;
    plan.totalFrames = std::uint32_t(frames);
    plan.finalBlocks =
        plan.totalFrames == 0
            ? 0
            : std::uint32_t(totalBlocks - std::uint64_t(plan.totalFrames - 1) * plan.perFrame);
    return Error::kNone;
}

// Each frame's bit stream, made on as many threads as asked for.
Error EncodeFrames(const WavInput& input, int level, const FramePlan& plan,
                   const EncodeOptions& options, std::vector<std::vector<std::uint8_t>>& streams) {
    streams.assign(plan.totalFrames, {});
    const unsigned workers = FrameWorkers(options.threads, plan.totalFrames);
    std::vector<FrameEncoder> encoders(workers, FrameEncoder(input, level));
    const FrameJob job = [&](std::uint32_t frame, unsigned worker) {
        FrameWriter writer;
        encoders[worker].Encode(plan.Pcm(input, frame), writer);
        streams[frame] = writer.Take();
        return Error::kNone;
    };
    FramesDone done;
    if (options.progress) {
        done = [&](std::uint32_t frames) { return options.progress(frames, plan.totalFrames); };
    }
    return RunFrameJobs(plan.totalFrames, workers, job, done);
}

// Lays out descriptor, header, seek table, WAV header, frame data and trailer, then the MD5.
Error Assemble(const WavInput& input, int level, const FramePlan& plan,
               const std::vector<std::vector<std::uint8_t>>& streams,
               std::vector<std::uint8_t>& out) {
    const std::uint32_t totalFrames = plan.totalFrames;
    const std::uint64_t firstFrame =
        kDescriptorBytes + kHeaderBytes + 4ull * totalFrames + input.header.size();
    std::uint64_t streamBytes = 0;
    for (const auto& stream : streams) streamBytes += stream.size();
    const std::uint64_t frameBytes = PaddedFrameDataBytes(streamBytes);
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
    PutLe32(h + 4, plan.perFrame);
    PutLe32(h + 8, plan.finalBlocks);
    PutLe32(h + 12, totalFrames);
    PutLe16(h + 16, input.bitsPerSample);
    PutLe16(h + 18, input.channels);
    PutLe32(h + 20, input.sampleRate);

    // Frames follow each other without gaps, starting anywhere within a word.
    std::uint8_t* seekTable = h + kHeaderBytes;
    std::copy(input.header.begin(), input.header.end(), seekTable + 4 * std::size_t(totalFrames));
    const std::span<std::uint8_t> frameData(d + firstFrame, std::size_t(frameBytes));
    std::uint64_t position = 0;
    for (std::uint32_t frame = 0; frame < totalFrames; ++frame) {
        PutLe32(seekTable + 4 * std::size_t(frame), std::uint32_t(firstFrame + position));
        PackFrameStream(streams[frame], position, frameData);
        position += streams[frame].size();
    }
    std::copy(input.trailer.begin(), input.trailer.end(), d + firstFrame + frameBytes);

    FileInfo info;
    if (const Error error = ParseFileInfo(out, info); error != Error::kNone) return error;
    const auto md5 = ComputeFileMd5(out, info);
    std::copy(md5.begin(), md5.end(), d + 36);
    return Error::kNone;
}

}  // namespace

Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out,
             const EncodeOptions& options) {
    out.clear();
    FramePlan plan;
    if (const Error error = PlanFrames(input, level, plan); error != Error::kNone) return error;
    Error error = Error::kNone;
    try {
        std::vector<std::vector<std::uint8_t>> streams;
        error = EncodeFrames(input, level, plan, options, streams);
        if (error == Error::kNone) error = Assemble(input, level, plan, streams, out);
    } catch (const std::bad_alloc&) {
        error = Error::kOutOfMemory;
    }
    if (error != Error::kNone) out.clear();
    return error;
}

Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out) {
    return Encode(input, level, out, EncodeOptions{});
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
