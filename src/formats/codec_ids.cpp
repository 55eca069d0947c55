// The codec identifier table: one list of pairs, from which both directions of the
// translation are derived. A pair is written by name (SAME_NAME), so the compiler checks every
// name against the installed libavcodec headers; the values differ between the two numberings
// (H264 is 28 here and 27 in the installed libavcodec).
#include "formats/codec_ids.h"

#include <algorithm>
#include <array>
#include <cstddef>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

#define SAME_NAME(name) \
    TCodecIdPair { ORV_MEDIA_CODEC_ID_##name, AV_CODEC_ID_##name }

// Members left out because the installed libavcodec has no codec of that name:
// MPEG2VIDEO_XVMC, XVID, FFH264 and VOXWARE (dropped from libavcodec), H264_BASELINE, H264_MAIN,
// H264_HIGH and DIVX (this component's own output codes). They translate to AV_CODEC_ID_NONE.
constexpr TCodecIdPair kPairs[] = {
    // "No codec" is spelled differently on the two sides.
    TCodecIdPair{ORV_MEDIA_CODEC_ID_UNKNOWN, AV_CODEC_ID_NONE},
    // Video codecs.
    SAME_NAME(MPEG1VIDEO),
    SAME_NAME(MPEG2VIDEO),
    SAME_NAME(H261),
    SAME_NAME(H263),
    SAME_NAME(RV10),
    SAME_NAME(RV20),
    SAME_NAME(MJPEG),
    SAME_NAME(MJPEGB),
    SAME_NAME(LJPEG),
    SAME_NAME(SP5X),
    SAME_NAME(JPEGLS),
    SAME_NAME(MPEG4),
    SAME_NAME(RAWVIDEO),
    SAME_NAME(MSMPEG4V1),
    SAME_NAME(MSMPEG4V2),
    SAME_NAME(MSMPEG4V3),
    SAME_NAME(WMV1),
    SAME_NAME(WMV2),
    SAME_NAME(H263P),
    SAME_NAME(H263I),
    SAME_NAME(FLV1),
    SAME_NAME(SVQ1),
    SAME_NAME(SVQ3),
    SAME_NAME(DVVIDEO),
    SAME_NAME(HUFFYUV),
    SAME_NAME(CYUV),
    SAME_NAME(H264),
    SAME_NAME(INDEO3),
    SAME_NAME(VP3),
    SAME_NAME(THEORA),
    SAME_NAME(ASV1),
    SAME_NAME(ASV2),
    SAME_NAME(FFV1),
    SAME_NAME(4XM),
    SAME_NAME(VCR1),
    SAME_NAME(CLJR),
    SAME_NAME(MDEC),
    SAME_NAME(ROQ),
    SAME_NAME(INTERPLAY_VIDEO),
    SAME_NAME(XAN_WC3),
    SAME_NAME(XAN_WC4),
    SAME_NAME(RPZA),
    SAME_NAME(CINEPAK),
    SAME_NAME(WS_VQA),
    SAME_NAME(MSRLE),
    SAME_NAME(MSVIDEO1),
    SAME_NAME(IDCIN),
    SAME_NAME(8BPS),
    SAME_NAME(SMC),
    SAME_NAME(FLIC),
    SAME_NAME(TRUEMOTION1),
    SAME_NAME(VMDVIDEO),
    SAME_NAME(MSZH),
    SAME_NAME(ZLIB),
    SAME_NAME(QTRLE),
    SAME_NAME(SNOW),
    SAME_NAME(TSCC),
    SAME_NAME(ULTI),
    SAME_NAME(QDRAW),
    SAME_NAME(VIXL),
    SAME_NAME(QPEG),
    SAME_NAME(PNG),
    SAME_NAME(PPM),
    SAME_NAME(PBM),
    SAME_NAME(PGM),
    SAME_NAME(PGMYUV),
    SAME_NAME(PAM),
    SAME_NAME(FFVHUFF),
    SAME_NAME(RV30),
    SAME_NAME(RV40),
    SAME_NAME(VC1),
    SAME_NAME(WMV3),
    SAME_NAME(LOCO),
    SAME_NAME(WNV1),
    SAME_NAME(AASC),
    SAME_NAME(INDEO2),
    SAME_NAME(FRAPS),
    SAME_NAME(TRUEMOTION2),
    SAME_NAME(BMP),
    SAME_NAME(CSCD),
    SAME_NAME(MMVIDEO),
    SAME_NAME(ZMBV),
    SAME_NAME(AVS),
    SAME_NAME(SMACKVIDEO),
    SAME_NAME(NUV),
    SAME_NAME(KMVC),
    SAME_NAME(FLASHSV),
    SAME_NAME(CAVS),
    SAME_NAME(JPEG2000),
    SAME_NAME(VMNC),
    SAME_NAME(VP5),
    SAME_NAME(VP6),
    SAME_NAME(VP6F),
    SAME_NAME(TARGA),
    SAME_NAME(DSICINVIDEO),
    SAME_NAME(TIERTEXSEQVIDEO),
    SAME_NAME(TIFF),
    SAME_NAME(GIF),
    SAME_NAME(DXA),
    SAME_NAME(DNXHD),
    SAME_NAME(THP),
    SAME_NAME(SGI),
    SAME_NAME(C93),
    SAME_NAME(BETHSOFTVID),
    SAME_NAME(PTX),
    SAME_NAME(TXD),
    SAME_NAME(VP6A),
    SAME_NAME(AMV),
    SAME_NAME(VB),
    SAME_NAME(PCX),
    SAME_NAME(SUNRAST),
    SAME_NAME(INDEO4),
    SAME_NAME(INDEO5),
    SAME_NAME(MIMIC),
    SAME_NAME(RL2),
    SAME_NAME(8SVX_EXP),
    SAME_NAME(8SVX_FIB),
    SAME_NAME(ESCAPE124),
    SAME_NAME(DIRAC),
    SAME_NAME(BFI),
    SAME_NAME(CMV),
    SAME_NAME(MOTIONPIXELS),
    SAME_NAME(TGV),
    SAME_NAME(TGQ),
    SAME_NAME(TQI),
    SAME_NAME(AURA),
    SAME_NAME(AURA2),
    SAME_NAME(V210X),
    SAME_NAME(TMV),
    SAME_NAME(V210),
    SAME_NAME(DPX),
    SAME_NAME(MAD),
    SAME_NAME(FRWU),
    SAME_NAME(FLASHSV2),
    SAME_NAME(CDGRAPHICS),
    SAME_NAME(R210),
    SAME_NAME(ANM),
    // PCM audio.
    SAME_NAME(PCM_S16LE),
    SAME_NAME(PCM_S16BE),
    SAME_NAME(PCM_U16LE),
    SAME_NAME(PCM_U16BE),
    SAME_NAME(PCM_S8),
    SAME_NAME(PCM_U8),
    SAME_NAME(PCM_MULAW),
    SAME_NAME(PCM_ALAW),
    SAME_NAME(PCM_S32LE),
    SAME_NAME(PCM_S32BE),
    SAME_NAME(PCM_U32LE),
    SAME_NAME(PCM_U32BE),
    SAME_NAME(PCM_S24LE),
    SAME_NAME(PCM_S24BE),
    SAME_NAME(PCM_U24LE),
    SAME_NAME(PCM_U24BE),
    SAME_NAME(PCM_S24DAUD),
    SAME_NAME(PCM_ZORK),
    SAME_NAME(PCM_S16LE_PLANAR),
    SAME_NAME(PCM_DVD),
    SAME_NAME(PCM_F32BE),
    SAME_NAME(PCM_F32LE),
    SAME_NAME(PCM_F64BE),
    SAME_NAME(PCM_F64LE),
    SAME_NAME(PCM_BLURAY),
    // ADPCM audio.
    SAME_NAME(ADPCM_IMA_QT),
    SAME_NAME(ADPCM_IMA_WAV),
    SAME_NAME(ADPCM_IMA_DK3),
    SAME_NAME(ADPCM_IMA_DK4),
    SAME_NAME(ADPCM_IMA_WS),
    SAME_NAME(ADPCM_IMA_SMJPEG),
    SAME_NAME(ADPCM_MS),
    SAME_NAME(ADPCM_4XM),
    SAME_NAME(ADPCM_XA),
    SAME_NAME(ADPCM_ADX),
    SAME_NAME(ADPCM_EA),
    SAME_NAME(ADPCM_G726),
    SAME_NAME(ADPCM_CT),
    SAME_NAME(ADPCM_SWF),
    SAME_NAME(ADPCM_YAMAHA),
    SAME_NAME(ADPCM_SBPRO_4),
    SAME_NAME(ADPCM_SBPRO_3),
    SAME_NAME(ADPCM_SBPRO_2),
    SAME_NAME(ADPCM_THP),
    SAME_NAME(ADPCM_IMA_AMV),
    SAME_NAME(ADPCM_EA_R1),
    SAME_NAME(ADPCM_EA_R3),
    SAME_NAME(ADPCM_EA_R2),
    SAME_NAME(ADPCM_IMA_EA_SEAD),
    SAME_NAME(ADPCM_IMA_EA_EACS),
    SAME_NAME(ADPCM_EA_XAS),
    SAME_NAME(ADPCM_EA_MAXIS_XA),
    SAME_NAME(ADPCM_IMA_ISS),
    // AMR audio.
    SAME_NAME(AMR_NB),
    SAME_NAME(AMR_WB),
    // RealAudio.
    SAME_NAME(RA_144),
    SAME_NAME(RA_288),
    // DPCM audio.
    SAME_NAME(ROQ_DPCM),
    SAME_NAME(INTERPLAY_DPCM),
    SAME_NAME(XAN_DPCM),
    SAME_NAME(SOL_DPCM),
    // Other audio.
    SAME_NAME(MP2),
    SAME_NAME(MP3),
    SAME_NAME(AAC),
    SAME_NAME(AC3),
    SAME_NAME(DTS),
    SAME_NAME(VORBIS),
    SAME_NAME(DVAUDIO),
    SAME_NAME(WMAV1),
    SAME_NAME(WMAV2),
    SAME_NAME(MACE3),
    SAME_NAME(MACE6),
    SAME_NAME(VMDAUDIO),
    SAME_NAME(SONIC),
    SAME_NAME(SONIC_LS),
    SAME_NAME(FLAC),
    SAME_NAME(MP3ADU),
    SAME_NAME(MP3ON4),
    SAME_NAME(SHORTEN),
    SAME_NAME(ALAC),
    SAME_NAME(WESTWOOD_SND1),
    SAME_NAME(GSM),
    SAME_NAME(QDM2),
    SAME_NAME(COOK),
    SAME_NAME(TRUESPEECH),
    SAME_NAME(TTA),
    SAME_NAME(SMACKAUDIO),
    SAME_NAME(QCELP),
    SAME_NAME(WAVPACK),
    SAME_NAME(DSICINAUDIO),
    SAME_NAME(IMC),
    SAME_NAME(MUSEPACK7),
    SAME_NAME(MLP),
    SAME_NAME(GSM_MS),
    SAME_NAME(ATRAC3),
    SAME_NAME(APE),
    SAME_NAME(NELLYMOSER),
    SAME_NAME(MUSEPACK8),
    SAME_NAME(SPEEX),
    SAME_NAME(WMAVOICE),
    SAME_NAME(WMAPRO),
    SAME_NAME(WMALOSSLESS),
    SAME_NAME(ATRAC3P),
    SAME_NAME(EAC3),
    SAME_NAME(SIPR),
    SAME_NAME(MP1),
    SAME_NAME(TWINVQ),
    SAME_NAME(TRUEHD),
    SAME_NAME(MP4ALS),
    SAME_NAME(ATRAC1),
    // Subtitles.
    SAME_NAME(DVD_SUBTITLE),
    SAME_NAME(DVB_SUBTITLE),
    SAME_NAME(TEXT),
    SAME_NAME(XSUB),
    SAME_NAME(SSA),
    SAME_NAME(MOV_TEXT),
    SAME_NAME(HDMV_PGS_SUBTITLE),
    SAME_NAME(DVB_TELETEXT),
    // This component's own codes. Only VP8 names a libavcodec codec; it translates by that name.
    SAME_NAME(VP8),
};

#undef SAME_NAME

template <auto Member>
constexpr auto SortedBy() {
    std::array<TCodecIdPair, std::size(kPairs)> sorted{};
    std::copy(std::begin(kPairs), std::end(kPairs), sorted.begin());
    std::sort(sorted.begin(), sorted.end(),
              [](const TCodecIdPair& a, const TCodecIdPair& b) { return a.*Member < b.*Member; });
    return sorted;
}

template <auto Member, std::size_t N>
constexpr bool HasNoDuplicate(const std::array<TCodecIdPair, N>& sorted) {
    return std::adjacent_find(sorted.begin(), sorted.end(),
                              [](const TCodecIdPair& a, const TCodecIdPair& b) {
                                  return a.*Member == b.*Member;
                              }) == sorted.end();
}

constexpr auto kByOrv = SortedBy<&TCodecIdPair::orv>();
constexpr auto kByAv = SortedBy<&TCodecIdPair::av>();

static_assert(HasNoDuplicate<&TCodecIdPair::orv>(kByOrv), "a codec member is listed twice");
static_assert(HasNoDuplicate<&TCodecIdPair::av>(kByAv), "a libavcodec identifier is listed twice");
static_assert(kMpeg2TransportStreamCodecId == AV_CODEC_ID_MPEG2TS);
static_assert(AV_CODEC_ID_NONE == 0);

// The pair whose `Member` equals `value`, or null.
template <auto Member, typename Value, std::size_t N>
const TCodecIdPair* Find(const std::array<TCodecIdPair, N>& sorted, Value value) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), value,
                               [](const TCodecIdPair& pair, Value v) { return pair.*Member < v; });
    return it != sorted.end() && (*it).*Member == value ? &*it : nullptr;
}

}  // namespace

TORVMediaCodecType OrvCodecIdFromAVCodecId(int avCodecId) {
    const TCodecIdPair* pair = Find<&TCodecIdPair::av>(kByAv, avCodecId);
    return pair ? pair->orv : ORV_MEDIA_CODEC_ID_UNKNOWN;
}

int AVCodecIdFromOrvCodecId(TORVMediaCodecType codec) {
    const TCodecIdPair* pair = Find<&TCodecIdPair::orv>(kByOrv, codec);
    return pair ? pair->av : AV_CODEC_ID_NONE;
}

std::span<const TCodecIdPair> MappedCodecIds() { return kByOrv; }
