// The classic dialect: the pieces of the command line exactly as the 0.x tool takes them.
#include "conversion/classic_line.h"
#include "conversion/command_line.h"
#include "conversion/number_text.h"

namespace conversion {

namespace {

std::wstring Int(int value) { return std::to_wstring(value); }

const wchar_t* VideoCodecPiece(EVideoCodec codec) {
    switch (codec) {
        case EVideoCodec::kContainerDefault:
        case EVideoCodec::kX264:
            return L"";
        case EVideoCodec::kBlank:
            return L" ";
        case EVideoCodec::kMpeg4:
            return L" -vcodec mpeg4";
        case EVideoCodec::kMsMpeg4v2:
            return L" -vcodec msmpeg4v2";
        case EVideoCodec::kMpeg2:
            return L" -vcodec mpeg2video";
        case EVideoCodec::kH263:
            return L" -vcodec h263";
        case EVideoCodec::kMjpegStill:
            return L" -vcodec mjpeg -pix_fmt yuvj420p -qscale 1";
        case EVideoCodec::kMjpeg:
            return L" -vcodec mjpeg";
        case EVideoCodec::kWmv2:
            return L" -vcodec wmv2";
    }
    return L"";
}

const wchar_t* AudioCodecPiece(EAudioCodec codec) {
    switch (codec) {
        case EAudioCodec::kContainerDefault:
            return L"";
        case EAudioCodec::kLibvoAac:
            return L" -acodec libvo_aacenc";
        case EAudioCodec::kAacExperimental:
            return L" -acodec aac -strict experimental";
        case EAudioCodec::kMp3Lame:
            return L" -acodec libmp3lame";
        case EAudioCodec::kMp2:
            return L" -acodec mp2";
        case EAudioCodec::kAmrNb:
            return L" -acodec libopencore_amrnb";
        case EAudioCodec::kWmav2:
            return L" -acodec wmav2";
        case EAudioCodec::kPcmS16le:
            return L" -acodec pcm_s16le";
        case EAudioCodec::kPcmS32le:
            return L" -acodec pcm_s32le";
        case EAudioCodec::kPcmU8:
            return L" -acodec pcm_u8";
        case EAudioCodec::kVorbis:
            return L" -acodec vorbis";
        case EAudioCodec::kCopy:
            return L" -acodec copy";
    }
    return L"";
}

void AddVideo(const TVideoPart& v, CClassicLine& line) {
    switch (v.action) {
        case EVideoAction::kNothing:
            return;
        case EVideoAction::kDisable:
            line.Options(L" -vn");
            return;
        case EVideoAction::kCopy:
            line.Options(L" -vcodec copy");
            return;
        case EVideoAction::kSameAsInput:
            line.Options(L" -vcodec " + v.inputCodecName + L" -b " + Int(v.inputBitrate) + L"000");
            return;
        case EVideoAction::kEncode:
            break;
    }
    if (v.codec == EVideoCodec::kX264)
        line.Options(ClassicX264Piece(v.x264));
    else
        line.Options(VideoCodecPiece(v.codec));
    if (v.frameRate != 0.0) line.Options(L" -r " + FixedText(v.frameRate, 6));
    if (v.pad)
        line.Options(L" -vf pad=" + Int(v.pad->width) + L":" + Int(v.pad->height) + L":" +
                     Int(v.pad->x) + L":" + Int(v.pad->y) + L":black ");
    if (v.width != 0 && v.height != 0) line.Options(L" -s " + Int(v.width) + L"x" + Int(v.height));
    if (v.bitrate != 0) line.Options(L" -b:v " + Int(v.bitrate));
    if (v.aspect) line.Options(L" -aspect " + Int(v.aspect->x) + L":" + Int(v.aspect->y));
    if (v.bFrames != 0) line.Options(L" -bf " + Int(v.bFrames));
}

void AddAudio(const TAudioPart& a, CClassicLine& line) {
    switch (a.action) {
        case EAudioAction::kNothing:
            return;
        case EAudioAction::kDisable:
            line.Options(L" -an");
            return;
        case EAudioAction::kCopy:
            line.Options(L" -acodec copy");
            return;
        case EAudioAction::kSameAsInput:
            line.Options(L" -acodec " + a.inputCodecName + L" -ab " + Int(a.bitrate));
            return;
        case EAudioAction::kEncode:
            break;
    }
    line.Options(AudioCodecPiece(a.codec));
    if (a.bitrate != 0)
        line.Options(L" -ab " + Int(a.bitrate));
    else if (a.default128k)
        line.Options(L" -ab 128k");
    if (a.sampleRate != 0) line.Options(L" -ar " + Int(a.sampleRate));
    if (a.channels != 0) line.Options(L" -ac " + Int(a.channels));
}

void AddContainer(const TContainerPart& c, CClassicLine& line) {
    if (c.rateLimit != 0)
        line.Options(L" -maxrate " + Int(c.rateLimit) + L" -minrate " + Int(c.rateLimit) +
                     L" -bufsize 1835k");
    if (c.format.empty()) return;
    line.Options(L" -f " + c.format);
    if (c.nintendoDs) line.Options(L" -g 200 -vtag DIVX -sameq");
    if (c.strictExperimental) line.Options(L" -strict experimental");
    if (c.vorbisEncoder) line.Options(L" -acodec libvorbis");
    if (c.threads) line.Options(L" -threads " + Int(*c.threads));
}

CClassicLine ClassicLine(const TConversionCommand& c) {
    CClassicLine line;
    line.Options(L"-y");
    if (c.duration) line.Options(L" -t " + FixedText(*c.duration, 2));
    for (const std::wstring& input : c.inputs) line.Options(L" -i ").QuotedName(input);
    for (const TStreamMap& map : c.maps)
        line.Options(L" -map " + Int(map.input) + L":" + Int(map.stream));
    line.Options(L" -ss " + FixedText(c.startOffset, 2));
    AddVideo(c.video, line);
    AddAudio(c.audio, line);
    for (const TAudioPart& further : c.moreAudio) AddAudio(further, line);
    if (c.sameQuality)
        line.Options(L" -sameq -aspect " + Int(c.sameQualityAspect.x) + L":" +
                     Int(c.sameQualityAspect.y));
    AddContainer(c.container, line);
    if (!c.additionalCommandLine.empty()) line.Options(L" ").FreeText(c.additionalCommandLine);
    line.Options(L" ").QuotedName(c.outputFileName);
    for (int i = 0; i < c.newAudioCount; ++i) line.Options(L" -newaudio");
    return line;
}

}  // namespace

std::wstring ClassicText(const TConversionCommand& command) { return ClassicLine(command).Text(); }

std::vector<std::wstring> ClassicArguments(const TConversionCommand& command) {
    return ClassicLine(command).Arguments();
}

}  // namespace conversion
