/*
 * Turns a Monkey's Audio file back into the WAV file it was made from. Opening keeps a store to
 * read from, a copy of the file's head and the parsed info_; later steps take their offsets from
 * these. A frame's bytes pass through range decoding, the level's filters and the predictor, come
 * out as interleaved PCM, and are then checked against the frame's stored CRC. The WAV bytes are
 * handed out as header, frames, then terminating data, either pulled through a source or pushed
 * into a sink. Frames share the scratch buffers and the store's current view, so one decoder
 * handles one frame at a time.
 */
#include "audio/ape/decoder.h"

#include <algorithm>
#include <type_traits>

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
    // Shifting the unsigned value keeps negative samples well defined: -2 in two bytes is stored
    // low byte first as FE FF.
    const std::uint32_t u = std::uint32_t(v);
    if constexpr (kBytes == 1) {
        // Damaged frames decode to any 32-bit value: offset it without overflow.
        out[0] = std::uint8_t(u + 0x80u);
    } else {
        for (int b = 0; b < kBytes; ++b) out[b] = std::uint8_t(u >> (8 * b));
    }
}

// Blocks decoded at a time within a frame: the residuals between the range decoder, the filters
// and the predictor take this much room, whatever the frame's length. Each stage runs through the
// frame in order, so a frame decoded a stretch at a time gives the same samples.
constexpr std::size_t kStretchBlocks = 4096;

// Range-decodes the next residuals of one channel, or of two interleaved; false if the stream
// ends before the last of them. Stretches that cannot reach the end of the frame's bytes run
// without bound checks.
template <bool kStereo>
bool DecodeResiduals(ResidualDecoder& residuals, ResidualModel& firstModel,
                     ResidualModel& secondModel, std::size_t blocks, std::int32_t* first,
                     std::int32_t* second) {
    // The most bytes one block can take from the stream, which is twice as much when two channels
    // are interleaved.
    constexpr std::size_t kBlockBytes = ResidualDecoder::kMaxValueBytes * (kStereo ? 2 : 1);
    std::size_t i = 0;
    while (i < blocks) {
        // Counts the blocks that fit even if all their values take the maximum length. With 100
        // blocks left and room for 30, 30 run unchecked and the room is measured again; as values
        // may be shorter than the maximum, several rounds can follow before the checked loop takes
        // over.
        const std::size_t safe = residuals.Remaining() / kBlockBytes;
        if (safe == 0) break;
        const std::size_t end = blocks - i < safe ? blocks : i + safe;
        for (; i < end; ++i) {
            first[i] = residuals.Decode<false>(firstModel);
            if constexpr (kStereo) second[i] = residuals.Decode<false>(secondModel);
        }
    }
    // Near the end of the bytes each value is decoded with checks, and the loop stops at the first
    // overrun, so the rest of `first` and `second` then holds no decoded values.
    for (; i < blocks && !residuals.Overrun(); ++i) {
        first[i] = residuals.Decode<true>(firstModel);
        if constexpr (kStereo) second[i] = residuals.Decode<true>(secondModel);
    }
    // Asked once more because the very last value may be the one that ran past the end.
    return !residuals.Overrun();
}

// One channel's filters, in decoding order, kept from one stretch to the next.
std::vector<NNFilter> ChannelFilters(const NNFilterSet& set) {
    std::vector<NNFilter> filters;
    filters.reserve(std::size_t(set.count));
    for (int s = 0; s < set.count; ++s)
        filters.emplace_back(set.stages[s].order, set.stages[s].shift);
    return filters;
}

// Filters the stretch in place, one whole stage after another, so a stage reads what the stage
// before it wrote. The filter objects have to live on between stretches, as they carry the history
// the next stretch builds on.
void RunFilters(std::vector<NNFilter>& filters, std::int32_t* samples, std::size_t blocks) {
    for (NNFilter& filter : filters) filter.Decompress(samples, blocks);
}

// What a frame's samples are: a mono file's channel, one channel standing for both of a stereo
// file (pseudo-stereo), or two channels whose first carries the difference and second the mid.
enum class Layout { kMono, kPseudoStereo, kStereo };

template <typename Word, Layout kLayout>
using PredictorFor =
    std::conditional_t<kLayout == Layout::kStereo, StereoPredictor<Word>, MonoPredictor<Word>>;

// Undoes the prediction and writes the samples, interleaved, to `out`.
template <typename Word, int kBytes, Layout kLayout>
void Reconstruct(PredictorFor<Word, kLayout>& predictor, const std::int32_t* first,
                 const std::int32_t* second, std::size_t blocks, std::uint8_t* out) {
    if constexpr (kLayout == Layout::kStereo) {
        for (std::size_t i = 0; i < blocks; ++i, out += 2 * std::size_t{kBytes}) {
            std::int32_t x = first[i];
            std::int32_t y = second[i];
            predictor.Decompress(x, y);
            // The first channel carries right minus left, and half of it, rounded toward zero, is
            // taken from the mid. With x = 5 and y = 10, left is 10 - 2 = 8 and right is 8 + 5 =
            // 13; with x = -5, left is 12 and right is 7. The sums are unsigned so that values
            // from damaged frames wrap instead of overflowing.
            const std::uint32_t left = std::uint32_t(y) - std::uint32_t(x / 2);
            PutSample<kBytes>(out, std::int32_t(left));
            PutSample<kBytes>(out + kBytes, std::int32_t(left + std::uint32_t(x)));
        }
    } else {
        // A pseudo-stereo block takes two samples of room because the single decoded value is
        // written to both channels.
        constexpr std::size_t kOutBytes = kLayout == Layout::kMono ? kBytes : 2 * kBytes;
        for (std::size_t i = 0; i < blocks; ++i, out += kOutBytes) {
            const std::int32_t v = predictor.Decompress(first[i]);
            PutSample<kBytes>(out, v);
            if constexpr (kLayout == Layout::kPseudoStereo) PutSample<kBytes>(out + kBytes, v);
        }
    }
}

// Decodes a frame's samples from the range-coded stream at `reader` into WAV bytes at `out`, a
// stretch at a time through `first` and `second` (room for kStretchBlocks each, or for `blocks`
// when fewer); false if the stream ends early.
template <typename Word, int kBytes, Layout kLayout>
bool DecodeSamples(const FrameReader& reader, int level, std::size_t blocks, std::int32_t* first,
                   std::int32_t* second, std::uint8_t* out) {
    constexpr bool kStereo = kLayout == Layout::kStereo;
    constexpr std::size_t kOutBytes = kLayout == Layout::kMono ? kBytes : 2 * kBytes;
    // The range decoder starts where `reader` stands, so the CRC, the flags and the unused byte
    // must have been read before. Models, filters and predictor are made anew here, which lets a
    // frame be decoded without the ones before it; within the frame they must outlive the loop.
    ResidualDecoder residuals(reader);
    ResidualModel firstModel, secondModel;
    const NNFilterSet set = FiltersForLevel(level);
    std::vector<NNFilter> firstFilters = ChannelFilters(set);
    std::vector<NNFilter> secondFilters;
    if constexpr (kStereo) secondFilters = ChannelFilters(set);
    PredictorFor<Word, kLayout> predictor;
    // A frame of 10000 blocks runs as stretches of 4096, 4096 and 1808. `first` and `second` are
    // filled from their beginning again each time, while `out` moves on by the blocks already
    // done.
    for (std::size_t start = 0; start < blocks; start += kStretchBlocks) {
        const std::size_t count = std::min(kStretchBlocks, blocks - start);
        if (!DecodeResiduals<kStereo>(residuals, firstModel, secondModel, count, first, second))
            return false;
        RunFilters(firstFilters, first, count);
        if constexpr (kStereo) RunFilters(secondFilters, second, count);
        Reconstruct<Word, kBytes, kLayout>(predictor, first, second, count,
                                           out + start * kOutBytes);
    }
    return true;
}

template <typename Word, int kBytes>
bool DecodeSamplesAs(Layout layout, const FrameReader& reader, int level, std::size_t blocks,
                     std::int32_t* first, std::int32_t* second, std::uint8_t* out) {
    // Turns the layout, known only at run time, into a template argument, so the sample loops
    // carry no test for it. The stereo case leaves the switch for the last return, which gives the
    // function a result on every path.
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

// The store keeps the span and not a copy, so the caller's bytes must stay in place as long as
// this decoder reads from them.
Error Decoder::Open(std::span<const std::uint8_t> file) {
    return OpenStore(std::make_unique<MemoryStore>(file));
}

// If the file cannot be opened, the error returns before OpenStore runs and the decoder still
// holds whatever it had open.
Error Decoder::Open(const char* path) {
    auto store = std::make_unique<FileStore>();
    if (const Error error = store->Open(path); error != Error::kNone) return error;
    return OpenStore(std::move(store));
}

// Takes over the store and drops the previous file's state first, so a failure further down does
// not bring the earlier file back.
Error Decoder::OpenStore(std::unique_ptr<ByteStore> store) {
    store_ = std::move(store);
    head_.clear();
    info_ = FileInfo{};
    const std::uint64_t size = store_->Size();
    std::span<const std::uint8_t> view;
    // The reads are capped at the file's size, so a file shorter than a descriptor reaches
    // ParseFileInfo instead of failing in View. The descriptor's bytes come first because
    // HeadBytes works out from them how much head to read.
    const std::size_t first = std::size_t(std::min<std::uint64_t>(size, kDescriptorBytes));
    if (const Error error = store_->View(0, first, view); error != Error::kNone) return error;
    const std::uint64_t headBytes = std::min(size, HeadBytes(view));
    if (const Error error = store_->View(0, std::size_t(headBytes), view); error != Error::kNone)
        return error;
    // Copied because the next View ends this one's validity, and because WavHeader and CheckMd5
    // read from the head long after opening.
    head_.assign(view.begin(), view.end());
    const std::size_t tail = std::size_t(std::min<std::uint64_t>(size, kTagSearchBytes));
    if (const Error error = store_->View(size - tail, tail, view); error != Error::kNone)
        return error;
    // At this point `view` holds the file's last bytes, where the tags are looked for, and no
    // longer the head.
    if (const Error error = ParseFileInfo(head_, view, size, info_); error != Error::kNone)
        return error;
    TakeWholeCountIfHashed();
    return Error::kNone;
}

void Decoder::TakeWholeCountIfHashed() {
    // Bytes that look like tags may be the WAV file's own (an ID3v1 tag after a chunk): a count
    // that reaches the file's end exactly takes them all when the MD5 says so.
    const std::uint64_t whole = store_->Size() - info_.FrameDataEnd();
    // The costly hash is run only in the doubtful case: the count reaches the file's end and yet a
    // part was cut off as tags. With 1000 bytes after the frames, a count of 1000 and 128 bytes
    // taken for a tag, terminatingBytes is 872 and the full 1000 are tried.
    if (info_.terminatingCount != whole || info_.terminatingBytes == whole) return;
    const std::uint32_t cutBytes = info_.terminatingBytes;
    const std::uint64_t cutAt = info_.terminatingAt;
    // CheckMd5 reads the range from info_, so the longer one has to be in place before the call.
    // Any result but a match, read errors included, puts the cut range back.
    info_.terminatingBytes = info_.terminatingCount;
    info_.terminatingAt = info_.FrameDataEnd();
    if (CheckMd5() == Error::kNone) return;
    info_.terminatingBytes = cutBytes;
    info_.terminatingAt = cutAt;
}

// The WAV header lies behind the descriptor, the header and the seek table. The span points into
// head_ and is valid until another file is opened.
std::span<const std::uint8_t> Decoder::WavHeader() const {
    return std::span(head_).subspan(
        info_.descriptorBytes + info_.headerBytes + info_.seekTableBytes, info_.wavHeaderBytes);
}

Error Decoder::ReadTerminatingData(std::uint64_t from, std::span<std::uint8_t> into) {
    // Compares with what is left after `from` rather than adding, so a huge offset cannot wrap
    // around. Of 100 bytes, a request for 20 from offset 90 fails, because only 10 are left.
    if (from > info_.terminatingBytes || into.size() > info_.terminatingBytes - from)
        return Error::kTruncated;
    std::span<const std::uint8_t> view;
    if (const Error error = store_->View(info_.terminatingAt + from, into.size(), view);
        error != Error::kNone)
        return error;
    std::copy(view.begin(), view.end(), into.begin());
    return Error::kNone;
}

// Hashes in pieces of 1 MiB, so the view does not grow with the file. Each view is used up before
// the next one is asked for, and an empty range adds nothing.
Error Decoder::HashRange(std::uint64_t begin, std::uint64_t end, Md5& md5) {
    constexpr std::uint64_t kPiece = 1 << 20;
    for (std::uint64_t at = begin; at < end;) {
        std::span<const std::uint8_t> view;
        const std::size_t bytes = std::size_t(std::min(end - at, kPiece));
        if (const Error error = store_->View(at, bytes, view); error != Error::kNone) return error;
        md5.Update(view);
        at += bytes;
    }
    return Error::kNone;
}

Error Decoder::CheckMd5() {
    // The stored MD5 covers the WAV header, the frame data and the terminating data, then the
    // header and the seek table.
    Md5 md5;
    md5.Update(WavHeader());
    if (const Error error = HashRange(info_.FirstFrameOffset(), info_.FrameDataEnd(), md5);
        error != Error::kNone)
        return error;
    if (const Error error =
            HashRange(info_.terminatingAt, info_.terminatingAt + info_.terminatingBytes, md5);
        error != Error::kNone)
        return error;
    md5.Update(std::span(head_).subspan(info_.descriptorBytes, info_.headerBytes));
    md5.Update(
        std::span(head_).subspan(info_.descriptorBytes + info_.headerBytes, info_.seekTableBytes));
    return md5.Finish() == info_.md5 ? Error::kNone : Error::kMd5Mismatch;
}

// Appends one frame to `pcm`. On failure `pcm` is cut back to its old length, so callers find
// there whole frames that passed their CRC and what they had put in themselves.
Error Decoder::DecodeFrame(std::uint32_t frame, std::vector<std::uint8_t>& pcm) {
    const std::size_t start = pcm.size();
    Error error = DecodeFrameAs(frame, Width::kNarrow, pcm);
    // Only a CRC mismatch is worth a second try: the residuals are read alike at both widths, so a
    // stream that ended early would end early again.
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
    // Frames may start at any byte, but the stream is read in 32-bit words counted from the first
    // frame. With the first frame at 100 and a range of 106 to 113, `skip` is 2, the words begin
    // at 104 and end at 116.
    const std::uint64_t skip = (range.begin - origin) & 3;
    const std::uint64_t wordsBegin = range.begin - skip;
    const std::uint64_t wordsEnd = origin + ((range.end - origin + 3) & ~std::uint64_t(3));
    if (wordsEnd > store_->Size()) return Error::kTruncated;
    std::span<const std::uint8_t> words;
    if (const Error error = store_->View(wordsBegin, std::size_t(wordsEnd - wordsBegin), words);
        error != Error::kNone)
        return error;
    // The reader works on `words`, so the store must not be asked for another view until the
    // samples are decoded.
    FrameReader reader(words, std::size_t(skip));

    std::uint32_t storedCrc = reader.NextBigEndian32();
    std::uint32_t flags = 0;
    // The CRC is stored shifted right by one, which leaves the top bit free to announce a flags
    // word. A stored 0x80001234 means CRC 0x1234 with flags following; without the bit, the flags
    // stay 0.
    if (storedCrc & kCrcHasFlags) {
        storedCrc &= ~kCrcHasFlags;
        flags = reader.NextBigEndian32();
    }

    const std::size_t blocks = info_.FrameBlocks(frame);
    const bool stereoFile = info_.channels == 2;
    const bool mono = !stereoFile || (flags & kFlagPseudoStereo);
    // Where one channel is coded, either silence bit is enough; true stereo needs both. Flags of 1
    // thus make a mono frame silent, while a stereo frame with the same flags is decoded as usual.
    const bool silent = mono ? (flags & (kFlagLeftSilent | kFlagRightSilent)) != 0
                             : (flags & (kFlagLeftSilent | kFlagRightSilent)) ==
                                   (kFlagLeftSilent | kFlagRightSilent);

    const std::size_t start = pcm.size();
    // The new bytes start as zeros, which is already silence for 16-bit and 24-bit samples. 8-bit
    // WAV samples are unsigned with their middle at 0x80, so these need filling.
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
        // The buffers are members so that their memory is reused from frame to frame. With one
        // coded channel the second stays empty and is not touched.
        first_.resize(std::min(blocks, kStretchBlocks));
        second_.resize(mono ? 0 : first_.size());
        std::int32_t* const first = first_.data();
        std::int32_t* const second = second_.data();
        bool complete;
        // Picks the bytes per sample at compile time. The default case writes three bytes a
        // sample, so it relies on bitsPerSample being 8, 16 or 24 and on BlockAlign, which sized
        // `pcm`, agreeing with it.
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

    // Covers this frame's bytes alone, leaving out what `pcm` held before. Silent frames are
    // checked as well.
    const std::uint32_t crc =
        UpdateCrc32(0xFFFFFFFFu, std::span<const std::uint8_t>(pcm).subspan(start));
    return FrameCrcValue(crc) == storedCrc ? Error::kNone : Error::kCrcMismatch;
}

// Stops at the first bad frame; the frames decoded before it stay in `pcm`.
Error Decoder::DecodeAll(std::vector<std::uint8_t>& pcm) {
    pcm.reserve(pcm.size() + info_.TotalBlocks() * info_.BlockAlign());
    for (std::uint32_t frame = 0; frame < info_.totalFrames; ++frame) {
        if (const Error error = DecodeFrame(frame, pcm); error != Error::kNone) return error;
    }
    return Error::kNone;
}

DecodedWavSource::DecodedWavSource(Decoder& decoder,
                                   std::function<bool(std::uint32_t decoded)> decoded)
    : decoder_(decoder), decoded_(std::move(decoded)) {
    const FileInfo& info = decoder.Info();
    // Must equal the sum of what Refill hands out: a 44-byte header, 1000 blocks of 4 bytes and no
    // terminating data make 4044. The decoder is held by reference and has to outlive this source.
    size_ = info.wavHeaderBytes + info.TotalBlocks() * info.BlockAlign() + info.terminatingBytes;
}

Error DecodedWavSource::Read(std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        // A refill may bring no bytes, as with an empty WAV header; nothing is copied then and the
        // loop asks for the next piece.
        if (at_ == pending_.size()) {
            if (const Error error = Refill(); error != Error::kNone) return error;
        }
        const std::size_t take = std::min(into.size() - filled, pending_.size() - at_);
        std::copy_n(pending_.begin() + std::ptrdiff_t(at_), take,
                    into.begin() + std::ptrdiff_t(filled));
        at_ += take;
        filled += take;
    }
    return Error::kNone;
}

// Replaces the used-up piece with the next one. headerRead_, nextFrame_ and terminatingAt_ record
// how far the three parts have come, and a part is begun once the one before it is finished.
Error DecodedWavSource::Refill() {
    const FileInfo& info = decoder_.Info();
    pending_.clear();
    at_ = 0;
    if (!headerRead_) {
        headerRead_ = true;
        const auto header = decoder_.WavHeader();
        pending_.assign(header.begin(), header.end());
        return Error::kNone;
    }
    if (nextFrame_ < info.totalFrames) {
        if (const Error error = decoder_.DecodeFrame(nextFrame_, pending_); error != Error::kNone)
            return error;
        // Counted before the callback, which therefore gets 1 after the first frame. When it
        // returns true the read ends as cancelled, but the frame stays in pending_ and a further
        // Read would go on with it.
        ++nextFrame_;
        return decoded_ && decoded_(nextFrame_) ? Error::kCancelled : Error::kNone;
    }
    constexpr std::uint64_t kPiece = 1 << 16;
    const std::uint64_t left = info.terminatingBytes - terminatingAt_;
    // All parts are used up while the caller still wants bytes, so reading past Size() reports a
    // truncated source.
    if (left == 0) return Error::kTruncated;
    pending_.resize(std::size_t(std::min(left, kPiece)));
    if (const Error error = decoder_.ReadTerminatingData(terminatingAt_, pending_);
        error != Error::kNone)
        return error;
    terminatingAt_ += pending_.size();
    return Error::kNone;
}

Error DecodeTo(Decoder& decoder, ByteSink& wav, const std::function<bool(std::uint32_t)>& decoded) {
    const FileInfo& info = decoder.Info();
    if (const Error error = wav.Write(decoder.WavHeader()); error != Error::kNone) return error;
    std::vector<std::uint8_t> pcm;
    for (std::uint32_t frame = 0; frame < info.totalFrames; ++frame) {
        // Empties the buffer but keeps its memory for the next frame, so one frame's PCM is held
        // at a time.
        pcm.clear();
        if (const Error error = decoder.DecodeFrame(frame, pcm); error != Error::kNone)
            return error;
        if (const Error error = wav.Write(pcm); error != Error::kNone) return error;
        // Asked after the write, so a cancelled run has already passed on the frame it reports.
        if (decoded && decoded(frame + 1)) return Error::kCancelled;
    }
    pcm = {};
    constexpr std::uint64_t kPiece = 1 << 16;
    std::vector<std::uint8_t> piece;
    // `piece` holds at least one byte here, so `at` moves on each round; the last piece is just
    // the remainder.
    for (std::uint64_t at = 0; at < info.terminatingBytes; at += piece.size()) {
        piece.resize(std::size_t(std::min(info.terminatingBytes - at, kPiece)));
        if (const Error error = decoder.ReadTerminatingData(at, piece); error != Error::kNone)
            return error;
        if (const Error error = wav.Write(piece); error != Error::kNone) return error;
    }
    return Error::kNone;
}

Error DecompressFile(const char* apePath, const char* wavPath) {
    Decoder decoder;
    if (const Error error = decoder.Open(apePath); error != Error::kNone) return error;
    // Commit is reached only once the whole WAV has been written; a decoding or writing error
    // returns without it.
    StagedFile wav(wavPath);
    if (const Error error = DecodeTo(decoder, wav, nullptr); error != Error::kNone) return error;
    return wav.Commit();
}

Error VerifyFile(const char* apePath) {
    Decoder decoder;
    if (const Error error = decoder.Open(apePath); error != Error::kNone) return error;
    // The MD5 tests the bytes as stored and comes first, so a damaged file can be turned down
    // before any frame is decoded. The loop then tests that the frames really decode to PCM with
    // the stored CRCs, and discards the samples.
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
