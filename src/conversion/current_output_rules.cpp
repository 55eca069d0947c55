#include "conversion/current_output_rules.h"

#include "conversion/h264_level.h"
#include "conversion/x264_options.h"

namespace conversion {

void ApplyCurrentVideoRules(TConversionCommand& command, const TVideoFacts& facts) {
    TVideoPart& video = command.video;
    if (video.action != EVideoAction::kEncode) return;
    if (facts.bitrateInherited && video.bitrate > 0 && video.bitrate < kInheritedBitrateFloor) {
        video.bitrate = kInheritedBitrateFloor;
        if (command.container.rateLimit != 0) command.container.rateLimit = kInheritedBitrateFloor;
        command.outputVideoBitrate = kInheritedBitrateFloor;
    }
    if (!video.codec.x264 || X264PresetIsDevice(*video.codec.x264)) return;
    TH264Stream stream;
    stream.width = video.pad ? video.pad->width : video.width;
    stream.height = video.pad ? video.pad->height : video.height;
    stream.frameRate = facts.frameRate;
    stream.bitrate = video.bitrate;
    stream.highProfile = X264PresetIsHigh(*video.codec.x264);
    const int own = X264PresetLevel(*video.codec.x264);
    const int level = H264LevelFor(stream, own);
    if (level != own) video.x264Level = level;
}

int ContainerSampleRate(TORVVideoFormatType video, TORVAudioFormatType audio, int inputRate) {
    const bool limited = video == ORV_VIDEO_FORMAT_SWF ||
                         (video == ORV_VIDEO_FORMAT_FLV && audio == ORV_AUDIO_FORMAT_MP3);
    if (!limited || audio < 0) return 0;
    if (inputRate <= 0 || inputRate >= 44100) return 44100;
    if (inputRate >= 22050) return 22050;
    return 11025;
}

}  // namespace conversion
