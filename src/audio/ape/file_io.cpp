#include "audio/ape/file_io.h"

#include <fstream>

namespace ape {

Error ReadWholeFile(const char* path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Error::kIo;
    const std::streamoff size = in.tellg();
    if (size < 0) return Error::kIo;
    bytes.resize(std::size_t(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return Error::kIo;
    return Error::kNone;
}

Error WriteWholeFile(const char* path, std::span<const std::span<const std::uint8_t>> pieces) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Error::kIo;
    for (const auto& piece : pieces) {
        out.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));
    }
    out.close();
    return out ? Error::kNone : Error::kIo;
}

}  // namespace ape
