#include "gpu/gpu_mux_command.h"

#include <string_view>

#include "conversion/classic_line.h"
#include "conversion/tool_file_name.h"
#include "conversion/wide_piece.h"
#include "formats/output_formats.h"

namespace conversion {

namespace {

constexpr std::int32_t kAacCodecId = 0x15002;

struct TAudioCodecPiece {
    std::wstring_view classic;  // with its leading space; a single space names nothing
    std::wstring_view current;  // the encoder; empty: the container's default
};

// The codec of an encoded output audio format: the row's main codec, with the classic piece of
// the GPU road's own where the row has one.
TAudioCodecPiece AudioCodecPiece(TORVAudioFormatType format) {
    const TAudioFormatRow& row = AudioFormatRow(format);
    return {row.classicGpuMuxCodec.value_or(row.mainCodec.classic), row.mainCodec.current};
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
        const std::wstring inputCodec = WidePiece(in.inputAudioCodecName);
        classic.Options(L" -acodec " + inputCodec + L" -ab " +
                        std::to_wstring(in.inputAudioBitrate));
        Add(current, {L"-c:a", inputCodec});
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
    const std::wstring gpuVideoFile = WidePiece(in.gpuVideoFile);
    const std::wstring inputFileName = WidePiece(in.inputFileName);
    const std::wstring outputFileName = WidePiece(in.outputFileName);
    classic.Options(L"-y -i ").QuotedName(ClassicToolFileName(gpuVideoFile));
    current.emplace_back(L"-y");
    for (const std::wstring& name : {gpuVideoFile, inputFileName}) {
        const std::vector<std::wstring> input = ToolInputArguments(name);
        current.insert(current.end(), input.begin(), input.end());
    }
    classic.Options(L" -i ").QuotedName(ClassicToolFileName(inputFileName));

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

    // The GPU's H.264 goes into the format's container, FLV or else MP4.
    const bool flv = VideoFormatRow(in.videoFormat).container.muxer == L"flv";
    classic.Options(flv ? L" -f flv -threads 0" : L" -f mp4 -threads 0");
    if (flv) {
        Add(current, {L"-f", L"flv"});
    } else {
        // The index before the media, as the converter tool's own MP4 outputs have it.
        Add(current, {L"-f", L"mp4", L"-movflags", L"+faststart"});
    }
    Add(current, {L"-threads", L"0"});
    classic.Options(L" ").QuotedName(ClassicToolFileName(outputFileName));
    current.push_back(ToolFileArgument(outputFileName));
    return {classic.Text(), classic.Arguments(), std::move(current)};
}

}  // namespace conversion
