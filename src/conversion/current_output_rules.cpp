/*
 * Fits a requested encode to what a device, an H.264 level or a container accepts. DeviceProfile
 * picks the limits, DeviceSize and DeviceFrameRate derive the picture from them, and
 * ApplyCurrentVideoRules changes the command in place, settling the bit rate before the level that
 * depends on it. ContainerSampleRate works separately, from the format tables alone.
 */
#include "conversion/current_output_rules.h"

#include <algorithm>
#include <cmath>

#include "conversion/h264_level.h"
#include "conversion/x264_options.h"

namespace conversion {

namespace {

// The tolerance takes 25.05 as PAL but not 23.976 or 29.97. An unknown rate counts as PAL, which
// leaves the profile's own figures in place.
bool IsPalRate(double rate) {
    if (rate <= 0.0) return true;
    return std::abs(rate - 25.0) < 0.1 || std::abs(rate - 50.0) < 0.1;
}

// Rounds to the nearest even number: 271.5 gives 272, and 0.4 gives 2 instead of 0.
int EvenAtLeastTwo(double value) {
    return std::max(2, 2 * static_cast<int>(std::lround(value / 2.0)));
}

// Keeps the three copies of the bit rate equal. A rate limit of 0 means none is written, so it
// stays 0.
void SetVideoBitrate(TConversionCommand& command, int bitrate) {
    command.video.bitrate = bitrate;
    if (command.container.rateLimit != 0) command.container.rateLimit = bitrate;
    command.outputVideoBitrate = bitrate;
}

}  // namespace

std::optional<TDeviceProfile> DeviceProfile(TORVVideoFormatType format, double inputFrameRate) {
    const std::optional<TDeviceColumn>& device = VideoFormatRow(format).device;
    if (!device) return std::nullopt;
    // A copy, so the NTSC figures below never reach the shared format row.
    TDeviceProfile profile = device->profile;
    if (device->ntsc && !IsPalRate(inputFrameRate)) {
        profile.width = device->ntsc->width;
        profile.height = device->ntsc->height;
        profile.frameRate = device->ntsc->frameRate;
    }
    return profile;
}

TSizeRequest DeviceSize(const TDeviceProfile& device, int inputWidth, int inputHeight, int darX,
                        int darY) {
    if (!device.fitInside || inputWidth <= 0 || inputHeight <= 0)
        return {device.width, device.height};
    const double shape = darX > 0 && darY > 0 ? static_cast<double>(darX) / darY
                                              : static_cast<double>(inputWidth) / inputHeight;
    // Works on the displayed width, so the result has square pixels. For a 480x272 device, 720x576
    // shown at 16:9 is 1024 wide; the scale is 480/1024 = 0.46875, giving 480x270. The 1.0 keeps
    // small pictures from being enlarged.
    const double shownWidth = inputHeight * shape;
    const double scale = std::min(
        {1.0, device.width / shownWidth, device.height / static_cast<double>(inputHeight)});
    return {std::min(device.width, EvenAtLeastTwo(shownWidth * scale)),
            std::min(device.height, EvenAtLeastTwo(inputHeight * scale))};
}

double DeviceFrameRate(const TDeviceProfile& device, double asked, double inputFrameRate) {
    if (device.fixedRate) return device.frameRate;
    const double rate = asked > 0.0 ? asked : inputFrameRate;
    // Returns `asked`, not `rate`, when within the limit, so 0 still means the input's rate. With
    // a limit of 30, an unset rate gives 30 for a 60 fps input and 0 for 25 fps.
    return rate > device.frameRate ? device.frameRate : asked;
}

void ApplyCurrentVideoRules(TConversionCommand& command, const TVideoFacts& facts) {
    TVideoPart& video = command.video;
    if (video.action != EVideoAction::kEncode) return;
    // Comes before the device's cap, so a cap below the floor wins.
    if (facts.bitrateInherited && video.bitrate > 0 && video.bitrate < kInheritedBitrateFloor)
        SetVideoBitrate(command, kInheritedBitrateFloor);
    if (const TDeviceProfile* device = facts.device) {
        const int inheritedCap =
            device->inheritedBitrate != 0 ? device->inheritedBitrate : device->maxBitrate;
        const int cap = facts.bitrateInherited ? inheritedCap : device->maxBitrate;
        // An unset bit rate takes the cap as well: with a cap of 768000, both 0 and 1500000 become
        // 768000, while 500000 stays. A cap of 0 sets no limit.
        if (cap > 0 && (video.bitrate == 0 || video.bitrate > cap)) SetVideoBitrate(command, cap);
        video.peakBitrate = device->peakBitrate;
        video.bufferBits = device->bufferBits;
    }
    if (!video.codec.x264 || X264PresetIsDevice(*video.codec.x264)) return;
    TH264Stream stream;
    // The level must admit the encoded frame, which includes the padding.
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
    if (audio < 0) return 0;
    const TSampleRateRule& rule = VideoFormatRow(video).sampleRates;
    if (rule.rates.empty()) return 0;
    if (rule.onlyWithAudio != 0 && (AudioFormatRow(audio).codecBit & rule.onlyWithAudio) == 0)
        return 0;
    if (inputRate <= 0) return rule.rates.front();
    // Relies on the rates being listed from highest to lowest. With 44100, 22050 and 11025, an
    // input of 32000 gives 22050, and 8000, below them all, gives 11025.
    for (const int rate : rule.rates)
        if (inputRate >= rate) return rate;
    return rule.rates.back();
}

}  // namespace conversion
