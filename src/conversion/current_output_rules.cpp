#include "conversion/current_output_rules.h"

#include <algorithm>
#include <cmath>

#include "conversion/h264_level.h"
#include "conversion/x264_options.h"

namespace conversion {

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;

bool IsPalRate(double rate) {
    if (rate <= 0.0) return true;
    return std::abs(rate - 25.0) < 0.1 || std::abs(rate - 50.0) < 0.1;
}

int EvenAtLeastTwo(double value) {
    return std::max(2, 2 * static_cast<int>(std::lround(value / 2.0)));
}

void SetVideoBitrate(TConversionCommand& command, int bitrate) {
    command.video.bitrate = bitrate;
    if (command.container.rateLimit != 0) command.container.rateLimit = bitrate;
    command.outputVideoBitrate = bitrate;
}

}  // namespace

std::optional<TDeviceProfile> DeviceProfile(TORVVideoFormatType format, double inputFrameRate) {
    switch (format) {
        // Memory Stick Video: MPEG-4 at 320x240.
        case ORV_VIDEO_FORMAT_MPEG4_2:
            return TDeviceProfile{
                .width = 320, .height = 240, .frameRate = kNtscRate, .maxBitrate = 768000};
        // H.264 Main at level 2.1 (at most 4 Mbit/s into a 4 Mbit buffer) at the screen's size.
        case ORV_VIDEO_FORMAT_H264_PSP_HARD:
            return TDeviceProfile{.width = 480,
                                  .height = 272,
                                  .frameRate = kNtscRate,
                                  .maxBitrate = 4000000,
                                  .inheritedBitrate = 1500000,
                                  .peakBitrate = 4000000,
                                  .bufferBits = 4000000};
        // H.264 Baseline at level 1.3: 768 kbit/s into a 2 Mbit buffer.
        case ORV_VIDEO_FORMAT_H264_PSP_LITE:
            return TDeviceProfile{.width = 320,
                                  .height = 240,
                                  .frameRate = kNtscRate,
                                  .maxBitrate = 768000,
                                  .peakBitrate = 768000,
                                  .bufferBits = 2000000};
        // The handheld's screen; its players decode MPEG-4 in software.
        case ORV_VIDEO_FORMAT_NINTENDO_DS:
            return TDeviceProfile{.width = 256,
                                  .height = 192,
                                  .fitInside = true,
                                  .frameRate = 24.0,
                                  .maxBitrate = 512000};
        // The console's photo player takes Motion JPEG up to 640x480 at 30 frames per second.
        case ORV_VIDEO_FORMAT_AVI_FOR_WII:
            return TDeviceProfile{
                .width = 640, .height = 480, .fitInside = true, .frameRate = 30.0};
        // DVD-Video: MPEG-2 at the norm's size and rate, at most 9.8 Mbit/s into the standard's
        // 224 KiB buffer; 6 Mbit/s unless the host asks for more.
        case ORV_VIDEO_FORMAT_DVD: {
            const bool pal = IsPalRate(inputFrameRate);
            return TDeviceProfile{.width = 720,
                                  .height = pal ? 576 : 480,
                                  .frameRate = pal ? 25.0 : kNtscRate,
                                  .fixedRate = true,
                                  .maxBitrate = 9800000,
                                  .inheritedBitrate = 6000000,
                                  .peakBitrate = 9800000,
                                  .bufferBits = 224 * 1024 * 8};
        }
        default:
            return std::nullopt;
    }
}

TSizeRequest DeviceSize(const TDeviceProfile& device, int inputWidth, int inputHeight, int darX,
                        int darY) {
    if (!device.fitInside || inputWidth <= 0 || inputHeight <= 0)
        return {device.width, device.height};
    const double shape = darX > 0 && darY > 0 ? static_cast<double>(darX) / darY
                                              : static_cast<double>(inputWidth) / inputHeight;
    const double shownWidth = inputHeight * shape;
    const double scale = std::min(
        {1.0, device.width / shownWidth, device.height / static_cast<double>(inputHeight)});
    return {std::min(device.width, EvenAtLeastTwo(shownWidth * scale)),
            std::min(device.height, EvenAtLeastTwo(inputHeight * scale))};
}

double DeviceFrameRate(const TDeviceProfile& device, double asked, double inputFrameRate) {
    if (device.fixedRate) return device.frameRate;
    const double rate = asked > 0.0 ? asked : inputFrameRate;
    return rate > device.frameRate ? device.frameRate : asked;
}

void ApplyCurrentVideoRules(TConversionCommand& command, const TVideoFacts& facts) {
    TVideoPart& video = command.video;
    if (video.action != EVideoAction::kEncode) return;
    if (facts.bitrateInherited && video.bitrate > 0 && video.bitrate < kInheritedBitrateFloor)
        SetVideoBitrate(command, kInheritedBitrateFloor);
    if (const TDeviceProfile* device = facts.device) {
        const int inheritedCap =
            device->inheritedBitrate != 0 ? device->inheritedBitrate : device->maxBitrate;
        const int cap = facts.bitrateInherited ? inheritedCap : device->maxBitrate;
        if (cap > 0 && (video.bitrate == 0 || video.bitrate > cap)) SetVideoBitrate(command, cap);
        video.peakBitrate = device->peakBitrate;
        video.bufferBits = device->bufferBits;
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
    if (audio < 0) return 0;
    if (video == ORV_VIDEO_FORMAT_DVD) return 48000;
    if (!limited) return 0;
    if (inputRate <= 0 || inputRate >= 44100) return 44100;
    if (inputRate >= 22050) return 22050;
    return 11025;
}

}  // namespace conversion
