// The data chunk a WAV file's header declares: where its samples begin and how many bytes it
// claims. A header that claims more than the file holds marks a cut file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace media {

struct TWavDataChunk {
    std::uint64_t offset = 0;  // of the first sample byte
    std::uint64_t bytes = 0;
};

// The data chunk declared in `head`, the first bytes of a RIFF WAVE file; nullopt when the head
// is no such file, ends before the chunk, or declares no size (0, or the streaming value).
std::optional<TWavDataChunk> FindWavDataChunk(std::span<const std::uint8_t> head);

// The data chunk of the WAV file at `path` when it claims bytes past the file's end; nullopt
// for a whole file, no WAV file, and a file that cannot be read.
std::optional<TWavDataChunk> CutWavDataChunk(const std::filesystem::path& path);

}  // namespace media
