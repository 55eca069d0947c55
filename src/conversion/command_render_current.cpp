// The current dialect: the same command for FFmpeg 4 and later. docs/ffmpeg-dialects.md gives
// the reason for each difference from the classic pieces.
#include <algorithm>

#include "conversion/argument_text.h"
#include "conversion/command_line.h"
#include "conversion/number_text.h"
#include "conversion/tool_file_name.h"

namespace conversion {

namespace {

using Args = std::vector<std::wstring>;

std::wstring Int(int value) { return std::to_wstring(value); }

void Add(Args& args, std::initializer_list<std::wstring> more) { args.insert(args.end(), more); }

// A current text of a format's row: arguments separated by single spaces.
void AddPieces(Args& args, std::wstring_view text) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(L' ', start), text.size());
        if (end > start) args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void AddVideo(const TConversionCommand& c, Args& args) {
    const TVideoPart& v = c.video;
    switch (v.action) {
        case EVideoAction::kNothing:
            return;
        case EVideoAction::kDisable:
            args.push_back(L"-vn");
            return;
        case EVideoAction::kCopy:
            Add(args, {L"-c:v", L"copy"});
            return;
        case EVideoAction::kSameAsInput:
            Add(args, {L"-c:v", v.inputCodecName});
            if (v.inputBitrate > 0) Add(args, {L"-b:v", Int(v.inputBitrate)});
            return;
        case EVideoAction::kEncode:
            break;
    }
    if (v.codec.x264) {
        for (std::wstring& arg : CurrentX264Arguments(*v.codec.x264, v.x264Level))
            args.push_back(std::move(arg));
    } else {
        AddPieces(args, v.codec.option.current);
    }
    if (v.frameRate != 0.0) Add(args, {L"-r", FrameRateText(v.frameRate)});
    // The tool scales after the user's filters; the picture is scaled first, then padded.
    if (v.pad) {
        std::wstring filter;
        if (v.width != 0 && v.height != 0)
            filter = L"scale=" + Int(v.width) + L":" + Int(v.height) + L",";
        filter += L"pad=" + Int(v.pad->width) + L":" + Int(v.pad->height) + L":" + Int(v.pad->x) +
                  L":" + Int(v.pad->y) + L":black";
        Add(args, {L"-vf", filter});
    } else if (v.width != 0 && v.height != 0) {
        Add(args, {L"-s", Int(v.width) + L"x" + Int(v.height)});
    }
    if (v.bitrate != 0) Add(args, {L"-b:v", Int(v.bitrate)});
    if (v.peakBitrate != 0)
        Add(args, {L"-maxrate", Int(v.peakBitrate), L"-bufsize", Int(v.bufferBits)});
    if (v.aspect) Add(args, {L"-aspect", Int(v.aspect->x) + L":" + Int(v.aspect->y)});
    if (v.bFrames != 0) Add(args, {L"-bf", Int(v.bFrames)});
}

// `specifier` is "" for an output with one audio stream, ":a:N" for the N-th of several.
void AddAudio(const TAudioPart& a, const std::wstring& specifier, Args& args) {
    if (a.action == EAudioAction::kNothing) return;
    if (a.action == EAudioAction::kDisable) {
        args.push_back(L"-an");
        return;
    }
    const std::wstring stream = specifier.empty() ? std::wstring(L":a") : specifier;
    if (a.action == EAudioAction::kCopy) {
        Add(args, {L"-c" + stream, L"copy"});
        return;
    }
    if (a.action == EAudioAction::kSameAsInput) {
        Add(args, {L"-c" + stream, a.inputCodecName});
        if (a.bitrate > 0) Add(args, {L"-b" + stream, Int(a.bitrate)});
        return;
    }
    if (!a.codec.current.empty()) Add(args, {L"-c" + stream, std::wstring(a.codec.current)});
    if (a.bitrate != 0)
        Add(args, {L"-b" + stream, Int(a.bitrate)});
    else if (a.default128k)
        Add(args, {L"-b" + stream, L"128k"});
    if (a.sampleRate != 0) Add(args, {L"-ar" + specifier, Int(a.sampleRate)});
    if (a.channels != 0) Add(args, {L"-ac" + specifier, Int(a.channels)});
}

// A demuxer's name list ("mov,mp4,m4a,3gp,3g2,mj2") names a muxer by its first entry.
std::wstring MuxerName(const std::wstring& format) { return format.substr(0, format.find(L',')); }

void AddContainer(const TConversionCommand& c, Args& args) {
    const TContainerPart& container = c.container;
    if (container.rateLimit != 0)
        Add(args, {L"-maxrate", Int(container.rateLimit), L"-minrate", Int(container.rateLimit),
                   L"-bufsize", L"1835k"});
    const std::wstring& format =
        container.currentFormat.empty() ? container.format : container.currentFormat;
    if (format.empty()) return;
    const std::wstring muxer = MuxerName(format);
    Add(args, {L"-f", muxer});
    // One picture file, rewritten for every frame: the tool runs through the whole interval
    // and leaves the last picture, where it would otherwise fail at the second frame.
    if (muxer == L"image2") Add(args, {L"-update", L"1"});
    // The index before the media, so that a player starts before the whole file has arrived.
    if (muxer == L"mp4" || muxer == L"mov" || muxer == L"ipod" || muxer == L"psp" ||
        muxer == L"3gp")
        Add(args, {L"-movflags", L"+faststart"});
    AddPieces(args, container.extra.current);
    if (container.sameQualityInExtra && !c.sameQuality)
        AddPieces(args, c.video.codec.currentSameQuality);
    if (container.threads) Add(args, {L"-threads", Int(*container.threads)});
}

void AddSameQuality(const TConversionCommand& c, Args& args) {
    const TVideoPart& v = c.video;
    if (!c.sameQuality || v.action != EVideoAction::kEncode) return;
    // "-sameq" no longer exists: the encoder's constant-quality setting stands for it.
    AddPieces(args, v.codec.currentSameQuality);
    // The frame's own shape with square pixels, unless a display ratio is announced already.
    if (v.aspect) return;
    int width = c.sameQualityAspect.x;
    int height = c.sameQualityAspect.y;
    if (v.pad) {
        width = v.pad->width;
        height = v.pad->height;
    }
    if (width > 0 && height > 0) Add(args, {L"-aspect", Int(width) + L":" + Int(height)});
}

// Every input, media or metadata file, is named here, after the options it takes.
void AddInput(Args& args, std::wstring name) { Add(args, {L"-i", std::move(name)}); }

bool CopiesAStream(const TConversionCommand& c) {
    if (c.video.action == EVideoAction::kCopy || c.audio.action == EAudioAction::kCopy) return true;
    return std::any_of(c.moreAudio.begin(), c.moreAudio.end(), [](const TAudioPart& a) {
        // A further stream copied is a further stream whose encoder is "copy".
        return a.action == EAudioAction::kCopy || a.codec.current == L"copy";
    });
}

}  // namespace

std::vector<std::wstring> CurrentArguments(const TConversionCommand& c) {
    Args args = {L"-y"};
    // A stream copy cannot start between key frames: an output "-ss" drops everything up to the
    // next key frame (and frames whose presentation precedes their decoding, with B-frames).
    // Copies seek on the input side, and not at all from the start.
    const bool copies = CopiesAStream(c);
    const bool seekInputs = copies && c.startOffset != 0.0;
    // The pre-pass WAV starts at the interval's start: it needs no seek where the inputs are
    // seeked, and is moved to the start where the output's "-ss" cuts.
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
        const bool wav = static_cast<int>(i) == c.wavInput;
        if (seekInputs && !wav) Add(args, {L"-ss", FixedText(c.startOffset, 2)});
        if (wav && !copies && c.startOffset != 0.0)
            Add(args, {L"-itsoffset", FixedText(c.startOffset, 2)});
        const Args input = ToolInputArguments(c.inputs[i]);
        args.insert(args.end(), input.begin(), input.end());
    }
    const bool metadataFile = !c.metadataFile.empty() && NeedsMetadataFile(c.metadata);
    if (metadataFile) {
        // Our own tag file: read as a file, by its named demuxer (which no media input may use).
        Add(args, {L"-protocol_whitelist", L"file", L"-f", L"ffmetadata"});
        AddInput(args, ToolFileArgument(c.metadataFile));
    }
    for (const TStreamMap& map : c.maps)
        Add(args, {L"-map", Int(map.input) + L":" + Int(map.stream)});
    // The file's tags first: the input's own (mapped by default otherwise) fill only the others.
    if (metadataFile) {
        Add(args, {L"-map_metadata", Int(static_cast<int>(c.inputs.size()))});
        if (!c.inputs.empty()) Add(args, {L"-map_metadata", L"0"});
    }
    if (!copies) Add(args, {L"-ss", FixedText(c.startOffset, 2)});
    if (c.duration) Add(args, {L"-t", FixedText(*c.duration, 2)});
    AddVideo(c, args);
    const bool several = !c.moreAudio.empty();
    AddAudio(c.audio, several ? L":a:0" : L"", args);
    for (std::size_t i = 0; i < c.moreAudio.size(); ++i)
        AddAudio(c.moreAudio[i], L":a:" + std::to_wstring(i + 1), args);
    AddSameQuality(c, args);
    AddContainer(c, args);
    // The output's short tags, before the host's own text so that a "-metadata" there still wins.
    for (std::wstring& arg : MetadataArguments(c.metadata)) args.push_back(std::move(arg));
    for (std::wstring& arg : SplitCommandLine(c.additionalCommandLine))
        args.push_back(std::move(arg));
    args.push_back(ToolFileArgument(c.outputFileName));
    return args;
}

}  // namespace conversion
