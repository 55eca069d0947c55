/*
 * Gives the codec positioned reads from an input file and a staged way to write its output. One
 * reader fills the caller's buffer and guards its stream with a mutex; the other lends a view into
 * a buffer it owns. Both learn the file's size on opening and refuse a range beyond it before
 * touching the stream. The writer creates its file on the first write, and only a commit puts a
 * file staged beside the destination in its place. If it is destroyed without a commit, the staged
 * file is removed.
 */
#include "audio/ape/file_io.h"

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace ape {
namespace {

Error OpenForReading(const char* path, std::ifstream& in, std::uint64_t& size) {
    in.open(FilePath(path), std::ios::binary | std::ios::ate);
    if (!in) return Error::kIo;
    // Opening with `ate` put the position at the end, so this is the file's size; it is negative
    // when the position can't be had.
    const std::streamoff end = in.tellg();
    if (end < 0) return Error::kIo;
    size = std::uint64_t(end);
    in.seekg(0);
    return in ? Error::kNone : Error::kIo;
}

// A name beside `path` that nothing else is likely to pick.
std::filesystem::path StagedName(const std::filesystem::path& path, std::uint32_t salt) {
    static const char kDigits[] = "0123456789abcdef";
    std::string suffix = ".partial-";
    // Eight hex digits, highest first: salt 0x1a2b turns "a.ape" into "a.ape.partial-00001a2b".
    // Appending to the whole path keeps the staged file in the destination's directory, so the
    // rename in Commit stays within it.
    for (int i = 7; i >= 0; --i) suffix += kDigits[(salt >> (4 * i)) & 15];
    std::filesystem::path staged = path;
    staged += suffix;
    return staged;
}

// A new file that no other name may be: an existing one is never opened.
std::FILE* CreateNewFile(const std::filesystem::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

// The caller's own file, emptied.
std::FILE* OpenInPlace(const std::filesystem::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

std::filesystem::path FilePath(const char* utf8) {
    // Through char8_t the path takes the bytes as UTF-8 on every platform; a plain char string
    // would be read in the native narrow encoding on Windows. `utf8` must be non-null and
    // zero-terminated.
    const auto* begin = reinterpret_cast<const char8_t*>(utf8);
    return std::filesystem::path(std::u8string(begin, begin + std::strlen(utf8)));
}

Error FileSource::Open(const char* path) {
    const std::lock_guard lock(mutex_);
    at_ = 0;
    streamAt_ = 0;
    return OpenForReading(path, in_, size_);
}

// Expects mutex_ to be held, as Read and ReadAt do.
Error FileSource::ReadFrom(std::uint64_t offset, std::span<std::uint8_t> into) {
    // Subtracting after the first test can't wrap, whereas offset + size could: with 100 bytes, 20
    // at offset 90 fail because 20 > 10.
    if (offset > size_ || into.size() > size_ - offset) return Error::kTruncated;
    if (into.empty()) return Error::kNone;
    if (offset != streamAt_) {
        // A short read leaves the fail bit set, which would make the seek fail too.
        in_.clear();
        in_.seekg(std::streamoff(offset));
    }
    in_.read(reinterpret_cast<char*>(into.data()), std::streamsize(into.size()));
    const std::uint64_t got = std::uint64_t(in_.gcount());
    streamAt_ = offset + got;
    // A file that shrinks while it is read ends early.
    if (got < into.size()) {
        streamAt_ = ~std::uint64_t(0);  // unknown: the next read seeks
        return in_.eof() ? Error::kTruncated : Error::kIo;
    }
    return Error::kNone;
}

Error FileSource::Read(std::span<std::uint8_t> into) {
    const std::lock_guard lock(mutex_);
    const Error error = ReadFrom(at_, into);
    // A failed read leaves the position, so the same bytes can be asked for again. ReadAt never
    // moves at_, only the stream.
    if (error == Error::kNone) at_ += into.size();
    return error;
}

Error FileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
    const std::lock_guard lock(mutex_);
    return ReadFrom(offset, into);
}

Error FileStore::Open(const char* path) {
    buffer_.clear();
    return OpenForReading(path, in_, size_);
}

// The view points into buffer_ and holds only until the next call that loads another range, or
// until Open.
Error FileStore::View(std::uint64_t offset, std::size_t bytes,
                      std::span<const std::uint8_t>& view) {
    if (offset > size_ || bytes > size_ - offset) return Error::kTruncated;
    // A frame decoded again (the second try of a 24-bit frame) is not read again.
    if (offset != bufferOffset_ || bytes != buffer_.size() || bytes == 0) {
        // Frames differ in size: room in whole mebibytes spares reallocations, whose old and new
        // buffers would both be held for a moment.
        if (bytes > buffer_.capacity()) {
            buffer_ = {};
            // Rounds up to the next whole mebibyte: 1,500,000 bytes reserve 2,097,152.
            buffer_.reserve((bytes | ((1u << 20) - 1)) + 1);
        }
        buffer_.resize(bytes);
        bufferOffset_ = offset;
        in_.clear();
        in_.seekg(std::streamoff(offset));
        in_.read(reinterpret_cast<char*>(buffer_.data()), std::streamsize(bytes));
        if (std::uint64_t(in_.gcount()) != bytes) {
            // An empty buffer matches no request, so a failed range is never served from it.
            buffer_.clear();
            return in_.eof() ? Error::kTruncated : Error::kIo;
        }
    }
    view = buffer_;
    return Error::kNone;
}

StagedFile::~StagedFile() { Drop(); }

bool StagedFile::Create() {
    if (placement_ == Placement::kInPlace) {
        file_ = OpenInPlace(path_);
        // Drop and Commit check the placement before removing staged_, so this path, the caller's
        // own, is not deleted.
        if (file_ != nullptr) staged_ = path_;
        return file_ != nullptr;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 8 && file_ == nullptr; ++attempt) {
        staged_ = StagedName(path_, std::uint32_t(random()));
        file_ = CreateNewFile(staged_);
    }
    // The last name tried may belong to someone else's file; forgetting it keeps Drop from
    // deleting that.
    if (file_ == nullptr) staged_.clear();
    return file_ != nullptr;
}

// Failure sticks: after one failed write, later writes and the commit fail as well.
Error StagedFile::Write(std::span<const std::uint8_t> bytes) {
    if (failed_) return Error::kWriteFailed;
    if (file_ == nullptr && !Create()) failed_ = true;
    if (failed_) return Error::kWriteFailed;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    return failed_ ? Error::kWriteFailed : Error::kNone;
}

Error StagedFile::Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (file_ == nullptr || failed_ || offset > std::uint64_t(LONG_MAX)) return Error::kWriteFailed;
    if (std::fseek(file_, long(offset), SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fseek(file_, 0, SEEK_END) != 0) {
        failed_ = true;
    }
    return failed_ ? Error::kWriteFailed : Error::kNone;
}

Error StagedFile::Commit() {
    // With nothing written yet, a commit still creates an empty file.
    if (file_ == nullptr && (failed_ || !Create())) return Error::kWriteFailed;
    // A full disk may show only when the last buffered bytes go out.
    const bool written = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // Closed even after a failed flush, and before the rename, which Windows refuses for a file
    // open this way.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    const bool beside = placement_ == Placement::kBeside;
    std::error_code error;
    if (written && closed && beside) std::filesystem::rename(staged_, path_, error);
    if (!written || !closed || error) {
        if (beside) std::filesystem::remove(staged_, error);
        staged_.clear();
        return Error::kWriteFailed;
    }
    staged_.clear();
    return Error::kNone;
}

// After Commit there is nothing left to do here. An uncommitted file written in place stays, with
// whatever reached it.
void StagedFile::Drop() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!staged_.empty() && placement_ == Placement::kBeside) {
        std::error_code ignored;
        std::filesystem::remove(staged_, ignored);
    }
    staged_.clear();
}

}  // namespace ape
