/*
 * Finds out whether a Matroska file stops before the end its Segment header claims, and if so how
 * far its media reaches. The head of the file gives the claimed end; when that lies beyond the
 * file's size, the tail is searched backward for the last cluster that yields a time. That time,
 * in seconds from the file's start, is compared with the container's duration, which is lowered
 * when it falls short. The parsers work on byte spans alone and answer nullopt for what they
 * cannot read, which leaves the properties as they were.
 */
#include "converter/matroska_reach.h"

#include <algorithm>
#include <array>

#include "converter/file_bytes.h"
#include "media/av_libs.h"

namespace {

constexpr std::size_t kHeadBytes = 4096;
// Several clusters of a small picture, one of a large one.
constexpr std::size_t kTailBytes = std::size_t{512} * 1024;
// These IDs include their length marker bits, as ReadElement leaves them in, so the two compare
// directly.
constexpr std::uint32_t kEbmlId = 0x1A45DFA3;
constexpr std::uint32_t kSegmentId = 0x18538067;
constexpr std::uint32_t kClusterId = 0x1F43B675;
constexpr std::uint32_t kTimecodeId = 0xE7;
constexpr std::uint32_t kSimpleBlockId = 0xA3;
constexpr std::uint32_t kBlockGroupId = 0xA0;
constexpr std::uint32_t kBlockId = 0xA1;

// dataAt counts from the start of the span given to ReadElement, so an element read inside
// another's data has offsets relative to that data.
struct TElement {
    std::uint32_t id = 0;
    std::size_t dataAt = 0;             // the first byte of its data
    std::optional<std::uint64_t> size;  // nullopt: unknown
};

// The length of an EBML number from its first byte's leading zeros (1 to 8); 0 for none.
int NumberLength(std::uint8_t first) {
    for (int length = 1; length <= 8; ++length)
        if (first & (0x80u >> (length - 1))) return length;
    return 0;
}

// The element header at `at`: an ID of at most four bytes and a size; nullopt when it does not
// fit in `bytes`.
std::optional<TElement> ReadElement(std::span<const std::uint8_t> bytes, std::size_t at) {
    if (at >= bytes.size()) return std::nullopt;
    const int idLength = NumberLength(bytes[at]);
    // At least one byte must follow the ID, because the size's first byte is read next.
    if (idLength == 0 || idLength > 4 || at + idLength >= bytes.size()) return std::nullopt;
    TElement element;
    element.id = BigEndian(&bytes[at], idLength);
    const std::size_t sizeAt = at + idLength;
    const int sizeLength = NumberLength(bytes[sizeAt]);
    if (sizeLength == 0 || sizeAt + sizeLength > bytes.size()) return std::nullopt;
    // The marker bit is masked off and the remaining bytes are appended: 0x42 0x86 has length 2,
    // so 0x02 and 0x86 give 0x286, or 646.
    std::uint64_t size = bytes[sizeAt] & (0xFFu >> sizeLength);
    // A size whose value bits are all ones means unknown: 0xFF in one byte, or 0x01 followed by
    // seven 0xFF bytes.
    bool unknown = size == (0xFFu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        size = size << 8 | bytes[sizeAt + i];
        unknown = unknown && bytes[sizeAt + i] == 0xFF;
    }
    // Only the header is known to fit here; the data may run past the span, so callers compare its
    // end themselves.
    element.dataAt = sizeAt + sizeLength;
    if (!unknown) element.size = size;
    return element;
}

// The relative time of the block whose data is `block` (its track number, then 16 bits).
std::optional<std::int16_t> BlockTime(std::span<const std::uint8_t> block) {
    if (block.empty()) return std::nullopt;
    const int trackLength = NumberLength(block[0]);
    // After the track number come two time bytes and one byte of flags.
    if (trackLength == 0 || block.size() < static_cast<std::size_t>(trackLength) + 3)
        return std::nullopt;
    // The time is signed: 0xFFFE is -2, a block just before its cluster's timecode.
    return static_cast<std::int16_t>(BigEndian(&block[trackLength], 2));
}

// The latest time of the whole blocks of the cluster whose data begins at `at`.
std::optional<std::int64_t> ClusterTime(std::span<const std::uint8_t> tail, std::size_t at,
                                        std::size_t end) {
    std::optional<std::int64_t> timecode;
    std::optional<std::int64_t> latest;
    while (const std::optional<TElement> child = ReadElement(tail.first(end), at)) {
        // A child of unknown size ends the walk too; the blocks already read still count.
        if (!child->size || child->dataAt + *child->size > end) break;  // cut here
        const std::span<const std::uint8_t> data = tail.subspan(child->dataAt, *child->size);
        std::optional<std::int16_t> relative;
        if (child->id == kTimecodeId && data.size() <= 8) {
            std::uint64_t value = 0;
            for (const std::uint8_t byte : data) value = value << 8 | byte;
            timecode = static_cast<std::int64_t>(value);
        } else if (child->id == kSimpleBlockId) {
            relative = BlockTime(data);
        } else if (child->id == kBlockGroupId) {
            // Only the group's first child is looked at; if it is no whole Block, the group gives
            // no time.
            if (const std::optional<TElement> block = ReadElement(data, 0);
                block && block->id == kBlockId && block->size &&
                block->dataAt + *block->size <= data.size())
                relative = BlockTime(data.subspan(block->dataAt, *block->size));
        } else if (child->id == kClusterId) {
            break;  // the next cluster of one whose size is unknown
        }
        // Blocks need not be stored in time order, hence the maximum: timecode 5000 with relative
        // times 40, 120 and 80 gives 5120. A block met before the timecode is passed over.
        if (relative && timecode)
            latest = std::max(latest.value_or(*timecode), *timecode + *relative);
        at = child->dataAt + *child->size;
    }
    // Without a timecode relative times mean nothing; with one but no whole block, the cluster's
    // own time is the answer.
    if (!timecode) return std::nullopt;
    return latest.value_or(*timecode);
}

}  // namespace

// The Segment must directly follow the EBML header. With a 5-byte header and 35 bytes of data it
// starts at 40; its own 12-byte header puts the data at 52, and a size of 1000000 gives the end
// 1000052. A Segment of unknown size claims no end.
std::optional<std::uint64_t> MatroskaSegmentEnd(std::span<const std::uint8_t> head) {
    const std::optional<TElement> ebml = ReadElement(head, 0);
    if (!ebml || ebml->id != kEbmlId || !ebml->size) return std::nullopt;
    const std::optional<TElement> segment =
        ReadElement(head, ebml->dataAt + static_cast<std::size_t>(*ebml->size));
    if (!segment || segment->id != kSegmentId || !segment->size) return std::nullopt;
    return segment->dataAt + *segment->size;
}

std::optional<std::int64_t> LastMatroskaBlockTime(std::span<const std::uint8_t> tail) {
    constexpr std::array<std::uint8_t, 4> kCluster = {0x1F, 0x43, 0xB6, 0x75};
    for (auto at = tail.end(); at != tail.begin();) {
        const auto found = std::find_end(tail.begin(), at, kCluster.begin(), kCluster.end());
        // find_end returns its end argument when nothing matches.
        if (found == at) break;
        const auto offset = static_cast<std::size_t>(found - tail.begin());
        if (const std::optional<TElement> cluster = ReadElement(tail, offset)) {
            // A cut cluster claims more than the tail holds, so its end is held to the tail's.
            const std::size_t end =
                cluster->size
                    ? std::min<std::uint64_t>(tail.size(), cluster->dataAt + *cluster->size)
                    : tail.size();
            if (const std::optional<std::int64_t> time = ClusterTime(tail, cluster->dataAt, end))
                return time;
        }
        // This match gave no time, perhaps because the four bytes merely occurred inside other
        // data; the search goes on before it.
        at = found;
    }
    return std::nullopt;
}

std::optional<TCutInput> CheckMatroskaSegment(const CMediaInputFile& input, std::int64_t fileSize,
                                              TInputProperties& properties) {
    const auto size = static_cast<std::uint64_t>(fileSize);
    const std::optional<std::uint64_t> end =
        MatroskaSegmentEnd(ReadFileBytes(input.Utf8Name(), 0, kHeadBytes));
    // A file that reaches the claimed end is not cut, and its tail is not read.
    if (!end || *end <= size) return std::nullopt;
    const TFileTail tail = ReadFileTail(input.Utf8Name(), size, kTailBytes);
    const std::optional<std::int64_t> time = LastMatroskaBlockTime(tail.bytes);
    const AVFormatContext& context = *input.Context();
    if (!time || context.nb_streams == 0) return std::nullopt;
    // Every track's time base is the Segment's timecode scale.
    const AVRational base = context.streams[0]->time_base;
    if (base.num <= 0 || base.den <= 0) return std::nullopt;
    const double start = context.start_time != AV_NOPTS_VALUE
                             ? static_cast<double>(context.start_time) / AV_TIME_BASE
                             : 0.0;
    // With time 5120, base 1/1000 and a start of 1 second, this is 4.12 seconds. The last block's
    // own duration is not added.
    const double reached = static_cast<double>(*time) * base.num / base.den - start;
    const std::optional<TCutInput> cut = ReachShortOfClaim(properties.m_dDuration, reached);
    if (cut) properties.m_dDuration = cut->reached;
    return cut;
}
