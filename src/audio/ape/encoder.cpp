#include "audio/ape/encoder.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "audio/ape/byte_order.h"
#include "audio/ape/checksums.h"
#include "audio/ape/file_info.h"
#include "audio/ape/file_io.h"
#include "audio/ape/frame_data_words.h"
#include "audio/ape/frame_jobs.h"
#include "audio/ape/md5_thread.h"
#include "audio/ape/nn_filter.h"
#include "audio/ape/piece_handoff.h"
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

template <int kBits>
void Channel(const std::uint8_t* pcm, std::size_t blockAlign, std::size_t blocks,
             std::int32_t* out) {
    for (std::size_t i = 0; i < blocks; ++i) out[i] = SampleAt(pcm + i * blockAlign, kBits);
}

// The samples of the channel starting at `pcm`, one each `blockAlign` bytes.
void Channel(const std::uint8_t* pcm, int bits, std::size_t blockAlign, std::size_t blocks,
             std::int32_t* out) {
    if (bits == 8) return Channel<8>(pcm, blockAlign, blocks, out);
    if (bits == 16) return Channel<16>(pcm, blockAlign, blocks, out);
    Channel<24>(pcm, blockAlign, blocks, out);
}

// Blocks of a frame worked through at a time: each stage's values stay in the nearer caches, and
// no copy of a whole frame is made besides its PCM, if that is held at all.
constexpr std::size_t kPieceBlocks = 4096;

// A frame's PCM, a piece at a time: held in memory, or read where it lies in the source into a
// piece's room.
class FramePcm {
  public:
    explicit FramePcm(std::span<const std::uint8_t> held) : held_(held), bytes_(held.size()) {}
    FramePcm(ByteSource& source, std::uint64_t offset, std::size_t bytes,
             std::vector<std::uint8_t>& room)
        : source_(&source), offset_(offset), bytes_(bytes), room_(&room) {}

    std::size_t Bytes() const { return bytes_; }

    // The `bytes` bytes from `at` on, valid until the next call.
    Error View(std::size_t at, std::size_t bytes, std::span<const std::uint8_t>& view) {
        if (source_ == nullptr) {
            view = held_.subspan(at, bytes);
            return Error::kNone;
        }
        room_->resize(bytes);
        view = *room_;
        return source_->ReadAt(offset_ + at, *room_);
    }

  private:
    std::span<const std::uint8_t> held_;
    ByteSource* source_ = nullptr;
    std::uint64_t offset_ = 0;
    std::size_t bytes_ = 0;
    std::vector<std::uint8_t>* room_ = nullptr;
};

// The level's filters for one channel, applied in the reverse of the decoding order.
class FilterChain {
  public:
    explicit FilterChain(int level) {
        const NNFilterSet set = FiltersForLevel(level);
        for (int s = set.count - 1; s >= 0; --s)
            filters_.emplace_back(set.stages[s].order, set.stages[s].shift);
    }
    void Reset() {
        for (NNFilter& filter : filters_) filter.Reset();
    }
    void Compress(std::int32_t* values, std::size_t count) {
        for (NNFilter& filter : filters_) filter.Compress(values, count);
    }
    // The same on both channels of a stereo frame, the two channels' filters side by side.
    static void Compress(FilterChain& first, std::int32_t* firstValues, FilterChain& second,
                         std::int32_t* secondValues, std::size_t count) {
        for (std::size_t s = 0; s < first.filters_.size(); ++s)
            NNFilter::Compress(first.filters_[s], firstValues, second.filters_[s], secondValues,
                               count);
    }

  private:
    std::vector<NNFilter> filters_;
};

// Encodes frames one after another, each a piece at a time; one per worker.
class FrameEncoder {
  public:
    // With `pairedThreads`, each stereo frame is worked on by two threads, this one and a helper
    // of the frame's own.
    FrameEncoder(const WavLayout& format, int level, bool pairedThreads)
        : bits_(format.bitsPerSample),
          channels_(format.channels),
          blockAlign_(std::size_t(format.channels) * (format.bitsPerSample / 8u)),
          paired_(pairedThreads),
          firstFilters_(level),
          secondFilters_(level),
          first_(2 * kPieceBlocks),
          second_(2 * kPieceBlocks) {}

    Error Encode(FramePcm& pcm, FrameWriter& writer) {
        // The frame flags (silence, both channels equal) belong to the preparation of 16-bit
        // audio; other depths are always coded in full, as the reference writes them.
        std::uint32_t flags = 0;
        if (bits_ == 16) {
            if (const Error error = SixteenBitFlags(pcm, flags); error != Error::kNone)
                return error;
        }
        // The CRC covers the whole frame: its place is kept and filled in at the end.
        const std::size_t crcAt = writer.Bytes().size();
        writer.PutBigEndian32(0);
        if (flags) writer.PutBigEndian32(flags);

        ResidualEncoder coder(writer);
        const bool mono = channels_ == 1 || (flags & kFlagPseudoStereo);
        const bool silent = mono ? (flags & (kFlagLeftSilent | kFlagRightSilent)) != 0
                                 : (flags & (kFlagLeftSilent | kFlagRightSilent)) ==
                                       (kFlagLeftSilent | kFlagRightSilent);
        mono_ = MonoPredictor<std::int32_t>();
        stereo_ = StereoPredictor<std::int32_t>();
        firstFilters_.Reset();
        secondFilters_.Reset();
        firstModel_ = ResidualModel();
        secondModel_ = ResidualModel();

        std::uint32_t crc = 0xFFFFFFFFu;
        if (paired_ && !mono && !silent) {
            if (const std::optional<Error> error = EncodeStereoPaired(pcm, coder, crc)) {
                if (*error != Error::kNone) return *error;
                return Finish(coder, writer, crcAt, crc, flags);
            }
        }
        const std::size_t pieceBytes = kPieceBlocks * blockAlign_;
        for (std::size_t at = 0; at < pcm.Bytes(); at += pieceBytes) {
            std::span<const std::uint8_t> piece;
            if (const Error error = pcm.View(at, std::min(pieceBytes, pcm.Bytes() - at), piece);
                error != Error::kNone)
                return error;
            crc = UpdateCrc32(crc, piece);
            if (silent) continue;
            if (mono) {
                EncodeMono(piece, coder);
            } else {
                EncodeStereo(piece, coder);
            }
        }
        return Finish(coder, writer, crcAt, crc, flags);
    }

  private:
    static Error Finish(ResidualEncoder& coder, FrameWriter& writer, std::size_t crcAt,
                        std::uint32_t crc, std::uint32_t flags) {
        coder.Finish();
        const std::uint32_t value = FrameCrcValue(crc);
        writer.PatchBigEndian32(crcAt, flags ? value | kCrcHasFlags : value);
        return Error::kNone;
    }

    // Looks at the frame only as far as it takes to rule every flag out, which is at once for
    // most sound.
    Error SixteenBitFlags(FramePcm& pcm, std::uint32_t& flags) {
        bool leftSound = false, rightSound = false, differ = false;
        const std::size_t pieceBytes = kPieceBlocks * blockAlign_;
        for (std::size_t at = 0; at < pcm.Bytes(); at += pieceBytes) {
            std::span<const std::uint8_t> piece;
            if (const Error error = pcm.View(at, std::min(pieceBytes, pcm.Bytes() - at), piece);
                error != Error::kNone)
                return error;
            if (channels_ == 1) {
                leftSound = std::any_of(piece.begin(), piece.end(),
                                        [](std::uint8_t byte) { return byte != 0; });
                if (leftSound) break;
                continue;
            }
            std::uint16_t left = 0, right = 0, difference = 0;
            for (std::size_t i = 0; i + 4 <= piece.size(); i += 4) {
                const std::uint16_t l = Le16(piece.data() + i);
                const std::uint16_t r = Le16(piece.data() + i + 2);
                left |= l;
                right |= r;
                difference |= std::uint16_t(l ^ r);
            }
            leftSound = leftSound || left != 0;
            rightSound = rightSound || right != 0;
            differ = differ || difference != 0;
            if (leftSound && rightSound && differ) break;
        }
        flags = 0;
        if (channels_ == 1) {
            if (!leftSound) flags |= kFlagMonoSilent;
        } else {
            if (!rightSound) flags |= kFlagLeftSilent;
            if (!leftSound) flags |= kFlagRightSilent;
            if (!differ) flags |= kFlagPseudoStereo;
        }
        return Error::kNone;
    }

    void EncodeMono(std::span<const std::uint8_t> piece, ResidualEncoder& coder) {
        const std::size_t blocks = piece.size() / blockAlign_;
        std::int32_t* values = first_.data();
        Channel(piece.data(), bits_, blockAlign_, blocks, values);
        // A local copy: stores through `values` cannot reach it, so it stays in registers.
        MonoPredictor<std::int32_t> predictor = mono_;
        for (std::size_t i = 0; i < blocks; ++i) values[i] = predictor.Compress(values[i]);
        mono_ = predictor;
        firstFilters_.Compress(values, blocks);
        coder.Encode(values, nullptr, blocks, firstModel_, secondModel_);
    }

    void EncodeStereo(std::span<const std::uint8_t> piece, ResidualEncoder& coder) {
        const std::size_t blocks = PredictStereo(piece, 0);
        std::int32_t* first = first_.data();
        std::int32_t* second = second_.data();
        FilterChain::Compress(firstFilters_, first, secondFilters_, second, blocks);
        coder.Encode(first, second, blocks, firstModel_, secondModel_);
    }

    // The stereo frame on two threads, a piece after another: this one reads each piece, predicts
    // both channels and filters the first; the helper filters the second and codes the piece.
    // Each has a piece of its own to work on meanwhile, in two sets of piece buffers. Nothing when
    // no helper could be started, before anything was done.
    std::optional<Error> EncodeStereoPaired(FramePcm& pcm, ResidualEncoder& coder,
                                            std::uint32_t& crc) {
        const std::size_t pieceBytes = kPieceBlocks * blockAlign_;
        const std::size_t pieces = (pcm.Bytes() + pieceBytes - 1) / pieceBytes;
        std::array<std::size_t, 2> blocks{};  // of the piece in each set
        PieceHandoff handoff;
        std::exception_ptr helperFailure;
        const auto codeSecond = [&] {
            try {
                for (std::size_t k = 0; k < pieces; ++k) {
                    const std::size_t set = k % 2;
                    std::int32_t* first = first_.data() + set * kPieceBlocks;
                    std::int32_t* second = second_.data() + set * kPieceBlocks;
                    if (!handoff.Await(PieceHandoff::kPrepared, k + 1)) return;
                    secondFilters_.Compress(second, blocks[set]);
                    if (!handoff.Await(PieceHandoff::kFirstFiltered, k + 1)) return;
                    coder.Encode(first, second, blocks[set], firstModel_, secondModel_);
                    handoff.Pass(PieceHandoff::kCoded, k + 1);
                }
            } catch (...) {  // the stream's room could not grow
                helperFailure = std::current_exception();
                handoff.GiveUp();
            }
        };
        Error error = Error::kNone;
        {
            std::thread helper;
            try {
                helper = std::thread(codeSecond);
            } catch (const std::system_error&) {
                return std::nullopt;
            }
            // However this ends, the helper is stopped and waited for before the buffers go.
            const struct Joined {
                PieceHandoff& handoff;
                std::thread& thread;
                ~Joined() {
                    handoff.GiveUp();
                    thread.join();
                }
            } joined{handoff, helper};

            for (std::size_t k = 0, at = 0; k < pieces; ++k, at += pieceBytes) {
                const std::size_t set = k % 2;
                // The set's earlier piece must be coded before it is overwritten.
                if (k >= 2 && !handoff.Await(PieceHandoff::kCoded, k - 1)) break;
                std::span<const std::uint8_t> piece;
                error = pcm.View(at, std::min(pieceBytes, pcm.Bytes() - at), piece);
                if (error != Error::kNone) break;
                crc = UpdateCrc32(crc, piece);
                blocks[set] = PredictStereo(piece, set);
                handoff.Pass(PieceHandoff::kPrepared, k + 1);
                firstFilters_.Compress(first_.data() + set * kPieceBlocks, blocks[set]);
                handoff.Pass(PieceHandoff::kFirstFiltered, k + 1);
            }
            if (error == Error::kNone) handoff.Await(PieceHandoff::kCoded, pieces);
        }
        if (helperFailure) std::rethrow_exception(helperFailure);
        return error;
    }

    // Reads a stereo piece into buffer set `set` and runs both channels through the predictor;
    // returns its blocks.
    std::size_t PredictStereo(std::span<const std::uint8_t> piece, std::size_t set) {
        const std::size_t blocks = piece.size() / blockAlign_;
        std::int32_t* first = first_.data() + set * kPieceBlocks;
        std::int32_t* second = second_.data() + set * kPieceBlocks;
        Channel(piece.data(), bits_, blockAlign_, blocks, first);
        Channel(piece.data() + blockAlign_ / 2, bits_, blockAlign_, blocks, second);
        // The first coded channel is the difference, the second the mid value. The predictor is
        // a local copy for the same reason as in EncodeMono.
        StereoPredictor<std::int32_t> predictor = stereo_;
        for (std::size_t i = 0; i < blocks; ++i) {
            std::int32_t difference = second[i] - first[i];
            std::int32_t mid = first[i] + difference / 2;
            predictor.Compress(difference, mid);
            first[i] = difference;
            second[i] = mid;
        }
        stereo_ = predictor;
        return blocks;
    }

    int bits_;
    std::size_t channels_;
    std::size_t blockAlign_;
    bool paired_;
    MonoPredictor<std::int32_t> mono_;
    StereoPredictor<std::int32_t> stereo_;
    FilterChain firstFilters_;
    FilterChain secondFilters_;
    ResidualModel firstModel_;
    ResidualModel secondModel_;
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

// What a frame needs between its read and its write: its PCM, when that is read ahead of the
// work, and its stream once made.
struct FrameSlot {
    std::vector<std::uint8_t> pcm;
    FrameWriter stream;
    std::uint64_t start = 0;              // the stream bytes of the frames before
    std::span<const std::uint8_t> words;  // the stream rewritten as the frame data's words
};

// Copies `bytes` bytes from `from` to `to`, counting them in `md5`, a piece at a time: from
// `offset` on when `from` reads anywhere, else from where it is.
Error CopyAcross(ByteSource& from, std::uint64_t offset, std::uint64_t bytes, ByteSink& to,
                 Md5& md5) {
    constexpr std::size_t kPiece = 1 << 16;
    const bool anywhere = from.ReadsAnywhere();
    std::vector<std::uint8_t> piece;
    while (bytes > 0) {
        piece.resize(std::size_t(std::min<std::uint64_t>(bytes, kPiece)));
        const Error read = anywhere ? from.ReadAt(offset, piece) : from.Read(piece);
        if (read != Error::kNone) return read;
        md5.Update(piece);
        if (const Error error = to.Write(piece); error != Error::kNone) return error;
        bytes -= piece.size();
        offset += piece.size();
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
//
// `data` is at the first sample, `dataStart` bytes from its start. A source that reads anywhere
// is read by the workers, each the pieces of its frame as it goes; from any other the calling
// thread reads each frame ahead of its work into the frame's slot.
// The frame pipeline's stages share this function's state as lambdas, inlined where every frame
// passes; split into functions they would pass it all around.
// NOLINTNEXTLINE(readability-function-size)
Error EncodeStream(const WavLayout& layout, std::span<const std::uint8_t> wavHeader,
                   ByteSource& data, std::uint64_t dataStart, int level, ByteSink& out,
                   const EncodeOptions& options) {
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

    // The insane level's frames are long, so an input has few of them, and each held at once
    // holds its whole stream: two threads share each stereo frame there, and half the frames are
    // worked on at once.
    const unsigned threads = FrameWorkers(options.threads, 0xFFFFFFFFu);
    const bool paired = threads >= 2 && layout.channels == 2 && level == 5000;
    const unsigned workers = FrameWorkers(paired ? threads / 2 : threads, totalFrames);
    const bool anywhere = data.ReadsAnywhere();
    std::vector<FrameEncoder> encoders;
    encoders.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) encoders.emplace_back(layout, level, paired);
    std::vector<std::vector<std::uint8_t>> rooms(workers);  // each worker's piece of PCM
    std::vector<FrameSlot> slots(FrameSlots(workers));
    std::vector<std::uint32_t> seekTable(totalFrames);
    // Each frame's stream becomes the words it completes on its worker once the frames before
    // have settled where they end; their MD5 runs on a thread of its own, in frame order.
    WordTailChain tails;
    std::optional<Md5Thread> md5Thread;
    if (workers > 1) md5Thread.emplace(md5, unsigned(slots.size()));

    FrameStages stages;
    if (!anywhere) {
        stages.read = [&](std::uint32_t frame, unsigned slot) {
            std::vector<std::uint8_t>& pcm = slots[slot].pcm;
            pcm.resize(plan.PcmBytes(frame));
            return data.Read(pcm);
        };
    }
    const auto encode = [&](std::uint32_t frame, unsigned slot, unsigned worker) {
        FrameSlot& s = slots[slot];
        s.stream.Clear();
        // Noise codes to a little more than its PCM; anything beyond still grows the room.
        const std::size_t pcmBytes = plan.PcmBytes(frame);
        s.stream.Expect(pcmBytes + pcmBytes / 8 + (1 << 16));
        if (anywhere) {
            const std::uint64_t offset =
                dataStart + std::uint64_t(frame) * plan.perFrame * plan.blockAlign;
            FramePcm pcm(data, offset, plan.PcmBytes(frame), rooms[worker]);
            return encoders[worker].Encode(pcm, s.stream);
        }
        FramePcm pcm(s.pcm);
        const Error error = encoders[worker].Encode(pcm, s.stream);
        // Dropped once encoded: only the frames being worked on or read ahead hold PCM.
        if (workers > 1) std::vector<std::uint8_t>().swap(s.pcm);
        return error;
    };
    const auto work = [&](std::uint32_t frame, unsigned slot, unsigned worker) {
        if (const Error error = encode(frame, slot, worker); error != Error::kNone) return error;
        FrameSlot& s = slots[slot];
        WordTail before, after;
        if (const Error error = tails.Before(frame, before); error != Error::kNone) return error;
        const std::size_t size = s.stream.Bytes().size();
        std::uint8_t* bytes = s.stream.Editable(4);
        s.start = before.position;
        s.words = {bytes, PackWordsInPlace(bytes, size, before, after)};
        tails.Settle(frame, after);
        if (md5Thread) md5Thread->Hand(frame, s.words);
        return Error::kNone;
    };
    stages.work = [&](std::uint32_t frame, unsigned slot, unsigned worker) {
        Error error = Error::kOutOfMemory;
        try {
            error = work(frame, slot, worker);
        } catch (...) {
            tails.GiveUp(Error::kOutOfMemory);  // what the pipeline makes of it
            throw;
        }
        if (error != Error::kNone) tails.GiveUp(error);
        return error;
    };
    stages.write = [&](std::uint32_t frame, unsigned slot) {
        const FrameSlot& s = slots[slot];
        // Frames follow each other without gaps, starting anywhere within a word.
        if (firstFrame + s.start > 0xFFFFFFFFu) return Error::kUnsupportedFormat;
        seekTable[frame] = std::uint32_t(firstFrame + s.start);
        const Error error = out.Write(s.words);
        if (md5Thread) {
            md5Thread->Wait(frame);
        } else {
            md5.Update(s.words);
        }
        return error;
    };
    FramesDone done;
    if (options.progress) {
        done = [&](std::uint32_t frames) { return options.progress(frames, totalFrames); };
    }
    if (const Error error = RunFramePipeline(totalFrames, workers, stages, done);
        error != Error::kNone)
        return error;
    md5Thread.reset();
    slots.clear();

    const WordTail tail = tails.Last();
    const std::uint64_t frameBytes = PaddedFrameDataBytes(tail.position);
    if (firstFrame + frameBytes > 0xFFFFFFFFu) return Error::kUnsupportedFormat;
    const std::array<std::uint8_t, 4> last = tail.LastWord();
    md5.Update(last);
    if (const Error error = out.Write(last); error != Error::kNone) return error;
    if (const Error error =
            CopyAcross(data, dataStart + layout.dataBytes, layout.trailerBytes, out, md5);
        error != Error::kNone)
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
        return EncodeStream(layout, header, wav, header.size(), level, out, options);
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
        error = EncodeStream(layout, input.header, data, 0, level, sink, options);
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
