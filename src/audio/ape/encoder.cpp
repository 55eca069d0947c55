#include "audio/ape/encoder.h"

#include <algorithm>
#include <array>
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

bool LevelSupported(int level) { return level >= 1000 && level <= 5000 && level % 1000 == 0; }

// The frame layout of an input at a level.
struct FramePlan {
    std::uint32_t blockAlign = 0;
    std::uint32_t perFrame = 0;
    std::uint32_t totalFrames = 0;
    std::uint32_t finalBlocks = 0;

    std::size_t PcmBytes(std::uint32_t frame) const {
        const std::uint32_t blocks = frame + 1 == totalFrames ? finalBlocks : perFrame;
        return std::size_t(blocks) * blockAlign;
    }
};

Error PlanFrames(const WavLayout& layout, int level, FramePlan& plan) {
    if (!LevelSupported(level)) return Error::kUnsupportedFormat;
    plan.blockAlign = layout.channels * (layout.bitsPerSample / 8u);
    if (plan.blockAlign == 0 || layout.dataBytes % plan.blockAlign != 0) return Error::kBadWav;
    const std::uint64_t totalBlocks = layout.dataBytes / plan.blockAlign;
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

// Lays the frames' streams, one after another, into the frame data's little-endian 32-bit words,
// each read most significant byte first (see PackFrameStream).
class FrameDataPacker {
  public:
    // Appends to `words` the whole words that `stream` completes.
    void Pack(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& words) {
        const std::size_t start = words.size();
        words.resize(start + (filled_ + stream.size()) / 4 * 4);
        std::uint8_t* out = words.data() + start;
        for (const std::uint8_t byte : stream) {
            word_[3 - filled_] = byte;
            if (++filled_ == 4) {
                std::copy(word_.begin(), word_.end(), out);
                out += 4;
                filled_ = 0;
            }
        }
    }
    // The last word: the streams' remaining bytes padded with zeros, or a whole zero word when
    // they ended on a word boundary (PaddedFrameDataBytes).
    std::array<std::uint8_t, 4> Finish() const {
        std::array<std::uint8_t, 4> last = word_;
        std::fill(last.begin(), last.begin() + std::ptrdiff_t(4 - filled_), 0);
        return last;
    }

  private:
    std::array<std::uint8_t, 4> word_{};
    std::size_t filled_ = 0;
};

// What a frame needs between its read and its write.
struct FrameSlot {
    std::vector<std::uint8_t> pcm;
    FrameWriter stream;
};

// Copies `bytes` bytes from `from` to `to`, counting them in `md5`, a piece at a time.
Error CopyAcross(ByteSource& from, std::uint64_t bytes, ByteSink& to, Md5& md5) {
    constexpr std::size_t kPiece = 1 << 16;
    std::vector<std::uint8_t> piece;
    while (bytes > 0) {
        piece.resize(std::size_t(std::min<std::uint64_t>(bytes, kPiece)));
        if (const Error error = from.Read(piece); error != Error::kNone) return error;
        md5.Update(piece);
        if (const Error error = to.Write(piece); error != Error::kNone) return error;
        bytes -= piece.size();
    }
    return Error::kNone;
}

// The descriptor, header and seek table, which open the file; the MD5 goes in later.
std::vector<std::uint8_t> FileHead(const WavLayout& layout, int level, const FramePlan& plan,
                                   const std::vector<std::uint32_t>& seekTable,
                                   std::uint64_t frameBytes) {
    const std::uint32_t totalFrames = plan.totalFrames;
    std::vector<std::uint8_t> head(kDescriptorBytes + kHeaderBytes + 4 * std::size_t(totalFrames),
                                   0);
    std::uint8_t* d = head.data();
    d[0] = 'M';
    d[1] = 'A';
    d[2] = 'C';
    d[3] = ' ';
    PutLe16(d + 4, kFormatVersion);
    PutLe32(d + 8, kDescriptorBytes);
    PutLe32(d + 12, kHeaderBytes);
    PutLe32(d + 16, 4 * totalFrames);
    PutLe32(d + 20, std::uint32_t(layout.headerBytes));
    PutLe32(d + 24, std::uint32_t(frameBytes));
    PutLe32(d + 32, std::uint32_t(layout.trailerBytes));
    std::uint8_t* h = d + kDescriptorBytes;
    PutLe16(h, std::uint16_t(level));
    PutLe32(h + 4, plan.perFrame);
    PutLe32(h + 8, plan.finalBlocks);
    PutLe32(h + 12, totalFrames);
    PutLe16(h + 16, layout.bitsPerSample);
    PutLe16(h + 18, layout.channels);
    PutLe32(h + 20, layout.sampleRate);
    for (std::uint32_t frame = 0; frame < totalFrames; ++frame)
        PutLe32(h + kHeaderBytes + 4 * std::size_t(frame), seekTable[frame]);
    return head;
}

// Writes descriptor room, header room and seek table room, then the WAV header, each frame as
// it is made, the data that followed the samples, and at last descriptor, header and seek table
// over their room. The MD5 covers WAV header, frame data and trailer as they pass, then header
// and seek table.
Error EncodeStream(const WavLayout& layout, std::span<const std::uint8_t> wavHeader,
                   ByteSource& data, int level, ByteSink& out, const EncodeOptions& options) {
    FramePlan plan;
    if (const Error error = PlanFrames(layout, level, plan); error != Error::kNone) return error;
    const std::uint32_t totalFrames = plan.totalFrames;
    const std::uint64_t headBytes = kDescriptorBytes + kHeaderBytes + 4ull * totalFrames;
    const std::uint64_t firstFrame = headBytes + wavHeader.size();
    if (firstFrame > 0xFFFFFFFFu) return Error::kUnsupportedFormat;

    const std::vector<std::uint8_t> room(std::size_t(headBytes), 0);
    if (const Error error = out.Write(room); error != Error::kNone) return error;
    if (const Error error = out.Write(wavHeader); error != Error::kNone) return error;
    Md5 md5;
    md5.Update(wavHeader);

    const unsigned workers = FrameWorkers(options.threads, totalFrames);
    WavInput format;
    format.channels = layout.channels;
    format.bitsPerSample = layout.bitsPerSample;
    format.sampleRate = layout.sampleRate;
    std::vector<FrameEncoder> encoders(workers, FrameEncoder(format, level));
    std::vector<FrameSlot> slots(FrameSlots(workers));
    std::vector<std::uint32_t> seekTable(totalFrames);
    std::vector<std::uint8_t> words;
    FrameDataPacker packer;
    std::uint64_t position = 0;  // stream bytes written so far

    FrameStages stages;
    stages.read = [&](std::uint32_t frame, unsigned slot) {
        std::vector<std::uint8_t>& pcm = slots[slot].pcm;
        pcm.resize(plan.PcmBytes(frame));
        return data.Read(pcm);
    };
    stages.work = [&](std::uint32_t, unsigned slot, unsigned worker) {
        FrameSlot& s = slots[slot];
        s.stream.Clear();
        encoders[worker].Encode(s.pcm, s.stream);
        return Error::kNone;
    };
    stages.write = [&](std::uint32_t frame, unsigned slot) {
        // Frames follow each other without gaps, starting anywhere within a word.
        if (firstFrame + position > 0xFFFFFFFFu) return Error::kUnsupportedFormat;
        seekTable[frame] = std::uint32_t(firstFrame + position);
        const std::span<const std::uint8_t> stream = slots[slot].stream.Bytes();
        position += stream.size();
        words.clear();
        packer.Pack(stream, words);
        md5.Update(words);
        return out.Write(words);
    };
    FramesDone done;
    if (options.progress) {
        done = [&](std::uint32_t frames) { return options.progress(frames, totalFrames); };
    }
    if (const Error error = RunFramePipeline(totalFrames, workers, stages, done);
        error != Error::kNone)
        return error;
    slots.clear();

    const std::uint64_t frameBytes = PaddedFrameDataBytes(position);
    if (firstFrame + frameBytes > 0xFFFFFFFFu) return Error::kUnsupportedFormat;
    const std::array<std::uint8_t, 4> last = packer.Finish();
    md5.Update(last);
    if (const Error error = out.Write(last); error != Error::kNone) return error;
    if (const Error error = CopyAcross(data, layout.trailerBytes, out, md5); error != Error::kNone)
        return error;

    std::vector<std::uint8_t> head = FileHead(layout, level, plan, seekTable, frameBytes);
    md5.Update(std::span(head).subspan(kDescriptorBytes));
    const auto digest = md5.Finish();
    std::copy(digest.begin(), digest.end(), head.begin() + 36);
    return out.Overwrite(0, head);
}

}  // namespace

Error Encode(ByteSource& wav, int level, ByteSink& out, const EncodeOptions& options) {
    if (!LevelSupported(level)) return Error::kUnsupportedFormat;
    try {
        WavLayout layout;
        std::vector<std::uint8_t> header;
        if (const Error error = ReadWavHeader(wav, layout, header); error != Error::kNone)
            return error;
        return EncodeStream(layout, header, wav, level, out, options);
    } catch (const std::bad_alloc&) {
        return Error::kOutOfMemory;
    }
}

Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out,
             const EncodeOptions& options) {
    WavLayout layout;
    layout.channels = input.channels;
    layout.bitsPerSample = input.bitsPerSample;
    layout.sampleRate = input.sampleRate;
    layout.headerBytes = input.header.size();
    layout.dataBytes = input.samples.size();
    layout.trailerBytes = input.trailer.size();
    MemorySource data({input.samples, input.trailer});
    MemorySink sink(out);
    Error error;
    try {
        error = EncodeStream(layout, input.header, data, level, sink, options);
    } catch (const std::bad_alloc&) {
        error = Error::kOutOfMemory;
    }
    if (error != Error::kNone) out.clear();
    return error;
}

Error Encode(const WavInput& input, int level, std::vector<std::uint8_t>& out) {
    return Encode(input, level, out, EncodeOptions{});
}

Error CompressFile(const char* wavPath, const char* apePath, int level,
                   const EncodeOptions& options) {
    if (!LevelSupported(level)) return Error::kUnsupportedFormat;
    FileSource wav;
    if (const Error error = wav.Open(wavPath); error != Error::kNone) return error;
    StagedFile ape(apePath);
    if (const Error error = Encode(wav, level, ape, options); error != Error::kNone) return error;
    return ape.Commit();
}

}  // namespace ape
