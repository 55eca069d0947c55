// Where the codec reads its input and writes its output, a piece at a time: files on disk, or
// bytes in memory for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "audio/ape/error.h"

namespace ape {

// Bytes read from the start to the end, in order.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Bytes in all, counted from the start.
    virtual std::uint64_t Size() const = 0;
    // Fills `into` with the next bytes: Error::kTruncated when fewer are left, Error::kIo when
    // reading fails.
    virtual Error Read(std::span<std::uint8_t> into) = 0;
    // Whether ReadAt works: sources that can be read anywhere let several threads each read the
    // part they work on.
    virtual bool ReadsAnywhere() const { return false; }
    // Fills `into` with the bytes from `offset` on (counted from the start), leaving where Read
    // goes on from as it was; safe from several threads at once. Error::kTruncated past the end,
    // Error::kIo when reading fails or the source cannot be read anywhere.
    virtual Error ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
        (void)offset;
        (void)into;
        return Error::kIo;
    }
};

// Bytes read anywhere.
class ByteStore {
  public:
    virtual ~ByteStore() = default;
    virtual std::uint64_t Size() const = 0;
    // The `bytes` bytes from `offset` on, valid until the next call: Error::kTruncated when the
    // store ends before them, Error::kIo when reading fails.
    virtual Error View(std::uint64_t offset, std::size_t bytes,
                       std::span<const std::uint8_t>& view) = 0;
};

// Bytes written one after another, with a way back to what was written.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Appends `bytes`; Error::kWriteFailed when they cannot be written.
    virtual Error Write(std::span<const std::uint8_t> bytes) = 0;
    // Replaces bytes already written, from `offset` on.
    virtual Error Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
};

// Pieces of memory read as one sequence; they must outlive the source.
class MemorySource final : public ByteSource {
  public:
    MemorySource(std::initializer_list<std::span<const std::uint8_t>> pieces);
    std::uint64_t Size() const override { return size_; }
    Error Read(std::span<std::uint8_t> into) override;
    bool ReadsAnywhere() const override { return true; }
    Error ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

  private:
    std::vector<std::span<const std::uint8_t>> pieces_;
    std::uint64_t size_ = 0;
    std::size_t piece_ = 0;  // the piece the next byte comes from
    std::size_t at_ = 0;     // and its place in that piece
};

class MemoryStore final : public ByteStore {
  public:
    explicit MemoryStore(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    Error View(std::uint64_t offset, std::size_t bytes,
               std::span<const std::uint8_t>& view) override;

  private:
    std::span<const std::uint8_t> bytes_;
};

// Writes into `bytes`, which it empties first.
class MemorySink final : public ByteSink {
  public:
    explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) { bytes_.clear(); }
    Error Write(std::span<const std::uint8_t> bytes) override;
    Error Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;

  private:
    std::vector<std::uint8_t>& bytes_;
};

}  // namespace ape
