#include "conversion/command_line.h"

#include <algorithm>

#include "conversion/pre_pass_command.h"

namespace conversion {

namespace {

struct TVideoCodecChoice {
    EVideoCodec codec;
    EX264Preset x264;
};

TVideoCodecChoice VideoCodecOf(TORVVideoFormatType format) {
    switch (format) {
        case ORV_VIDEO_FORMAT_MPEG4:
        case ORV_VIDEO_FORMAT_MPEG4_2:
        case ORV_VIDEO_FORMAT_NINTENDO_DS:
        case ORV_VIDEO_FORMAT_MOV:
            return {EVideoCodec::kMpeg4, {}};
        case ORV_VIDEO_FORMAT_MSMPEG4V2:
            return {EVideoCodec::kMsMpeg4v2, {}};
        case ORV_VIDEO_FORMAT_MPEG2VIDEO:
            return {EVideoCodec::kMpeg2, {}};
        case ORV_VIDEO_FORMAT_H263:
            return {EVideoCodec::kH263, {}};
        case ORV_VIDEO_FORMAT_FLV:
            return {EVideoCodec::kX264, EX264Preset::kLevel30};
        case ORV_VIDEO_FORMAT_MJPEG:
            return {EVideoCodec::kMjpegStill, {}};
        case ORV_VIDEO_FORMAT_H264_MAIN:
            return {EVideoCodec::kX264, EX264Preset::kMain31};
        case ORV_VIDEO_FORMAT_H264_BASELINE:
            return {EVideoCodec::kX264, EX264Preset::kBaseline20};
        case ORV_VIDEO_FORMAT_H264_HIGH:
            return {EVideoCodec::kX264, EX264Preset::kHigh31};
        case ORV_VIDEO_FORMAT_H264_PSP_HARD:
            return {EVideoCodec::kX264, EX264Preset::kLevel21};
        case ORV_VIDEO_FORMAT_H264_PSP_LITE:
            return {EVideoCodec::kX264, EX264Preset::kLevel13};
        case ORV_VIDEO_FORMAT_AVI_FOR_WII:
            return {EVideoCodec::kMjpeg, {}};
        case ORV_VIDEO_FORMAT_WMV:
            return {EVideoCodec::kWmv2, {}};
        case ORV_VIDEO_FORMAT_MKV:
            return {EVideoCodec::kX264, EX264Preset::kHigh30};
        case ORV_VIDEO_FORMAT_M2TS:
            return {EVideoCodec::kBlank, {}};
        default:
            return {EVideoCodec::kContainerDefault, {}};
    }
}

EAudioCodec MainAudioCodecOf(TORVAudioFormatType format) {
    switch (format) {
        case ORV_AUDIO_FORMAT_AAC:
        case ORV_AUDIO_FORMAT_AAC_2:
        case ORV_AUDIO_FORMAT_M4A:
            return EAudioCodec::kLibvoAac;
        case ORV_AUDIO_FORMAT_MP3:
            return EAudioCodec::kMp3Lame;
        case ORV_AUDIO_FORMAT_MP2:
            return EAudioCodec::kMp2;
        case ORV_AUDIO_FORMAT_AMR_NB:
            return EAudioCodec::kAmrNb;
        case ORV_AUDIO_FORMAT_WMAV2:
            return EAudioCodec::kWmav2;
        case ORV_AUDIO_FORMAT_PCM_S16LE:
            return EAudioCodec::kPcmS16le;
        case ORV_AUDIO_FORMAT_PCM_S32LE:
            return EAudioCodec::kPcmS32le;
        case ORV_AUDIO_FORMAT_PCM_U8:
            return EAudioCodec::kPcmU8;
        case ORV_AUDIO_FORMAT_VORBIS:
            return EAudioCodec::kVorbis;
        default:
            return EAudioCodec::kContainerDefault;
    }
}

EAudioCodec FurtherAudioCodecOf(TORVAudioFormatType format) {
    switch (format) {
        case ORV_AUDIO_FORMAT_AAC:
        case ORV_AUDIO_FORMAT_AAC_2:
            return EAudioCodec::kAacExperimental;
        case ORV_AUDIO_FORMAT_MP3:
            return EAudioCodec::kMp3Lame;
        case ORV_AUDIO_FORMAT_MP2:
            return EAudioCodec::kMp2;
        case ORV_AUDIO_FORMAT_AMR_NB:
            return EAudioCodec::kAmrNb;
        case ORV_AUDIO_FORMAT_WMAV2:
            return EAudioCodec::kWmav2;
        case ORV_AUDIO_FORMAT_RAW:
            return EAudioCodec::kCopy;
        default:
            return EAudioCodec::kContainerDefault;
    }
}

TContainerPart AudioContainerOf(const TConversionCommandInput& in) {
    TContainerPart c;
    switch (in.audioFormat) {
        case ORV_AUDIO_FORMAT_AAC:
            break;
        case ORV_AUDIO_FORMAT_MP3:
            c.format = L"mp3";
            break;
        case ORV_AUDIO_FORMAT_OGG:
            c.format = L"ogg";
            c.vorbisEncoder = true;
            break;
        case ORV_AUDIO_FORMAT_WAV:
            c.format = L"wav";
            break;
        case ORV_AUDIO_FORMAT_WMAV2:
            c.format = L"asf";
            break;
        case ORV_AUDIO_FORMAT_MP4:
            c.format = L"mp4";
            c.strictExperimental = true;
            break;
        case ORV_AUDIO_FORMAT_FLAC:
            c.format = L"flac";
            break;
        case ORV_AUDIO_FORMAT_M4A:
            c.format = L"ipod";
            break;
        default:
            if (in.videoFormat == ORV_VIDEO_FORMAT_RAW ||
                in.videoFormat == ORV_VIDEO_FORMAT_SAME_AS_INPUT) {
                const bool programStream = in.inputContainerName == L"mpeg" &&
                                           in.inputVideoCodecId == ORV_MEDIA_CODEC_ID_MPEG2VIDEO;
                c.format = programStream ? std::wstring(L"vob") : in.inputContainerName;
            }
            break;
    }
    return c;
}

TContainerPart ContainerOf(const TConversionCommandInput& in, int videoBitrate) {
    TContainerPart c;
    const auto withThreads = [&](const wchar_t* format) {
        c.format = format;
        c.threads = in.threadCount;
    };
    switch (in.videoFormat) {
        case ORV_VIDEO_FORMAT_MPEG4:
        case ORV_VIDEO_FORMAT_H264_MAIN:
        case ORV_VIDEO_FORMAT_H264_BASELINE:
        case ORV_VIDEO_FORMAT_H264_HIGH:
        case ORV_VIDEO_FORMAT_H264_PSP_HARD:
        case ORV_VIDEO_FORMAT_H264_PSP_LITE:
            withThreads(L"mp4");
            break;
        case ORV_VIDEO_FORMAT_MSMPEG4V2:
        case ORV_VIDEO_FORMAT_AVI_FOR_WII:
            c.format = L"avi";
            break;
        case ORV_VIDEO_FORMAT_MPEG2VIDEO:
            withThreads(L"vob");
            break;
        case ORV_VIDEO_FORMAT_H263:
            c.format = L"3gp";
            break;
        case ORV_VIDEO_FORMAT_MPEG4_2:
            withThreads(L"psp");
            break;
        case ORV_VIDEO_FORMAT_SWF:
            c.format = L"swf";
            break;
        case ORV_VIDEO_FORMAT_FLV:
            c.format = L"flv";
            break;
        case ORV_VIDEO_FORMAT_MJPEG:
            c.format = L"image2";
            break;
        case ORV_VIDEO_FORMAT_JAMAICA:
            c.rateLimit = videoBitrate;
            withThreads(L"dvd");
            break;
        case ORV_VIDEO_FORMAT_DVD:
            withThreads(L"dvd");
            break;
        case ORV_VIDEO_FORMAT_NINTENDO_DS:
            withThreads(L"avi");
            c.nintendoDs = true;
            break;
        case ORV_VIDEO_FORMAT_MOV:
            withThreads(L"mov");
            break;
        case ORV_VIDEO_FORMAT_WEBM:
            withThreads(L"webm");
            break;
        case ORV_VIDEO_FORMAT_WMV:
            c.format = L"asf";
            break;
        case ORV_VIDEO_FORMAT_MKV:
            withThreads(L"matroska");
            break;
        case ORV_VIDEO_FORMAT_M2TS:
            withThreads(L"mpegts");
            break;
        default:
            return AudioContainerOf(in);
    }
    return c;
}

void AddInputs(const TConversionCommandInput& in, TConversionCommand& c) {
    const bool videoOut = in.inputVideoStreamIndex != -1 && in.videoFormat != -1;
    const bool audioOut = in.inputAudioStreamIndex != -1 && in.audioFormat != -1;
    if (in.extendedMode && in.prePassWavPath.empty()) {
        const int nInA = static_cast<int>(in.inputAudioStreams.size());
        const int nOutA = static_cast<int>(in.outputAudioStreams.size());
        const int outputTotal = in.outputVideoStreamCount + nOutA;
        const int inputTotal =
            in.outputVideoStreamCount > 0 ? in.inputVideoStreamCount + nInA : nInA;
        if (outputTotal > 0 && inputTotal > 0) {
            const int copies = (outputTotal + inputTotal - 1) / inputTotal;
            c.inputs.assign(static_cast<std::size_t>(copies), in.inputFileName);
        }
    } else if (in.prePassWavPath.empty()) {
        if (videoOut || audioOut) c.inputs.push_back(in.inputFileName);
    } else if (videoOut) {
        c.inputs.push_back(in.inputFileName);
    }
}

void AddMaps(const TConversionCommandInput& in, TConversionCommand& c) {
    const bool videoOut = in.inputVideoStreamIndex != -1 && in.videoFormat != -1;
    const bool audioOut = in.inputAudioStreamIndex != -1 && in.audioFormat != -1;
    if (in.inputAudioStreamIndex != -1 && IsPrePassCodec(in.inputAudioCodecId) &&
        !in.prePassWavPath.empty()) {
        c.inputs.push_back(in.prePassWavPath);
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
            if (++position == nInA) {
                position = 0;
                ++input;
            }
        }
    } else if (videoOut && audioOut) {
        c.maps = {{0, in.inputVideoStreamIndex}, {0, in.inputAudioStreamIndex}};
    }
}

TVideoPart VideoOf(const TConversionCommandInput& in, int& bitrate) {
    TVideoPart v;
    switch (in.videoFormat) {
        case ORV_VIDEO_FORMAT_UNKNOWN:
            v.action = EVideoAction::kDisable;
            return v;
        case ORV_VIDEO_FORMAT_RAW:
            v.action = EVideoAction::kCopy;
            return v;
        case ORV_VIDEO_FORMAT_SAME_AS_INPUT:
            v.action = EVideoAction::kSameAsInput;
            v.inputCodecName = in.inputVideoCodecName;
            v.inputBitrate = in.inputVideoBitrate;
            return v;
        default:
            break;
    }
    if (in.videoFormat < 0) return v;
    v.action = EVideoAction::kEncode;
    if (in.sameQuality || bitrate == 0) bitrate = in.inputVideoBitrate;
    const TVideoCodecChoice choice = VideoCodecOf(in.videoFormat);
    v.codec = choice.codec;
    v.x264 = choice.x264;
    if (in.videoFormat == ORV_VIDEO_FORMAT_MJPEG) bitrate = 0;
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
    if (in.inputAudioCodecName.empty() || in.audioFormat == ORV_AUDIO_FORMAT_UNKNOWN) {
        a.action = EAudioAction::kDisable;
        return a;
    }
    if (in.audioFormat == ORV_AUDIO_FORMAT_RAW) {
        a.action = EAudioAction::kCopy;
    } else if (in.audioFormat == ORV_AUDIO_FORMAT_SAME_AS_INPUT) {
        a.action = EAudioAction::kSameAsInput;
        a.inputCodecName = in.inputAudioCodecName;
        a.bitrate = in.inputAudioBitrate;
    } else if (in.audioFormat >= 0) {
        a.action = EAudioAction::kEncode;
        a.codec = MainAudioCodecOf(in.audioFormat);
        a.bitrate = in.audioBitrate;
        a.default128k = in.audioBitrate == 0 && in.inputAudioCodecId == ORV_MEDIA_CODEC_ID_AAC;
        a.sampleRate = in.audioSampleRate;
        a.channels = in.audioChannels;
    }
    return a;
}

std::vector<TAudioPart> FurtherAudioOf(const TConversionCommandInput& in) {
    std::vector<TAudioPart> parts;
    if (!in.extendedMode || !in.prePassWavPath.empty()) return parts;
    for (std::size_t i = 1; i < in.outputAudioStreams.size(); ++i) {
        const TORVAudioStreamOptions& stream = in.outputAudioStreams[i].options;
        TAudioPart a;
        a.action = EAudioAction::kEncode;
        a.codec = FurtherAudioCodecOf(stream.nFormatType);
        a.bitrate = stream.nBitRate;
        a.default128k = stream.nBitRate == 0 && stream.nNativeFormatType == ORV_MEDIA_CODEC_ID_AAC;
        a.sampleRate = stream.nSampleRate;
        const auto source = std::find_if(
            in.inputAudioStreams.begin(), in.inputAudioStreams.end(),
            [&](const TAudioStreamEntry& entry) { return entry.options.nIndex == stream.nIndex; });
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
    c.video = VideoOf(in, c.outputVideoBitrate);
    c.audio = MainAudioOf(in);
    c.moreAudio = FurtherAudioOf(in);
    c.sameQuality = in.sameQuality;
    c.sameQualityAspect = {in.geometry.width, in.geometry.height};
    c.container = ContainerOf(in, c.outputVideoBitrate);
    c.additionalCommandLine = in.additionalCommandLine;
    c.outputFileName = in.outputFileName;
    const std::size_t nOutA = in.outputAudioStreams.size();
    if (in.extendedMode && !in.inputAudioStreams.empty() && nOutA > 1)
        c.newAudioCount = static_cast<int>(nOutA) - 1;
    return c;
}

std::vector<std::wstring> RenderArguments(const TConversionCommand& command, ToolDialect dialect) {
    return dialect == ToolDialect::Classic ? ClassicArguments(command) : CurrentArguments(command);
}

}  // namespace conversion
