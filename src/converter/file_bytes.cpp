/*
 * Reads a chosen stretch of a file with a plain binary stream and decodes big-endian numbers from
 * such bytes. Reading the tail only works out an offset and leaves the rest to ReadFileBytes.
 */
#include "converter/file_bytes.h"

#include <algorithm>
#include <fstream>

#include "platform/path_text.h"

std::vector<std::uint8_t> ReadFileBytes(const std::string& utf8Name, std::uint64_t offset,
                                        std::size_t count) {
    std::ifstream file(platform::Utf8Path(utf8Name), std::ios::binary);
    std::vector<std::uint8_t> bytes(count);
    // A file that did not open fails here too.
    if (!file.seekg(static_cast<std::streamoff>(offset))) return {};
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A short read sets the stream's fail state, yet gcount still tells how many bytes arrived.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

TFileTail ReadFileTail(const std::string& utf8Name, std::uint64_t fileSize, std::size_t count) {
    TFileTail tail;
    // For 1000 bytes and a count of 256 the tail starts at 744.
    tail.offset = fileSize > count ? fileSize - count : 0;
    tail.bytes =
        ReadFileBytes(utf8Name, tail.offset, static_cast<std::size_t>(fileSize - tail.offset));
    return tail;
}

std::uint32_t BigEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}
