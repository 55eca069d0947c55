// Values a host compiles into its own binary: enumeration values, record layouts, identifiers.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "com/interfaces.h"
#include "muravel/muravel.h"

namespace {

// The enumerations are passed as arguments and stored in records, so another underlying size would
// change what a host's compiled calls and field offsets mean.
static_assert(sizeof(TORVVideoFormatType) == 4 && sizeof(TORVAudioFormatType) == 4 &&
              sizeof(TORVConverterErrorCode) == 4 && sizeof(EExtendedType) == 4 &&
              sizeof(TORVMediaContainerType) == 4 && sizeof(TORVMediaCodecType) == 4);

// Samples spread from -3 to 56: an enumerator inserted or lost between two of them shifts the
// later values and stops the build here.
static_assert(ORV_VIDEO_FORMAT_SAME_AS_INPUT == -3 && ORV_VIDEO_FORMAT_MJPEG == 7 &&
              ORV_VIDEO_FORMAT_JAMAICA == 12 && ORV_VIDEO_FORMAT_H264_MAIN == 21 &&
              ORV_VIDEO_FORMAT_H264_HIGH == 31 && ORV_VIDEO_FORMAT_H264_PSP_HARD == 41 &&
              ORV_VIDEO_FORMAT_AVI_FOR_WII == 50 && ORV_VIDEO_FORMAT_M2TS == 56);
// SAME_AS_INPUT has the same value, -3, as in the video enumeration.
static_assert(ORV_AUDIO_FORMAT_SAME_AS_INPUT == -3 && ORV_AUDIO_FORMAT_AAC_2 == 4 &&
              ORV_AUDIO_FORMAT_OGG == 8 && ORV_AUDIO_FORMAT_APE == 13 &&
              ORV_AUDIO_FORMAT_AC3 == 14 && ORV_AUDIO_FORMAT_PCM_S16LE == 20 &&
              ORV_AUDIO_FORMAT_M4A == 24);
static_assert(ORV_CONVERTER_ERROR_SUCCESS == 0 && ORV_CONVERTER_ERROR_OPEN_FAILED == 8 &&
              ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC == 10 &&
              ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE == 15);
static_assert(CMD_SAME_QUALITY == 0 && CMD_FFMEPG_ADDITIONAL == 1);
static_assert(ORV_MEDIA_CONTAINER_UNKNOWN == 0 && ORV_MEDIA_CONTAINER_IMAGE2 == 7 &&
              ORV_MEDIA_CONTAINER_M2TS == 17);

// Codec identifiers a host may have stored, and the libavcodec values they must keep.
static_assert(ORV_MEDIA_CODEC_ID_MPEG4 == 13 && ORV_MEDIA_CODEC_ID_H264 == 28 &&
              ORV_MEDIA_CODEC_ID_WMV3 == 74 && ORV_MEDIA_CODEC_ID_MP3 == 86017 &&
              ORV_MEDIA_CODEC_ID_AAC == 86018 && ORV_MEDIA_CODEC_ID_VP8 == 94216 &&
              ORV_MEDIA_CODEC_ID_DIVX == 94220);

// Each codec block: its first value and, through its last member, its length. A member lost or
// added in the middle of a block moves the last one.
struct CodecBlock {
    // Both ends must belong to one run of consecutive values, as the length is worked out from
    // their difference.
    TORVMediaCodecType first;
    TORVMediaCodecType last;
    // Written as a number so that a block moved as a whole is noticed, which the difference
    // between last and first would not show.
    int firstValue;
    // Counts both ends, so last is firstValue + count - 1: the block at 0x17000 (94208) with 8
    // values ends at 94215.
    int count;
};
// A codec added at the end of a block needs a new last and count here, and a new total in
// CodecBlocksHold.
constexpr CodecBlock kCodecBlocks[] = {
    {ORV_MEDIA_CODEC_ID_UNKNOWN, ORV_MEDIA_CODEC_ID_ANM, 0, 141},
    {ORV_MEDIA_CODEC_ID_PCM_S16LE, ORV_MEDIA_CODEC_ID_PCM_BLURAY, 0x10000, 25},
    {ORV_MEDIA_CODEC_ID_ADPCM_IMA_QT, ORV_MEDIA_CODEC_ID_ADPCM_IMA_ISS, 0x11000, 28},
    {ORV_MEDIA_CODEC_ID_AMR_NB, ORV_MEDIA_CODEC_ID_AMR_WB, 0x12000, 2},
    {ORV_MEDIA_CODEC_ID_RA_144, ORV_MEDIA_CODEC_ID_RA_288, 0x13000, 2},
    {ORV_MEDIA_CODEC_ID_ROQ_DPCM, ORV_MEDIA_CODEC_ID_SOL_DPCM, 0x14000, 4},
    {ORV_MEDIA_CODEC_ID_MP2, ORV_MEDIA_CODEC_ID_ATRAC1, 0x15000, 50},
    {ORV_MEDIA_CODEC_ID_DVD_SUBTITLE, ORV_MEDIA_CODEC_ID_DVB_TELETEXT, 0x17000, 8},
    {ORV_MEDIA_CODEC_ID_VP8, ORV_MEDIA_CODEC_ID_DIVX, 94216, 5},
};
// Evaluated by the compiler through the static_assert below, so a wrong block stops the build and
// no test has to run.
constexpr bool CodecBlocksHold() {
    int total = 0;
    for (const CodecBlock& block : kCodecBlocks) {
        // The last block, for example, gives 94220 - 94216 + 1 = 5. A gap inside a block would
        // make the difference too large, a missing member too small.
        if (block.first != block.firstValue || block.last - block.first + 1 != block.count)
            return false;
        total += block.count;
    }
    // 141 + 25 + 28 + 2 + 2 + 4 + 50 + 8 + 5 = 265. The loop can only judge the rows it finds; the
    // total also notices a row that was dropped from the table.
    return total == 265;
}
static_assert(CodecBlocksHold());
// The component's own codes continue the subtitle numbering without a gap.
static_assert(ORV_MEDIA_CODEC_ID_VP8 == ORV_MEDIA_CODEC_ID_DVB_TELETEXT + 1);

// Where a host puts the fields: the double after four bytes of padding.
static_assert(offsetof(TORVVideoStreamOptions, dFrameRate) == 24);
static_assert(offsetof(TORVVideoStreamOptions, nFormatType) == 40);
// The format type at 40 ends at 44, and the double's alignment of 8 rounds the size up to 48. An
// array of records or a copy by size depends on this tail.
static_assert(sizeof(TORVVideoStreamOptions) == 48);
static_assert(offsetof(TORVAudioStreamOptions, nFormatType) == 28);
// The four-byte format type at 28 ends exactly at 32, so there is no padding at the end.
static_assert(sizeof(TORVAudioStreamOptions) == 32);

// Interface, class, library and record identifiers share one list because a GUID must be unique
// across all these uses, not just within one.
TEST(ContractIdentifiers, AreDistinctFromEachOtherAndFromTheBaseInterfaces) {
    const std::vector<GUID> ids = {
        IID_IVideoConverter,
        IID_IVideoConverter2,
        IID_IVideoConverter3,
        IID_IVideoConverter4,
        IID_IVideoConverter5,
        IID_IVideoConverter6,
        IID_IAudioTrackExtractor,
        IID_IAVInformationExtractor,
        IID_IAVInformationExtractor2,
        IID_IOrvIntegrator,
        CLSID_CVideoConverter,
        LIBID_Muravel,
        GUID_TORVVideoStreamOptions,
        GUID_TORVAudioStreamOptions,
        IID_IUnknown,
        IID_IDispatch,
        IID_IProvideClassInfo,
        GUID_NULL,
    };
    // Compares each pair once, 153 pairs for the 18 entries, and goes on after a clash so that one
    // run reports them all.
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_FALSE(ids[i] == ids[j]) << "entries " << i << " and " << j;
}

}  // namespace
