#include "formats/catalogue.h"

#include <map>
#include <string>

std::u16string_view GetVideoFormatName(TORVVideoFormatType format) {
    return VideoFormatRow(format).name;
}

std::u16string_view GetAudioFormatName(TORVAudioFormatType format) {
    return AudioFormatRow(format).name;
}

std::u16string_view GetCodecName(TORVMediaCodecType codec) {
    switch (codec) {
        case ORV_MEDIA_CODEC_ID_MPEG2VIDEO:
            return u"MPEG2";
        case ORV_MEDIA_CODEC_ID_H263:
            return u"H.263";
        case ORV_MEDIA_CODEC_ID_MJPEG:
            return u"Motion JPEG";
        case ORV_MEDIA_CODEC_ID_MPEG4:
        case ORV_MEDIA_CODEC_ID_SVQ3:
            return u"MPEG-4";
        case ORV_MEDIA_CODEC_ID_MSMPEG4V2:
            return u"Microsoft MPEG-4 V2";
        case ORV_MEDIA_CODEC_ID_H264:
            return u"H.264";
        case ORV_MEDIA_CODEC_ID_WMV3:
            return u"Windows Media Video 9";
        case ORV_MEDIA_CODEC_ID_VP8:
            return u"VP8";
        case ORV_MEDIA_CODEC_ID_H264_BASELINE:
            return u"H.264 (Baseline)";
        case ORV_MEDIA_CODEC_ID_H264_MAIN:
            return u"H.264 (Main)";
        case ORV_MEDIA_CODEC_ID_H264_HIGH:
            return u"H.264 (High)";
        case ORV_MEDIA_CODEC_ID_DIVX:
            return u"DivX";
        default:
            return u"";
    }
}

TExposedVideoFormat ExposeVideoFormat(TORVVideoFormatType format) {
    const TVideoFormatRow& row = VideoFormatRow(format);
    return {row.shownContainer, row.shownCodec};
}

TFormatCodec CodecOfFormatForName(TORVVideoFormatType format) {
    return VideoFormatRow(format).namedCodec;
}

std::vector<TORVVideoFormatType> FillSupportedVideoFormats(
    const std::function<bool(const char* encoderName)>& encoderExists) {
    // Each encoder is asked once, when the first row that needs it comes.
    std::map<std::string, bool, std::less<>> exists;
    std::vector<TORVVideoFormatType> formats;
    for (const TVideoFormatRow& row : VideoFormatRows()) {
        if (row.encoder != nullptr) {
            auto it = exists.find(row.encoder);
            if (it == exists.end())
                it = exists.emplace(row.encoder, encoderExists && encoderExists(row.encoder)).first;
            if (!it->second) continue;
        }
        formats.push_back(row.format);
    }
    return formats;
}

std::vector<TORVAudioFormatType> SupportedAudioFormats() {
    std::vector<TORVAudioFormatType> formats;
    for (const TAudioFormatRow& row : AudioFormatRows())
        if (row.offered) formats.push_back(row.format);
    return formats;
}
