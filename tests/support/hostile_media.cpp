#include "support/hostile_media.h"

#include <cstdint>
#include <initializer_list>

namespace hostile_media {

namespace {

void Append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

void Append32(std::string& out, std::uint32_t value) {
    Append16(out, static_cast<std::uint16_t>(value >> 16));
    Append16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

std::string Words32(std::initializer_list<std::uint32_t> values) {
    std::string out;
    for (const std::uint32_t value : values) Append32(out, value);
    return out;
}

std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

std::string Box(std::string_view type, std::string_view payload) {
    std::string out;
    Append32(out, static_cast<std::uint32_t>(8 + payload.size()));
    out += type;
    out += payload;
    return out;
}

// A box with a version and flags word.
std::string FullBox(std::string_view type, std::uint32_t flags, std::string_view payload) {
    return Box(type, Words32({flags}) + std::string(payload));
}

// A counted name in a field of `width` bytes, as the alias record holds its names.
std::string PaddedName(std::string_view name, std::size_t width) {
    std::string out(1, static_cast<char>(name.size()));
    out += name;
    out.resize(1 + width, '\0');
    return out;
}

std::string UnityMatrix() { return Words32({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000}); }

// A Macintosh alias record of the file `name` in the folder "dir" of the volume "Vol".
std::string AliasRecord(std::string_view name) {
    std::string record =
        Zeros(10) + PaddedName("Vol", 27) + Zeros(12) + PaddedName(name, 63) + Zeros(16);
    Append16(record, 1);  // one level up from the alias to the common folder
    Append16(record, 1);  // one level down to the target
    record += Zeros(16);
    const std::string path = "Vol:dir:" + std::string(name);
    Append16(record, 2);  // the absolute path
    Append16(record, static_cast<std::uint16_t>(path.size()));
    record += path;
    if (path.size() % 2) record += '\0';
    Append16(record, 0xFFFF);  // the end
    Append16(record, 0);
    return record;
}

std::string SampleTable(std::uint32_t samples) {
    std::string entry = Zeros(6);
    Append16(entry, 1);            // the first data reference
    entry += Zeros(8);             // version, revision, vendor
    Append16(entry, 1);            // channels
    Append16(entry, 16);           // bits
    entry += Zeros(4);             // compression, packet size
    Append32(entry, 8000u << 16);  // rate
    return Box("stbl", FullBox("stsd", 0, Words32({1}) + Box("sowt", entry)) +
                           FullBox("stts", 0, Words32({1, samples, 1})) +
                           FullBox("stsc", 0, Words32({1, 1, samples, 1})) +
                           FullBox("stsz", 0, Words32({2, samples})) +
                           FullBox("stco", 0, Words32({1, 0})));
}

}  // namespace

std::string HlsPlaylist(std::string_view segment) {
    return "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + std::string(segment) +
           "\n#EXT-X-ENDLIST\n";
}

std::string ConcatList(std::string_view name) {
    return "ffconcat version 1.0\nfile " + std::string(name) + "\n";
}

std::string MovWithExternalReference(std::string_view referenced, int samples) {
    const auto length = static_cast<std::uint32_t>(samples);
    std::string volume;
    Append16(volume, 0x100);
    const std::string mvhd = FullBox("mvhd", 0,
                                     Words32({0, 0, 8000, length, 0x10000}) + volume + Zeros(10) +
                                         UnityMatrix() + Zeros(24) + Words32({2}));
    std::string trackHeader = Words32({0, 0, 1, 0, length}) + Zeros(12) + volume + Zeros(2);
    const std::string tkhd = FullBox("tkhd", 7, trackHeader + UnityMatrix() + Words32({0, 0}));
    const std::string mdhd = FullBox("mdhd", 0, Words32({0, 0, 8000, length, 0}));
    const std::string hdlr = FullBox("hdlr", 0, std::string("mhlr") + "soun" + Zeros(13));
    // Flags 0: the samples are not in this file.
    const std::string dref =
        FullBox("dref", 0, Words32({1}) + FullBox("alis", 0, AliasRecord(referenced)));
    const std::string minf =
        Box("minf", FullBox("smhd", 0, Zeros(4)) + Box("dinf", dref) + SampleTable(length));
    const std::string trak = Box("trak", tkhd + Box("mdia", mdhd + hdlr + minf));
    return Box("ftyp", std::string("qt  ") + Zeros(4) + "qt  ") + Box("moov", mvhd + trak);
}

}  // namespace hostile_media
