#include "conversion_defaults.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace muravel_cli {

namespace {

// Above this a container's frame rate is a time base rather than the pictures' rate (variable
// frame rate files): the component's choice is kept.
constexpr double kHighestInputRateKept = 120.0;

// The formats whose encoders take any frame rate. The device formats (DVD, PSP, Wii, Nintendo
// DS), H.263 and the Flash formats keep the component's choice: their players or encoders take
// only some rates.
bool TakesTheInputFrameRate(TORVVideoFormatType format) {
    switch (format) {
        case ORV_VIDEO_FORMAT_H264_MAIN:
        case ORV_VIDEO_FORMAT_H264_BASELINE:
        case ORV_VIDEO_FORMAT_H264_HIGH:
        case ORV_VIDEO_FORMAT_MKV:
        case ORV_VIDEO_FORMAT_MOV:
        case ORV_VIDEO_FORMAT_MPEG4:
        case ORV_VIDEO_FORMAT_MSMPEG4V2:
        case ORV_VIDEO_FORMAT_WEBM:
        case ORV_VIDEO_FORMAT_WMV:
        case ORV_VIDEO_FORMAT_M2TS:
        case ORV_VIDEO_FORMAT_MJPEG:
            return true;
        default:
            return false;
    }
}

bool IsAacFormat(TORVAudioFormatType format) {
    return format == ORV_AUDIO_FORMAT_AAC || format == ORV_AUDIO_FORMAT_AAC_2 ||
           format == ORV_AUDIO_FORMAT_MP4 || format == ORV_AUDIO_FORMAT_M4A;
}

bool ParseBox(const std::string& text, int& width, int& height) {
    char x = 0;
    return std::sscanf(text.c_str(), "%d%c%d", &width, &x, &height) == 3 &&
           (x == 'x' || x == 'X') && width > 0 && height > 0;
}

int Even(double value) { return std::max(2, static_cast<int>(std::lround(value / 2.0)) * 2); }

}  // namespace

TInputPicture InputPictureOf(IVideoConverter4& v) {
    LONG width = 0, height = 0, darX = 0, darY = 0;
    double frameRate = 0;
    v.get_OriginalVideoWidth(&width);
    v.get_OriginalVideoHeight(&height);
    v.get_OriginalVideoDARx(&darX);
    v.get_OriginalVideoDARy(&darY);
    v.get_OriginalVideoFrameRate(&frameRate);
    return {static_cast<int>(width), static_cast<int>(height), static_cast<int>(darX),
            static_cast<int>(darY), frameRate};
}

bool IsX264Format(TORVVideoFormatType format) {
    return format == ORV_VIDEO_FORMAT_H264_MAIN || format == ORV_VIDEO_FORMAT_H264_BASELINE ||
           format == ORV_VIDEO_FORMAT_H264_HIGH || format == ORV_VIDEO_FORMAT_MKV ||
           format == ORV_VIDEO_FORMAT_FLV;
}

std::string FitSize(const TInputPicture& input, int boxWidth, int boxHeight) {
    if (input.width <= 0 || input.height <= 0) return {};
    const double shownWidth = input.darX > 0 && input.darY > 0
                                  ? input.height * static_cast<double>(input.darX) / input.darY
                                  : input.width;
    const double shownHeight = input.height;
    const double scale = std::min({1.0, boxWidth / shownWidth, boxHeight / shownHeight});
    return std::to_string(Even(shownWidth * scale)) + "x" +
           std::to_string(Even(shownHeight * scale));
}

TConvertOptions WithDefaults(TConvertOptions o, const TFormatsForName& formats,
                             const TInputPicture& input, std::vector<std::string>& notices) {
    if (o.fitSize) {
        int width = 0, height = 0;
        if (ParseBox(o.size, width, height)) o.size = FitSize(input, width, height);
        o.fitSize = false;
    }
    // The component halves a rate above 30 when it is left to it; the input's rate plays.
    if (o.fps == 0 && input.frameRate > 0 && input.frameRate <= kHighestInputRateKept &&
        TakesTheInputFrameRate(formats.video))
        o.fps = input.frameRate;
    const bool x264 = IsX264Format(formats.video);
    if (o.quality != 0 && !x264)
        notices.emplace_back(
            "--quality applies to the H.264 formats; this one is encoded at its bit rate");
    // Without a bit rate of the user's, the input's would be taken: as large as the source. A
    // quality the user names wins over a bit rate.
    if (x264 && !o.sameQuality && (o.quality != 0 || o.videoBitrate == 0)) {
        const int quality = o.quality != 0 ? o.quality : kDefaultQuality;
        // Before the user's own extra options, which win where they set the same.
        o.extra = "-crf " + std::to_string(quality) + (o.extra.empty() ? "" : " " + o.extra);
    }
    if (o.audioBitrate == 0 && IsAacFormat(formats.audio)) o.audioBitrate = kDefaultAacBitrate;
    return o;
}

}  // namespace muravel_cli
