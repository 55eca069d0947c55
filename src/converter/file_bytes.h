// A stretch of an input file's bytes, read without the media libraries: the cheap look at a
// container's head or tail that tells a cut file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Up to `count` bytes of the file `utf8Name` from `offset` on; fewer where the file ends, none
// when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::string& utf8Name, std::uint64_t offset,
                                        std::size_t count);

// The last `count` bytes of a file of `fileSize` bytes (all of it when it is smaller), with the
// offset of the first.
struct TFileTail {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
};
TFileTail ReadFileTail(const std::string& utf8Name, std::uint64_t fileSize, std::size_t count);

// Big-endian numbers, as FLV, Matroska, MP3 and FLAC write them; `bytes` holds them.
std::uint32_t BigEndian(const std::uint8_t* bytes, int count);
