/*
 * Puts the values shared by several sections into words: the dialect, the context that opens a
 * job's lines, the settled geometry and the device profile. The Add functions append to a line the
 * caller owns and has yet to print.
 */
#include "road_dump/facts_text.h"

namespace road_dump {

const char* DialectName(conversion::ToolDialect dialect) {
    return dialect == conversion::ToolDialect::Classic ? "classic" : "current";
}

std::string JobContext(const char* section, TORVVideoFormatType video, TORVAudioFormatType audio,
                       const TInputDescription& input, const TSettingsVariation& settings) {
    // Builds the text without printing it, since callers start several lines with the same
    // context.
    CLine line(section);
    line.Add("v", static_cast<int>(video))
        .Add("a", static_cast<int>(audio))
        .Add("in", input.key)
        .Add("set", settings.key);
    return line.TextOf();
}

// Ratios are written as X:Y and sizes as WxH, so each pair of numbers stays a single value on the
// line.
void AddGeometry(CLine& line, const conversion::TGeometry& geometry) {
    line.Add("dar", std::to_string(geometry.darX) + ":" + std::to_string(geometry.darY))
        .Add("announce", geometry.emitAspect)
        .Add("b-frames", geometry.bFrames)
        .Add("size", std::to_string(geometry.width) + "x" + std::to_string(geometry.height))
        .Add("bars", std::to_string(geometry.padWidth) + "x" + std::to_string(geometry.padHeight))
        .Add("corrected", geometry.corrected)
        .Add("input-dar", std::to_string(geometry.inDarX) + ":" + std::to_string(geometry.inDarY));
    // Derived from the geometry by PadValues and written as width:height:x:y, or as none when
    // there is no padding. A frame of 640 by 480 placed at 0, 60 would read 640:480:0:60.
    const std::optional<conversion::TPad> pad = conversion::PadValues(geometry);
    line.Add("pad", pad ? std::to_string(pad->width) + ":" + std::to_string(pad->height) + ":" +
                              std::to_string(pad->x) + ":" + std::to_string(pad->y)
                        : std::string("none"));
}

// Without a profile the line gets the single pair device=none, and the other device fields are
// left out.
void AddDevice(CLine& line, const std::optional<conversion::TDeviceProfile>& device) {
    if (!device) {
        line.Add("device", "none");
        return;
    }
    line.Add("device", std::to_string(device->width) + "x" + std::to_string(device->height))
        .Add("device-fit", device->fitInside)
        .Add("device-rate", device->frameRate)
        .Add("device-fixed-rate", device->fixedRate)
        .Add("device-max-bitrate", device->maxBitrate)
        .Add("device-inherited-bitrate", device->inheritedBitrate)
        .Add("device-peak", device->peakBitrate)
        .Add("device-buffer", device->bufferBits);
}

}  // namespace road_dump
