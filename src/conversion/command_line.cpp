/*
 * Turns the settings of one conversion into a structured command, which a renderer then writes in
 * the chosen dialect. Inputs are listed first, since the stream maps refer to them by position and
 * a pre-pass WAV is appended behind them. The video part may change the output bit rate, and the
 * container part then takes its rate limit from the changed value. Tags are clipped last, when the
 * container and the output name are known. The input settings are only read; results go back
 * through the command.
 */
#include "conversion/command_line.h"

#include <algorithm>

#include "conversion/pre_pass_command.h"
#include "conversion/wide_piece.h"

namespace conversion {

namespace {

// The container pieces of a row, with the values the command line fills in.
TContainerPart ContainerPartOf(const TContainerPieces& pieces, const TConversionCommandInput& in,
                               int videoBitrate) {
    TContainerPart c;
    c.format = pieces.muxer;
    c.currentFormat = pieces.currentMuxer;
    // Takes the bit rate as VideoOf left it. When that is 0 the limit stays 0, which means none.
    if (pieces.rateLimit) c.rateLimit = videoBitrate;
    c.extra = pieces.extra;
    c.sameQualityInExtra = pieces.sameQualityInExtra;
    // Left unset for other formats, so that no thread option is written for them.
    if (pieces.threads) c.threads = in.threadCount;
    return c;
}

// The audio format's container, for a video format without one of its own.
TContainerPart AudioContainerOf(const TConversionCommandInput& in) {
    const TAudioFormatRow& row = AudioFormatRow(in.audioFormat);
    // The rate passed is 0 because it would be a video rate: an audio container never gets a rate
    // limit.
    if (!row.container.muxer.empty()) return ContainerPartOf(row.container, in, 0);
    TContainerPart c;
    // The input's own container is taken over only when the video is copied or keeps its codec.
    // Otherwise the format stays empty and the output name's extension decides.
    if (row.inputContainer && (in.videoFormat == ORV_VIDEO_FORMAT_RAW ||
                               in.videoFormat == ORV_VIDEO_FORMAT_SAME_AS_INPUT)) {
        // An "mpeg" input with MPEG-2 video is written with the "vob" muxer; other inputs pass
        // their container name through unchanged.
        const bool programStream = in.inputContainerName == "mpeg" &&
                                   in.inputVideoCodecId == ORV_MEDIA_CODEC_ID_MPEG2VIDEO;
        c.format = programStream ? std::wstring(L"vob") : WidePiece(in.inputContainerName);
    }
    return c;
}

TContainerPart ContainerOf(const TConversionCommandInput& in, int videoBitrate) {
    const TVideoFormatRow& row = VideoFormatRow(in.videoFormat);
    // The video format's container wins; the audio format is asked only when the video row names
    // no muxer.
    if (row.container.muxer.empty()) return AudioContainerOf(in);
    return ContainerPartOf(row.container, in, videoBitrate);
}

void AddInputs(const TConversionCommandInput& in, TConversionCommand& c) {
    const bool videoOut = in.inputVideoStreamIndex != -1 && in.videoFormat != -1;
    const bool audioOut = in.inputAudioStreamIndex != -1 && in.audioFormat != -1;
    // Extended mode opens the same file several times when there are more output streams than
    // input streams. A pre-pass WAV turns this off.
    if (in.extendedMode && in.prePassWavPath.empty()) {
        const int nInA = static_cast<int>(in.inputAudioStreams.size());
        const int nOutA = static_cast<int>(in.outputAudioStreams.size());
        const int outputTotal = in.outputVideoStreamCount + nOutA;
        const int inputTotal =
            in.outputVideoStreamCount > 0 ? in.inputVideoStreamCount + nInA : nInA;
        if (outputTotal > 0 && inputTotal > 0) {
            // Division rounded up: 5 output streams from 3 input streams give (5 + 3 - 1) / 3 = 2
            // copies. The test above keeps the divisor from being 0.
            const int copies = (outputTotal + inputTotal - 1) / inputTotal;
            c.inputs.assign(static_cast<std::size_t>(copies), WidePiece(in.inputFileName));
        }
    } else if (in.prePassWavPath.empty()) {
        if (videoOut || audioOut) c.inputs.push_back(WidePiece(in.inputFileName));
    } else if (videoOut) {
        // The audio comes from the WAV, which AddMaps appends, so the source file is needed for
        // its picture only.
        c.inputs.push_back(WidePiece(in.inputFileName));
    }
}

void AddMaps(const TConversionCommandInput& in, TConversionCommand& c) {
    const bool videoOut = in.inputVideoStreamIndex != -1 && in.videoFormat != -1;
    const bool audioOut = in.inputAudioStreamIndex != -1 && in.audioFormat != -1;
    if (in.inputAudioStreamIndex != -1 && IsPrePassCodec(in.inputAudioCodecId) &&
        !in.prePassWavPath.empty()) {
        // The WAV's index is the number of inputs so far, so AddInputs must have run. With video
        // the source is input 0 and the WAV input 1; without video the WAV is input 0. Its audio
        // is stream 0 in both cases.
        c.wavInput = static_cast<int>(c.inputs.size());
        c.inputs.push_back(WidePiece(in.prePassWavPath));
        if (videoOut)
            c.maps = {{0, in.inputVideoStreamIndex}, {1, 0}};
        else
            c.maps = {{0, 0}};
    } else if (in.extendedMode) {
        if (videoOut) c.maps.push_back({0, in.inputVideoStreamIndex});
        if (!audioOut) return;
        const int nInA = static_cast<int>(in.inputAudioStreams.size());
        int input = 0;
        int position = 0;
        for (const TAudioStreamEntry& stream : in.outputAudioStreams) {
            c.maps.push_back({input, stream.options.nIndex});
            // Moves to the next copy of the file after as many audio maps as there are input audio
            // streams. With 2 input and 4 output streams, the first two maps use input 0 and the
            // other two input 1.
            if (++position == nInA) {
                position = 0;
                ++input;
            }
        }
    } else if (videoOut && audioOut) {
        // Maps are written only when both streams go out. With a single one the list stays empty
        // and the tool picks the stream itself.
        c.maps = {{0, in.inputVideoStreamIndex}, {0, in.inputAudioStreamIndex}};
    }
}

TVideoPart VideoOf(const TConversionCommandInput& in, int& bitrate) {
    TVideoPart v;
    // The cases that return here leave the caller's bit rate as it was requested.
    switch (in.videoFormat) {
        case ORV_VIDEO_FORMAT_UNKNOWN:
            v.action = EVideoAction::kDisable;
            return v;
        case ORV_VIDEO_FORMAT_RAW:
            v.action = EVideoAction::kCopy;
            return v;
        case ORV_VIDEO_FORMAT_SAME_AS_INPUT:
            v.action = EVideoAction::kSameAsInput;
            v.inputCodecName = WidePiece(in.inputVideoCodecName);
            v.inputBitrate = in.inputVideoBitrate;
            return v;
        default:
            break;
    }
    // Any other negative format keeps kNothing, and must not reach the row lookup below.
    if (in.videoFormat < 0) return v;
    v.action = EVideoAction::kEncode;
    // Same quality, or no rate asked for, falls back to the input's rate. This must come before
    // the noBitrate test, which clears whatever was chosen; the caller sees the final value
    // through the reference.
    if (in.sameQuality || bitrate == 0) bitrate = in.inputVideoBitrate;
    const TVideoFormatRow& row = VideoFormatRow(in.videoFormat);
    v.codec = row.codec;
    if (row.noBitrate) bitrate = 0;
    v.frameRate = in.videoFrameRate;
    v.pad = PadValues(in.geometry);
    if (in.geometry.width != 0 && in.geometry.height != 0) {
        v.width = in.geometry.width;
        v.height = in.geometry.height;
    }
    v.bitrate = bitrate;
    if (in.geometry.emitAspect) v.aspect = ReducedAspect(in.geometry.darX, in.geometry.darY);
    v.bFrames = in.geometry.bFrames;
    return v;
}

TAudioPart MainAudioOf(const TConversionCommandInput& in) {
    TAudioPart a;
    // An empty codec name counts as an input without audio, whatever output format was asked for.
    if (in.inputAudioCodecName.empty() || in.audioFormat == ORV_AUDIO_FORMAT_UNKNOWN) {
        a.action = EAudioAction::kDisable;
        return a;
    }
    if (in.audioFormat == ORV_AUDIO_FORMAT_RAW) {
        a.action = EAudioAction::kCopy;
    } else if (in.audioFormat == ORV_AUDIO_FORMAT_SAME_AS_INPUT) {
        a.action = EAudioAction::kSameAsInput;
        a.inputCodecName = WidePiece(in.inputAudioCodecName);
        a.bitrate = in.inputAudioBitrate;
    } else if (in.audioFormat >= 0) {
        a.action = EAudioAction::kEncode;
        a.codec = AudioFormatRow(in.audioFormat).mainCodec;
        a.bitrate = in.audioBitrate;
        // With no rate asked for and AAC input, the renderer writes "128k" instead of leaving the
        // rate out.
        a.default128k = in.audioBitrate == 0 && in.inputAudioCodecId == ORV_MEDIA_CODEC_ID_AAC;
        a.sampleRate = in.audioSampleRate;
        a.channels = in.audioChannels;
    }
    return a;
}

std::vector<TAudioPart> FurtherAudioOf(const TConversionCommandInput& in) {
    std::vector<TAudioPart> parts;
    if (!in.extendedMode || !in.prePassWavPath.empty()) return parts;
    // Starts at 1 because MainAudioOf describes the first output stream.
    for (std::size_t i = 1; i < in.outputAudioStreams.size(); ++i) {
        const TORVAudioStreamOptions& stream = in.outputAudioStreams[i].options;
        TAudioPart a;
        a.action = EAudioAction::kEncode;
        a.codec = AudioFormatRow(stream.nFormatType).furtherCodec;
        a.bitrate = stream.nBitRate;
        a.default128k = stream.nBitRate == 0 && stream.nNativeFormatType == ORV_MEDIA_CODEC_ID_AAC;
        a.sampleRate = stream.nSampleRate;
        const auto source = std::find_if(
            in.inputAudioStreams.begin(), in.inputAudioStreams.end(),
            [&](const TAudioStreamEntry& entry) { return entry.options.nIndex == stream.nIndex; });
        // A four-channel source keeps its 4 channels whatever was asked: a request for 2 gives 4,
        // but gives 2 from a six-channel source. With no matching source or no request, channels
        // stays 0 and no option is written.
        if (source != in.inputAudioStreams.end() && stream.nChannels > 0)
            a.channels = source->options.nChannels == 4 ? 4 : stream.nChannels;
        parts.push_back(a);
    }
    return parts;
}

}  // namespace

TConversionCommand BuildConversionCommand(const TConversionCommandInput& in) {
    TConversionCommand c;
    if (in.intervalDuration > 0) c.duration = in.intervalDuration;
    AddInputs(in, c);
    AddMaps(in, c);
    c.startOffset = in.startOffset;
    c.outputVideoBitrate = in.videoBitrate;
    // Passes the command's own rate by reference. ContainerOf must come later, as it reads the
    // settled value.
    c.video = VideoOf(in, c.outputVideoBitrate);
    c.audio = MainAudioOf(in);
    c.moreAudio = FurtherAudioOf(in);
    c.sameQuality = in.sameQuality;
    c.sameQualityAspect = {in.geometry.width, in.geometry.height};
    c.container = ContainerOf(in, c.outputVideoBitrate);
    c.additionalCommandLine = WidePiece(in.additionalCommandLine);
    c.outputFileName = WidePiece(in.outputFileName);
    const std::size_t nOutA = in.outputAudioStreams.size();
    // The first stream needs no "-newaudio": three output streams give a count of 2.
    if (in.extendedMode && !in.inputAudioStreams.empty() && nOutA > 1)
        c.newAudioCount = static_cast<int>(nOutA) - 1;
    c.metadata = in.metadata;
    const std::wstring& format =
        c.container.currentFormat.empty() ? c.container.format : c.container.currentFormat;
    // Clips the command's copy of the tags in place and returns what was cut. The container and
    // the output name must be set before this, since both go into finding the muxer.
    c.clippedTags = ClipToMuxerLimits(c.metadata, ToolMuxer(format, c.outputFileName));
    return c;
}

std::vector<std::wstring> RenderArguments(const TConversionCommand& command, ToolDialect dialect) {
    return dialect == ToolDialect::Classic ? ClassicArguments(command) : CurrentArguments(command);
}

}  // namespace conversion
