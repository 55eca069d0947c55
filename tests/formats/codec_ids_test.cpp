// The codec identifier translation against the installed libavcodec numbering.
#include "formats/codec_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

// Checks the translation between the component's codec numbers and libavcodec's in both
// directions, using the library's own header as the reference. Hand-written rows first fix chosen
// values on both sides; then ForEachMember walks every number the enumeration uses, and each must
// either round-trip or be listed in kUnmappedMembers. The list from MappedCodecIds is held against
// the same two functions. The last tests feed numbers without a counterpart, which must come back
// as UNKNOWN or AV_CODEC_ID_NONE.
struct TTellingRow {
    TORVMediaCodecType orv;
    int orvValue;  // the value the contract fixes
    int av;
};

// Rows whose values the contract names, the first and last of each block, and names that begin
// with a digit.
const TTellingRow kTellingRows[] = {
    {ORV_MEDIA_CODEC_ID_UNKNOWN, 0, AV_CODEC_ID_NONE},
    {ORV_MEDIA_CODEC_ID_MPEG1VIDEO, 1, AV_CODEC_ID_MPEG1VIDEO},
    {ORV_MEDIA_CODEC_ID_MPEG4, 13, AV_CODEC_ID_MPEG4},
    {ORV_MEDIA_CODEC_ID_H264, 28, AV_CODEC_ID_H264},
    {ORV_MEDIA_CODEC_ID_4XM, 35, AV_CODEC_ID_4XM},
    {ORV_MEDIA_CODEC_ID_8BPS, 49, AV_CODEC_ID_8BPS},
    {ORV_MEDIA_CODEC_ID_WMV3, 74, AV_CODEC_ID_WMV3},
    {ORV_MEDIA_CODEC_ID_VP6A, 110, AV_CODEC_ID_VP6A},
    {ORV_MEDIA_CODEC_ID_8SVX_EXP, 119, AV_CODEC_ID_8SVX_EXP},
    {ORV_MEDIA_CODEC_ID_ANM, 140, AV_CODEC_ID_ANM},
    {ORV_MEDIA_CODEC_ID_PCM_S16LE, 65536, AV_CODEC_ID_PCM_S16LE},
    {ORV_MEDIA_CODEC_ID_PCM_BLURAY, 65560, AV_CODEC_ID_PCM_BLURAY},
    {ORV_MEDIA_CODEC_ID_ADPCM_IMA_QT, 69632, AV_CODEC_ID_ADPCM_IMA_QT},
    {ORV_MEDIA_CODEC_ID_ADPCM_IMA_WAV, 69633, AV_CODEC_ID_ADPCM_IMA_WAV},
    {ORV_MEDIA_CODEC_ID_ADPCM_IMA_ISS, 69659, AV_CODEC_ID_ADPCM_IMA_ISS},
    {ORV_MEDIA_CODEC_ID_AMR_NB, 73728, AV_CODEC_ID_AMR_NB},
    {ORV_MEDIA_CODEC_ID_RA_288, 77825, AV_CODEC_ID_RA_288},
    {ORV_MEDIA_CODEC_ID_SOL_DPCM, 81923, AV_CODEC_ID_SOL_DPCM},
    {ORV_MEDIA_CODEC_ID_MP2, 86016, AV_CODEC_ID_MP2},
    {ORV_MEDIA_CODEC_ID_MP3, 86017, AV_CODEC_ID_MP3},
    {ORV_MEDIA_CODEC_ID_AAC, 86018, AV_CODEC_ID_AAC},
    {ORV_MEDIA_CODEC_ID_APE, 86051, AV_CODEC_ID_APE},
    {ORV_MEDIA_CODEC_ID_ATRAC1, 86065, AV_CODEC_ID_ATRAC1},
    {ORV_MEDIA_CODEC_ID_DVD_SUBTITLE, 94208, AV_CODEC_ID_DVD_SUBTITLE},
    {ORV_MEDIA_CODEC_ID_DVB_TELETEXT, 94215, AV_CODEC_ID_DVB_TELETEXT},
    {ORV_MEDIA_CODEC_ID_VP8, 94216, AV_CODEC_ID_VP8},
};

TEST(CodecIds, TellingRowsTranslateBothWays) {
    // The two numberings really differ: a plain cast would be wrong.
    ASSERT_NE(int{AV_CODEC_ID_H264}, int{ORV_MEDIA_CODEC_ID_H264});
    for (const TTellingRow& row : kTellingRows) {
        SCOPED_TRACE(row.orvValue);
        // Pins the enumerator's own number. A member inserted in the middle of a block would shift
        // the later ones, and the two translations could still agree with each other.
        EXPECT_EQ(int{row.orv}, row.orvValue);
        EXPECT_EQ(OrvCodecIdFromAVCodecId(row.av), row.orv);
        EXPECT_EQ(AVCodecIdFromOrvCodecId(row.orv), row.av);
    }
}

// The members without a libavcodec codec of the same name.
const std::set<int> kUnmappedMembers = {
    ORV_MEDIA_CODEC_ID_MPEG2VIDEO_XVMC, ORV_MEDIA_CODEC_ID_XVID,
    ORV_MEDIA_CODEC_ID_FFH264,          ORV_MEDIA_CODEC_ID_VOXWARE,
    ORV_MEDIA_CODEC_ID_H264_BASELINE,   ORV_MEDIA_CODEC_ID_H264_MAIN,
    ORV_MEDIA_CODEC_ID_H264_HIGH,       ORV_MEDIA_CODEC_ID_DIVX,
};

// Walks every member of TORVMediaCodecType, block by block.
template <typename Visit>
void ForEachMember(Visit visit) {
    struct TBlock {
        int first;
        int count;
    };
    // Each block is a first value and a count, so {65536, 25} visits 65536 to 65560, which is
    // PCM_BLURAY. The counts add up to 265; a new member needs its block and the totals in the
    // test below changed together.
    constexpr TBlock kBlocks[] = {{0, 141},   {65536, 25}, {69632, 28}, {73728, 2}, {77824, 2},
                                  {81920, 4}, {86016, 50}, {94208, 8},  {94216, 5}};
    for (const TBlock& block : kBlocks) {
        for (int value = block.first; value < block.first + block.count; ++value) {
            visit(static_cast<TORVMediaCodecType>(value));
        }
    }
}

TEST(CodecIds, Translates257Of265MembersAndRoundTripsEach) {
    int members = 0;
    int mapped = 0;
    ForEachMember([&](TORVMediaCodecType member) {
        SCOPED_TRACE(int{member});
        ++members;
        const int av = AVCodecIdFromOrvCodecId(member);
        // Returning early keeps these eight out of the count, 265 - 8 = 257, and out of the round
        // trip: NONE translates back to UNKNOWN, never to them.
        if (kUnmappedMembers.count(member)) {
            EXPECT_EQ(av, AV_CODEC_ID_NONE);
            return;
        }
        ++mapped;
        // UNKNOWN is the one mapped member whose library id is NONE. For any other member, NONE
        // means that its row is missing.
        EXPECT_TRUE(av != AV_CODEC_ID_NONE || member == ORV_MEDIA_CODEC_ID_UNKNOWN);
        // This also proves that no two mapped members share a library id, since the way back can
        // return only one of them.
        EXPECT_EQ(OrvCodecIdFromAVCodecId(av), member);
    });
    EXPECT_EQ(members, 265);
    EXPECT_EQ(mapped, 257);

    const auto pairs = MappedCodecIds();
    ASSERT_EQ(pairs.size(), 257u);
    // The list must ascend by the component's number, not by the library's.
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(),
                               [](const auto& a, const auto& b) { return a.orv < b.orv; }));
    for (const TCodecIdPair& pair : pairs) {
        SCOPED_TRACE(int{pair.orv});
        EXPECT_EQ(OrvCodecIdFromAVCodecId(pair.av), pair.orv);
        EXPECT_EQ(AVCodecIdFromOrvCodecId(pair.orv), pair.av);
    }
}

// Library codecs newer than the enumeration, special ids and plain nonsense all end as UNKNOWN, so
// that answer does not tell them apart.
TEST(CodecIds, CurrentIdsWithoutMemberAreUnknown) {
    for (int av : {int{AV_CODEC_ID_HEVC}, int{AV_CODEC_ID_AV1}, int{AV_CODEC_ID_VP9},
                   int{AV_CODEC_ID_OPUS}, int{AV_CODEC_ID_PROBE}, int{AV_CODEC_ID_MPEG2TS},
                   int{AV_CODEC_ID_WRAPPED_AVFRAME}, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(av);
        EXPECT_EQ(OrvCodecIdFromAVCodecId(av), ORV_MEDIA_CODEC_ID_UNKNOWN);
    }
    // The transport stream id has no member and is lost in translation, so the constant carries
    // the library's raw number and must match the header.
    EXPECT_EQ(kMpeg2TransportStreamCodecId, int{AV_CODEC_ID_MPEG2TS});
}

TEST(CodecIds, ValuesOutsideTheEnumerationHaveNoLibraryId) {
    // The values lie just outside the blocks: 141 follows the first one, 65535 and 65561 enclose
    // the PCM block, and 94221 follows the last.
    for (int value : {-1, 141, 65535, 65561, 94221, INT_MAX}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(AVCodecIdFromOrvCodecId(static_cast<TORVMediaCodecType>(value)),
                  AV_CODEC_ID_NONE);
    }
}

}  // namespace
