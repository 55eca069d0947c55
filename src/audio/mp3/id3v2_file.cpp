/*
 * Lengthens the ID3v2 tag at the head of an MP3 file in memory, writes it and the remaining bytes
 * to a temporary copy, then moves that copy over the file. One input stream serves both steps:
 * CompletedTag leaves it just behind the old tag, where WriteCopy goes on reading.
 */
#include "audio/mp3/id3v2_file.h"

#include <fstream>
#include <optional>
#include <string>

#include "platform/files.h"

namespace audio {

namespace {

std::optional<std::string> CompletedTag(std::ifstream& in, const std::vector<TClippedRest>& rests) {
    std::string tag(10, '\0');
    if (!in.read(tag.data(), static_cast<std::streamsize>(tag.size()))) return std::nullopt;
    const std::optional<std::size_t> size = Id3v2TagSize(tag);
    if (!size) return std::nullopt;
    // The size counts the ten header bytes, so it is at least 10 and the subtraction below cannot
    // wrap.
    tag.resize(*size);
    if (!in.read(tag.data() + 10, static_cast<std::streamsize>(*size - 10))) return std::nullopt;
    return AppendToId3v2Frames(tag, rests);
}

// Inserting an empty stream buffer would set the failbit, so a file that ends with its tag skips
// that step.
bool WriteCopy(const std::filesystem::path& copy, const std::string& tag, std::ifstream& in) {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << tag;
    // The rest of the file as it is: the encoder's audio frames and its version 1 tag.
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    // Closing flushes the last bytes, so the state is tested only afterwards.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

bool AppendToId3v2File(const std::filesystem::path& mp3, const std::vector<TClippedRest>& rests,
                       conversion::CRunEnd& end) {
    std::ifstream in(mp3, std::ios::binary);
    const std::optional<std::string> tag = in ? CompletedTag(in, rests) : std::nullopt;
    if (!tag) return false;
    const std::optional<std::filesystem::path> copy =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "orv");
    if (!copy) return false;
    end.AddTemporary(*copy);
    const bool written = WriteCopy(*copy, *tag, in);
    in.close();
    if (written && platform::MoveFile(*copy, mp3)) {
        end.ReleaseTemporary(*copy);
        return true;
    }
    platform::DeleteFile(*copy);
    end.ReleaseTemporary(*copy);
    return false;
}

}  // namespace audio
