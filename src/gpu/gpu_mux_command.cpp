#include "gpu/gpu_mux_command.h"

#include <string_view>

#include "conversion/classic_line.h"
#include "conversion/tool_file_name.h"
#include "formats/output_formats.h"

namespace conversion {

namespace {

constexpr std::int32_t kAacCodecId = 0x15002;

struct TAudioCodecPiece {
    std::wstring_view classic;  // with its leading space; a single space names nothing
    std::wstring_view current;  // the encoder; empty: the container's default
};

// The codec of an encoded output audio format. Formats outside the GPU road's own list name no
// codec in the classic text; the current dialect names the format's encoder all the same.
TAudioCodecPiece AudioCodecPiece(TORVAudioFormatType format) {
    switch (format) {
        case ORV_AUDIO_FORMAT_AAC:
        case ORV_AUDIO_FORMAT_AAC_2:
            return {L" -acodec libvo_aacenc", L"aac"};
        case ORV_AUDIO_FORMAT_MP3:
            return {L" -acodec libmp3lame", L"libmp3lame"};
        case ORV_AUDIO_FORMAT_MP2:
            return {L" -acodec mp2", L"mp2"};
        case ORV_AUDIO_FORMAT_AMR_NB:
            return {L" -acodec libopencore_amrnb", L"libopencore_amrnb"};
        case ORV_AUDIO_FORMAT_WMAV2:
            return {L" -acodec wmav2", L"wmav2"};
        case ORV_AUDIO_FORMAT_PCM_S16LE:
            return {L" -acodec pcm_s16le", L"pcm_s16le"};
        case ORV_AUDIO_FORMAT_PCM_S32LE:
            return {L" -acodec pcm_s32le", L"pcm_s32le"};
        case ORV_AUDIO_FORMAT_PCM_U8:
            return {L" -acodec pcm_u8", L"pcm_u8"};
        case ORV_AUDIO_FORMAT_VORBIS:
            return {L" ", L"libvorbis"};
        default:
            return {L"", AudioFormatRow(format).mainCodec.current};
    }
}

void Add(std::vector<std::wstring>& args, std::initializer_list<std::wstring> more) {
    args.insert(args.end(), more);
}

// The audio part in both dialects.
void AddAudio(const TGpuMuxInput& in, CClassicLine& classic, std::vector<std::wstring>& current) {
    if (in.inputAudioCodecName.empty() || in.audioFormat == ORV_AUDIO_FORMAT_UNKNOWN) {
        classic.Options(L" -an");
        current.emplace_back(L"-an");
        return;
    }
    if (in.audioFormat == ORV_AUDIO_FORMAT_RAW) {
        classic.Options(L" -acodec copy");
        Add(current, {L"-c:a", L"copy"});
        return;
    }
    if (in.audioFormat == ORV_AUDIO_FORMAT_SAME_AS_INPUT) {
        classic.Options(L" -acodec " + in.inputAudioCodecName + L" -ab " +
                        std::to_wstring(in.inputAudioBitrate));
        Add(current, {L"-c:a", in.inputAudioCodecName});
        if (in.inputAudioBitrate != 0)
            Add(current, {L"-b:a", std::to_wstring(in.inputAudioBitrate)});
        return;
    }
    if (in.audioFormat < 0) return;
    const TAudioCodecPiece codec = AudioCodecPiece(in.audioFormat);
    classic.Options(codec.classic);
    if (!codec.current.empty()) Add(current, {L"-c:a", std::wstring(codec.current)});
    if (in.audioBitrate != 0) {
        classic.Options(L" -ab " + std::to_wstring(in.audioBitrate));
        Add(current, {L"-b:a", std::to_wstring(in.audioBitrate)});
    } else if (in.inputAudioCodecId == kAacCodecId) {
        classic.Options(L" -ab 128k");
        Add(current, {L"-b:a", L"128k"});
    }
    if (in.audioSampleRate != 0) {
        classic.Options(L" -ar " + std::to_wstring(in.audioSampleRate));
        Add(current, {L"-ar", std::to_wstring(in.audioSampleRate)});
    }
    if (in.audioChannels != 0) {
        classic.Options(L" -ac " + std::to_wstring(in.audioChannels));
        Add(current, {L"-ac", std::to_wstring(in.audioChannels)});
    }
}

}  // namespace

TGpuMuxCommand BuildGpuMuxCommand(const TGpuMuxInput& in) {
    CClassicLine classic;
    std::vector<std::wstring> current;
    classic.Options(L"-y -i ").QuotedName(in.gpuVideoFile);
    Add(current, {L"-y", L"-i", ToolFileArgument(in.gpuVideoFile)});
    classic.Options(L" -i ").QuotedName(in.inputFileName);
    Add(current, {L"-i", ToolFileArgument(in.inputFileName)});

    classic.Options(L" -map 0:0 -vcodec copy");
    Add(current, {L"-map", L"0:0", L"-c:v", L"copy"});
    // With no stream chosen the input's second stream is taken, its audio in the usual layout.
    const std::wstring audioMap =
        L"1:" + std::to_wstring(in.inputAudioStreamIndex == -1 ? 1 : in.inputAudioStreamIndex);
    const bool audio =
        !in.inputAudioCodecName.empty() && in.audioFormat != ORV_AUDIO_FORMAT_UNKNOWN;
    classic.Options(L" -map " + audioMap);
    // The current tool fails on a map of a stream that is not there: without audio none is
    // made, and with no stream chosen it maps the input's first audio stream, whatever its
    // number.
    if (audio) Add(current, {L"-map", in.inputAudioStreamIndex == -1 ? L"1:a:0" : audioMap});
    AddAudio(in, classic, current);

    const bool flv = in.videoFormat == ORV_VIDEO_FORMAT_FLV;
    classic.Options(flv ? L" -f flv -threads 0" : L" -f mp4 -threads 0");
    if (flv) {
        Add(current, {L"-f", L"flv"});
    } else {
        // The index before the media, as the converter tool's own MP4 outputs have it.
        Add(current, {L"-f", L"mp4", L"-movflags", L"+faststart"});
    }
    Add(current, {L"-threads", L"0"});
    classic.Options(L" ").QuotedName(in.outputFileName);
    current.push_back(ToolFileArgument(in.outputFileName));
    return {classic.Text(), classic.Arguments(), std::move(current)};
}

}  // namespace conversion
