// The descriptor counts the bytes that followed the samples in the WAV file; encoders often count
// more than they stored. The decoder reads what the file holds after the frames and before its
// tags, as the reference decoder does, and gives back the WAV file the reference gives, or the
// source itself where the reference cuts a WAV file's own ID3v1 tag; the MD5 still tells a file
// whose bytes were cut. The reference's columns were measured with its console program (10.75),
// and are checked again where it is beside the project.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/ape/ape_tag.h"
#include "audio/ape/byte_order.h"
#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio/ape/wav_input.h"
#include "audio_ape/wav_data.h"
#include "media_fixtures.h"
#include "test_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTerminatingCountAt = 32;  // in the descriptor
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

// What the WAV file had after its samples: nothing, a chunk, an ID3v1 tag of its own, or both.
enum class Trailer { kNone, kChunk, kId3v1, kChunkAndId3v1 };
// What follows the frames and the trailer in the file.
enum class End { kNothing, kApeTag, kId3v1, kApeTagAndId3v1, kJunk };

struct TClaim {
    const char* what;
    Trailer trailer;
    End end;
    std::uint32_t claim;  // the descriptor's count, patched
    // The bytes after the samples in the reference's decoded WAV file: the last `kept` bytes
    // before the tags, or before the file's end when `toTheEnd`.
    std::size_t kept;
    bool toTheEnd;
    bool referenceVerifies;
    bool oursVerifies;
    // Ours gives back the source WAV file where the reference cuts it.
    bool oursAreTheSource;
};

constexpr std::size_t kChunkBytes = 28;
constexpr std::size_t kId3v1Bytes = 128;
constexpr std::size_t kJunkBytes = 50;
constexpr Trailer kNone = Trailer::kNone;
constexpr Trailer kChunk = Trailer::kChunk;

const TClaim kClaims[] = {
    {"no trailer, counted as none", kNone, End::kNothing, 0, 0, false, true, true, false},
    {"no trailer, counted as one byte", kNone, End::kNothing, 1, 0, false, true, true, false},
    {"no trailer, counted as 4 GiB", kNone, End::kNothing, kAll, 0, false, true, true, false},
    {"no trailer, counted into an APE tag", kNone, End::kApeTag, 100, 0, false, true, true, false},
    {"no trailer, counted into an ID3v1 tag", kNone, End::kId3v1, 200, 0, false, true, true, false},
    {"no trailer, counted over both tags", kNone, End::kApeTagAndId3v1, kAll, 0, false, true, true,
     false},
    {"chunk counted exactly", kChunk, End::kNothing, 28, kChunkBytes, false, true, true, false},
    {"chunk counted one byte more", kChunk, End::kNothing, 29, kChunkBytes, false, true, true,
     false},
    {"chunk counted as 4 GiB", kChunk, End::kNothing, kAll, kChunkBytes, false, true, true, false},
    {"chunk counted into an APE tag", kChunk, End::kApeTag, 29, kChunkBytes, false, true, true,
     false},
    {"chunk counted as 2 GiB before an APE tag", kChunk, End::kApeTag, 0x7FFFFFFF, kChunkBytes,
     false, true, true, false},
    {"chunk counted into an ID3v1 tag", kChunk, End::kId3v1, 1000, kChunkBytes, false, true, true,
     false},
    {"chunk counted with an ID3v1 tag after it", kChunk, End::kId3v1, 28 + 128, kChunkBytes, false,
     true, true, false},
    // A WAV file's own ID3v1 tag is kept as its 128 terminating bytes; so a count of 128 takes
    // an ID3v1 tag at the end for that data.
    {"the WAV file's own ID3v1 tag, counted exactly", Trailer::kId3v1, End::kNothing, 128,
     kId3v1Bytes, true, true, true, false},
    {"no trailer, an ID3v1 tag counted as 128 bytes", kNone, End::kId3v1, 128, kId3v1Bytes, true,
     false, false, false},
    {"no trailer, both tags counted as 128 bytes", kNone, End::kApeTagAndId3v1, 128, kId3v1Bytes,
     true, false, false, false},
    // Counted short: the decoded file ends with the last bytes counted, and the MD5 of the whole
    // no longer matches.
    {"chunk counted one byte short", kChunk, End::kNothing, 27, 27, false, false, false, false},
    {"chunk counted as none", kChunk, End::kNothing, 0, 0, false, false, false, false},
    {"chunk counted as one byte before an APE tag", kChunk, End::kApeTag, 1, 1, false, false, false,
     false},
    // Bytes that were never hashed stand after the frames: both decoders give them back, but
    // the reference checks no MD5 when the count passes the file's end, and ours tells them.
    {"junk after the frames, counted past it", kNone, End::kJunk, 200, kJunkBytes, false, true,
     false, false},
    {"junk after the frames, counted as none", kNone, End::kJunk, 0, 0, false, true, true, false},
    // A WAV file's own ID3v1 tag after a chunk, counted whole: the reference takes the tag for
    // one of the file's and cuts it; ours takes it whole, as the MD5 confirms.
    {"the WAV file's own chunk and ID3v1 tag, counted exactly", Trailer::kChunkAndId3v1,
     End::kNothing, 28 + 128, kChunkBytes, false, true, true, true},
};

bool HasChunk(Trailer trailer) {
    return trailer == Trailer::kChunk || trailer == Trailer::kChunkAndId3v1;
}
bool HasId3v1(Trailer trailer) {
    return trailer == Trailer::kId3v1 || trailer == Trailer::kChunkAndId3v1;
}
std::size_t TrailerBytes(Trailer trailer) {
    return (HasChunk(trailer) ? kChunkBytes : 0) + (HasId3v1(trailer) ? kId3v1Bytes : 0);
}

std::vector<std::uint8_t> Id3v1Tag() {
    std::vector<std::uint8_t> tag(kId3v1Bytes, 'x');
    std::copy_n("TAG", 3, tag.begin());
    return tag;
}

// The test vector's PCM, and what followed its samples.
std::vector<std::uint8_t> SourceWav(Trailer trailer) {
    std::vector<std::uint8_t> wav =
        ape_test::ReadBytes(fs::path(MURAVEL_APE_REPO_VECTORS) / "tiny16.wav");
    if (HasChunk(trailer)) {
        const std::string chunk = std::string("LIST") + char(20) + std::string(3, '\0') +
                                  "INFOISFT" + char(8) + std::string(3, '\0') + "muravel!";
        wav.insert(wav.end(), chunk.begin(), chunk.end());
        ape::PutLe32(wav.data() + 4, std::uint32_t(wav.size() - 8));
    }
    if (HasId3v1(trailer)) {
        const std::vector<std::uint8_t> tag = Id3v1Tag();
        wav.insert(wav.end(), tag.begin(), tag.end());
    }
    return wav;
}

// Appends what `end` says; the bytes that stand before the tags.
std::size_t Append(std::vector<std::uint8_t>& file, End end) {
    const auto apeTag = ape::BuildApeTag({{"Artist", "Someone"}, {"Title", "Thing"}});
    const std::vector<std::uint8_t> id3v1 = Id3v1Tag();
    if (end == End::kApeTag || end == End::kApeTagAndId3v1)
        file.insert(file.end(), apeTag.begin(), apeTag.end());
    if (end == End::kId3v1 || end == End::kApeTagAndId3v1)
        file.insert(file.end(), id3v1.begin(), id3v1.end());
    for (std::size_t i = 0; end == End::kJunk && i < kJunkBytes; ++i)
        file.push_back(std::uint8_t(i * 7 + 1));
    return end == End::kJunk ? kJunkBytes : 0;
}

struct TPatched {
    std::vector<std::uint8_t> file;
    std::size_t framesEnd = 0;  // where the bytes after the frames start
    std::size_t tagsAt = 0;     // where the tags start, the WAV file's own ID3v1 tag among them
};

// The file as a case makes it.
TPatched PatchedFile(const TClaim& claim) {
    const std::vector<std::uint8_t> source = SourceWav(claim.trailer);
    ape::WavInput input;  // views into `source`
    EXPECT_EQ(ape::ParseWav(source, input), ape::Error::kNone);
    TPatched patched;
    EXPECT_EQ(ape::Encode(input, 2000, patched.file), ape::Error::kNone);
    const std::size_t trailer = TrailerBytes(claim.trailer);
    EXPECT_EQ(ape::Le32(patched.file.data() + kTerminatingCountAt), trailer);
    patched.framesEnd = patched.file.size() - trailer;
    patched.tagsAt = patched.file.size() - (HasId3v1(claim.trailer) ? kId3v1Bytes : 0) +
                     Append(patched.file, claim.end);
    ape::PutLe32(patched.file.data() + kTerminatingCountAt, claim.claim);
    return patched;
}

// The WAV file the reference decodes: the source's header and samples, then the last `kept`
// bytes before the tags or the file's end.
std::vector<std::uint8_t> ReferenceWav(const TClaim& claim, const TPatched& patched) {
    std::vector<std::uint8_t> wav = SourceWav(claim.trailer);
    wav.resize(wav.size() - TrailerBytes(claim.trailer));
    const std::size_t end = claim.toTheEnd ? patched.file.size() : patched.tagsAt;
    EXPECT_GE(end - patched.framesEnd, claim.kept);
    wav.insert(wav.end(), patched.file.begin() + std::ptrdiff_t(end - claim.kept),
               patched.file.begin() + std::ptrdiff_t(end));
    return wav;
}

#ifdef MURAVEL_APE_REFERENCE_ENCODER
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
#endif

// Where the reference program is beside the project, its columns are checked on the same file.
void ExpectReferenceAnswers(const TClaim& claim, const std::vector<std::uint8_t>& file,
                            const std::vector<std::uint8_t>& expected) {
#ifdef MURAVEL_APE_REFERENCE_ENCODER
    const fs::path reference = MURAVEL_APE_REFERENCE_ENCODER;
    const fs::path dir = fixtures::OwnTestDirectory("muravel-terminating");
    WriteBytes(dir / "in.ape", file);
    const std::string program =
        fixtures::Quoted(reference) + " " + fixtures::Quoted(dir / "in.ape");
    int status = -1;
    fixtures::Run(program + " " + fixtures::Quoted(dir / "out.wav") + " -d >/dev/null 2>&1",
                  &status);
    EXPECT_EQ(status, 0) << "the reference does not decode it";
    const std::vector<std::uint8_t> theirs = ape_test::ReadBytes(dir / "out.wav");
    EXPECT_TRUE(theirs == expected) << "the reference decodes " << theirs.size() << " bytes, not "
                                    << expected.size() << " or not these";
    fixtures::Run(program + " -v >/dev/null 2>&1", &status);
    EXPECT_EQ(status == 0, claim.referenceVerifies) << "the reference verifies otherwise";
    fs::remove_all(dir);
#else
    (void)claim, (void)file, (void)expected;
#endif
}

TEST(TerminatingDataTest, EveryCountTheReferenceDecodesDecodesToItsBytes) {
    for (const TClaim& claim : kClaims) {
        SCOPED_TRACE(claim.what);
        const TPatched patched = PatchedFile(claim);
        const std::vector<std::uint8_t>& file = patched.file;
        const std::vector<std::uint8_t> expected = ReferenceWav(claim, patched);
        if (claim.kept == TrailerBytes(claim.trailer) && claim.end != End::kJunk) {
            EXPECT_TRUE(expected == SourceWav(claim.trailer)) << "the case's reference column";
        }
        ExpectReferenceAnswers(claim, file, expected);

        ape::Decoder decoder;
        ASSERT_EQ(decoder.Open(file), ape::Error::kNone);
        std::vector<std::uint8_t> decoded;
        ape::MemorySink sink(decoded);
        EXPECT_EQ(ape::DecodeTo(decoder, sink, nullptr), ape::Error::kNone);
        const std::vector<std::uint8_t> ours =
            claim.oursAreTheSource ? SourceWav(claim.trailer) : expected;
        EXPECT_TRUE(decoded == ours)
            << "decoded " << decoded.size() << " bytes, not " << ours.size() << " or not these";
        EXPECT_EQ(decoder.CheckMd5(),
                  claim.oursVerifies ? ape::Error::kNone : ape::Error::kMd5Mismatch);
    }
}

}  // namespace
