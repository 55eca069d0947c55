// Files on disk as the codec reads and writes them, with the standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <vector>

#include "audio/ape/byte_stream.h"
#include "audio/ape/error.h"

namespace ape {

// The codec's paths are UTF-8 on every platform; the standard library reads narrow names in the
// system's code page on some.
std::filesystem::path FilePath(const char* utf8);

// A file read from start to end, and anywhere from any thread.
class FileSource final : public ByteSource {
  public:
    // Error::kIo when the file cannot be opened.
    Error Open(const char* path);
    std::uint64_t Size() const override { return size_; }
    Error Read(std::span<std::uint8_t> into) override;
    bool ReadsAnywhere() const override { return true; }
    Error ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;

  private:
    // Reads `into` from `offset` on; with `mutex_` held.
    Error ReadFrom(std::uint64_t offset, std::span<std::uint8_t> into);

    std::mutex mutex_;  // one stream for every reader
    std::ifstream in_;
    std::uint64_t size_ = 0;
    std::uint64_t at_ = 0;        // where Read goes on from
    std::uint64_t streamAt_ = 0;  // where the stream is: reads in turn need no seek
};

// A file read anywhere, a range at a time into one buffer.
class FileStore final : public ByteStore {
  public:
    Error Open(const char* path);
    std::uint64_t Size() const override { return size_; }
    Error View(std::uint64_t offset, std::size_t bytes,
               std::span<const std::uint8_t>& view) override;

  private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bufferOffset_ = 0;  // where the buffer's bytes came from
};

// Where the output of one piece of work is written.
enum class Placement {
    // Under a temporary name beside the path, put at the path by Commit: a failed or stopped run
    // leaves whatever was at the path as it was.
    kBeside,
    // At the path itself: a file the caller made under a name of its own and puts in place once
    // it has judged it. What was written stays there on failure, for the caller to remove, and a
    // killed process leaves no name but the caller's.
    kInPlace,
};

// The output of one piece of work, made at the first write and finished by Commit, placed as
// `placement` says. Unless committed, a file beside the path is removed with nothing left behind.
class StagedFile final : public ByteSink {
  public:
    explicit StagedFile(const char* path, Placement placement = Placement::kBeside)
        : path_(FilePath(path)), placement_(placement) {}
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() override;

    Error Write(std::span<const std::uint8_t> bytes) override;
    Error Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    // Finishes the file and, beside its path, moves it there, replacing what was there.
    Error Commit();

  private:
    bool Create();
    void Drop();

    std::filesystem::path path_;
    Placement placement_;
    std::filesystem::path staged_;  // where the bytes go: beside `path_`, or `path_` itself
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace ape
