#include "conversion/pre_pass_command.h"

#include "conversion/classic_line.h"
#include "conversion/number_text.h"
#include "conversion/tool_file_name.h"
#include "conversion/wide_piece.h"

namespace conversion {

namespace {

// The WAV muxer's encoder that keeps a deep input's samples; null for its default, 16 bits.
const wchar_t* DeepPcmEncoder(TORVMediaCodecType codec) {
    switch (codec) {
        case ORV_MEDIA_CODEC_ID_PCM_S24LE:
        case ORV_MEDIA_CODEC_ID_PCM_S24BE:
        case ORV_MEDIA_CODEC_ID_PCM_U24LE:
        case ORV_MEDIA_CODEC_ID_PCM_U24BE:
        case ORV_MEDIA_CODEC_ID_PCM_S24DAUD:
        case ORV_MEDIA_CODEC_ID_PCM_DVD:
        case ORV_MEDIA_CODEC_ID_PCM_BLURAY:
            return L"pcm_s24le";
        case ORV_MEDIA_CODEC_ID_PCM_S32LE:
        case ORV_MEDIA_CODEC_ID_PCM_S32BE:
        case ORV_MEDIA_CODEC_ID_PCM_U32LE:
        case ORV_MEDIA_CODEC_ID_PCM_U32BE:
            return L"pcm_s32le";
        case ORV_MEDIA_CODEC_ID_PCM_F32LE:
        case ORV_MEDIA_CODEC_ID_PCM_F32BE:
            return L"pcm_f32le";
        case ORV_MEDIA_CODEC_ID_PCM_F64LE:
        case ORV_MEDIA_CODEC_ID_PCM_F64BE:
            return L"pcm_f64le";
        default:
            return nullptr;
    }
}

}  // namespace

bool IsPrePassCodec(TORVMediaCodecType codec) {
    return (codec >= ORV_MEDIA_CODEC_ID_PCM_S8 && codec <= ORV_MEDIA_CODEC_ID_PCM_ZORK) ||
           (codec >= ORV_MEDIA_CODEC_ID_PCM_DVD && codec <= ORV_MEDIA_CODEC_ID_PCM_F64LE) ||
           codec == ORV_MEDIA_CODEC_ID_QCELP;
}

TPrePassCommand BuildPrePassCommand(std::string_view inputUtf8, int channels, int sampleRate,
                                    std::string_view wavUtf8, TORVMediaCodecType inputCodec,
                                    TPrePassInterval interval) {
    const std::wstring inputName = WidePiece(inputUtf8);
    const std::wstring wavPath = WidePiece(wavUtf8);
    const bool seeks = interval.startOffset != 0.0;
    const bool limited = interval.duration > 0.0;
    const std::wstring start = FixedText(interval.startOffset, 2);
    const std::wstring length = FixedText(interval.duration, 2);

    // The classic tool cuts as its WAV stage does, after the input: it decodes up to the start,
    // which the old tool did exactly only there.
    std::wstring cut;
    if (seeks) cut += L" -ss " + start;
    if (limited) cut += L" -t " + length;
    CClassicLine classic;
    classic.Options(L"-y -i ")
        .QuotedName(ClassicToolFileName(inputName))
        .Options(cut + L" -vn -ac " + std::to_wstring(channels) + L" -ar " +
                 std::to_wstring(sampleRate) + L" -f wav ")
        .BareName(ClassicToolFileName(wavPath));

    // The current tool seeks the input itself, which skips what comes before the start instead
    // of decoding it, and still starts at the exact sample. An unknown channel count or rate is
    // left to the tool rather than asked for as 0.
    std::vector<std::wstring> current = {L"-y"};
    if (seeks) current.insert(current.end(), {L"-ss", start});
    const std::vector<std::wstring> input = ToolInputArguments(inputName);
    current.insert(current.end(), input.begin(), input.end());
    current.emplace_back(L"-vn");
    if (limited) current.insert(current.end(), {L"-t", length});
    if (channels > 0) current.insert(current.end(), {L"-ac", std::to_wstring(channels)});
    if (sampleRate > 0) current.insert(current.end(), {L"-ar", std::to_wstring(sampleRate)});
    if (const wchar_t* encoder = DeepPcmEncoder(inputCodec))
        current.insert(current.end(), {L"-c:a", encoder});
    current.insert(current.end(), {L"-f", L"wav", ToolFileArgument(wavPath)});
    return {classic.Text(), classic.Arguments(), std::move(current)};
}

}  // namespace conversion
