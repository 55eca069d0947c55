/*
 * Memory-backed versions of the codec's input and output. MemorySource presents separate pieces as
 * one sequence, with a cursor that Read advances and ReadAt never touches. MemoryStore hands out
 * views without copying, while MemorySink grows the caller's vector and can patch bytes already in
 * it.
 */
#include "audio/ape/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace ape {

MemorySource::MemorySource(std::initializer_list<std::span<const std::uint8_t>> pieces)
    : pieces_(pieces) {
    for (const auto& piece : pieces_) size_ += piece.size();
}

Error MemorySource::Read(std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size() && piece_ < pieces_.size()) {
        const std::span<const std::uint8_t> piece = pieces_[piece_];
        const std::size_t take = std::min(into.size() - filled, piece.size() - at_);
        // An empty piece may have a null data pointer, which memcpy must not receive even for zero
        // bytes.
        if (take > 0) std::memcpy(into.data() + filled, piece.data() + at_, take);
        filled += take;
        at_ += take;
        // This also steps past empty pieces, which would otherwise keep the loop from ending.
        if (at_ == piece.size()) {
            ++piece_;
            at_ = 0;
        }
    }
    // A truncated read has still consumed the bytes it copied.
    return filled == into.size() ? Error::kNone : Error::kTruncated;
}

Error MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    // Subtracting after the first test avoids the wraparound that offset + size could cause.
    if (offset > size_ || into.size() > size_ - offset) return Error::kTruncated;
    std::size_t filled = 0;
    for (const auto& piece : pieces_) {
        if (filled == into.size()) break;
        // With pieces of 4 and 6 bytes, offset 5 skips the first and becomes 1 within the second.
        if (offset >= piece.size()) {
            offset -= piece.size();
            continue;
        }
        const std::size_t take = std::min(into.size() - filled, piece.size() - std::size_t(offset));
        std::memcpy(into.data() + filled, piece.data() + offset, take);
        filled += take;
        offset = 0;
    }
    return Error::kNone;
}

Error MemoryStore::View(std::uint64_t offset, std::size_t bytes,
                        std::span<const std::uint8_t>& view) {
    if (offset > bytes_.size() || bytes > bytes_.size() - offset) return Error::kTruncated;
    view = bytes_.subspan(std::size_t(offset), bytes);
    return Error::kNone;
}

Error MemorySink::Write(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return Error::kNone;
}

Error MemorySink::Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // The range must already exist; overwriting never extends the vector.
    if (offset > bytes_.size() || bytes.size() > bytes_.size() - offset) return Error::kWriteFailed;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + std::ptrdiff_t(offset));
    return Error::kNone;
}

}  // namespace ape
