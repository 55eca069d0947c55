/*
 * Builds a tag in memory as header, items and footer, then appends it to a file in one write.
 * Unusable items are dropped while the body is assembled, so the count and size in both end blocks
 * cover only what was kept. An empty result tells AppendApeTag to succeed without opening the
 * file.
 */
#include "audio/ape/ape_tag.h"

#include <fstream>

#include "audio/ape/byte_order.h"
#include "audio/ape/file_io.h"

namespace ape {

namespace {

constexpr std::uint32_t kTagVersion = 2000;
constexpr std::size_t kHeaderBytes = 32;
constexpr std::uint32_t kHasHeader = 1u << 31;
constexpr std::uint32_t kIsHeader = 1u << 29;

bool ValidKey(const std::string& key) {
    if (key.size() < 2 || key.size() > 255) return false;
    // Bytes above 0x7E fail whether char is signed or not: as negative values they fall below
    // 0x20.
    for (const char c : key)
        if (c < 0x20 || c > 0x7E) return false;
    // Keys the format reserves for itself.
    return key != "ID3" && key != "TAG" && key != "OggS" && key != "MP+";
}

void PutHeader(std::vector<std::uint8_t>& out, std::uint32_t tagBytes, std::uint32_t count,
               std::uint32_t flags) {
    const std::size_t at = out.size();
    // Zero filling leaves the last eight bytes of the block at 0. The pointer is taken afterwards
    // because resizing may move the storage.
    out.resize(at + kHeaderBytes, 0);
    std::uint8_t* p = out.data() + at;
    for (int i = 0; i < 8; ++i) p[i] = std::uint8_t("APETAGEX"[i]);
    PutLe32(p + 8, kTagVersion);
    PutLe32(p + 12, tagBytes);
    PutLe32(p + 16, count);
    PutLe32(p + 20, flags);
}

}  // namespace

std::vector<std::uint8_t> BuildApeTag(const std::vector<TagItem>& items) {
    std::vector<std::uint8_t> body;
    std::uint32_t count = 0;
    for (const TagItem& item : items) {
        if (!ValidKey(item.key) || item.value.empty()) continue;
        const std::size_t at = body.size();
        // Value length and flags come first, then the key, its ending zero and the unterminated
        // value. "Title" with a 3-byte value takes 8 + 5 + 1 + 3 = 17 bytes, giving tagBytes 49
        // and a whole tag of 81.
        body.resize(at + 8);
        PutLe32(body.data() + at, std::uint32_t(item.value.size()));
        PutLe32(body.data() + at + 4, 0);  // read-write UTF-8 text
        body.insert(body.end(), item.key.begin(), item.key.end());
        body.push_back(0);
        body.insert(body.end(), item.value.begin(), item.value.end());
        ++count;
    }
    std::vector<std::uint8_t> tag;
    if (count == 0) return tag;
    // The size counts the items and the footer, not the header.
    const std::uint32_t tagBytes = std::uint32_t(body.size() + kHeaderBytes);
    PutHeader(tag, tagBytes, count, kHasHeader | kIsHeader);
    tag.insert(tag.end(), body.begin(), body.end());
    PutHeader(tag, tagBytes, count, kHasHeader);
    return tag;
}

Error AppendApeTag(const char* path, const std::vector<TagItem>& items) {
    const std::vector<std::uint8_t> tag = BuildApeTag(items);
    if (tag.empty()) return Error::kNone;
    std::ofstream out(FilePath(path), std::ios::binary | std::ios::app);
    if (!out) return Error::kIo;
    out.write(reinterpret_cast<const char*>(tag.data()), std::streamsize(tag.size()));
    // Closing flushes the buffer, so a late write failure still shows in the state tested next.
    out.close();
    return out ? Error::kNone : Error::kIo;
}

}  // namespace ape
