// The compile-time checks of the format rows, where a rule ties columns together, and the lookup
// of a format's row. For the row files only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "formats/output_formats.h"

namespace format_rows {

template <typename Row>
constexpr bool EachFormatOnce(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].format == rows[j].format) return false;
    return true;
}

// The inverse lookups (VideoFormatOfCodec, AudioFormatOfCodec) need one row per input codec.
template <typename Row>
constexpr bool EachInputCodecOnce(std::span<const Row> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (rows[i].inputCodec != ORV_MEDIA_CODEC_ID_UNKNOWN &&
                rows[i].inputCodec == rows[j].inputCodec)
                return false;
    return true;
}

constexpr bool ContainersAreWhole(const TContainerPieces& c) {
    const bool flagsWithoutMuxer = c.threads || c.rateLimit || c.sameQualityInExtra ||
                                   !c.extra.classic.empty() || !c.extra.current.empty();
    return !(c.muxer.empty() && flagsWithoutMuxer);
}

constexpr bool CodecIsOneOrTheOther(const TVideoFormatRow& row) {
    // libx264 takes the place of the codec option; a row has one or the other.
    return !row.codec.x264 ||
           (row.codec.option.classic.empty() && row.codec.option.current.empty());
}

constexpr bool SizesAreLargestFirst(std::span<const TPictureSize> sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i].width <= 0 || sizes[i].height <= 0 || sizes[i].width % 2 != 0 ||
            sizes[i].height % 2 != 0)
            return false;
        if (i > 0 &&
            (sizes[i].width >= sizes[i - 1].width || sizes[i].height >= sizes[i - 1].height))
            return false;
    }
    return true;
}

constexpr bool RatesAreHighestFirst(const TSampleRateRule& rule, unsigned audioHeld) {
    for (std::size_t i = 0; i < rule.rates.size(); ++i)
        if (rule.rates[i] <= 0 || (i > 0 && rule.rates[i] >= rule.rates[i - 1])) return false;
    // The rates bind audio the container holds, and only where there are rates.
    return (rule.onlyWithAudio & ~audioHeld) == 0 &&
           (rule.onlyWithAudio == 0 || !rule.rates.empty());
}

constexpr bool DeviceIsWhole(const TVideoFormatRow& row) {
    if (!row.device) return true;
    const TDeviceProfile& p = row.device->profile;
    if (p.width <= 0 || p.height <= 0 || p.frameRate <= 0.0) return false;
    if (p.inheritedBitrate > p.maxBitrate || (p.peakBitrate == 0) != (p.bufferBits == 0))
        return false;
    // A picture fitted inside the screen keeps its own shape and announces none; one that takes
    // the screen whole announces the input's.
    const bool announces = row.geometry.aspect != EAspectRule::kFrame &&
                           row.geometry.aspect != EAspectRule::kInputUnannounced;
    if (p.fitInside == announces) return false;
    // With two norms the rate is the norm's.
    return !row.device->ntsc || (p.fixedRate && row.device->ntsc->frameRate > 0.0);
}

constexpr bool GpuWordsFitTheRow(const TVideoFormatRow& row) {
    // The GPU writes H.264 into MP4 or FLV, as the libx264 rows do on the tool's road; every
    // such row has its words, and only such rows.
    if (row.gpuCapable != row.gpuWords.has_value()) return false;
    if (!row.gpuWords) return true;
    const TGpuWords& w = *row.gpuWords;
    const bool flv = row.container.muxer == L"flv";
    if (!row.codec.x264 || (row.container.muxer != L"mp4" && !flv)) return false;
    if (w.flavour != (flv ? 2 : 0) || w.profile < 0 || w.profile > 2 || w.peakFactor < 1.0)
        return false;
    // Baseline has no B-frames and no CABAC.
    return w.profile != 0 || (w.bFrames == 0 && w.cabac == 0);
}

constexpr bool VideoRowsAreConsistent(std::span<const TVideoFormatRow> rows) {
    for (const TVideoFormatRow& row : rows) {
        // An encoded format without a muxer would take the audio format's container.
        if (row.format >= 0 && row.container.muxer.empty()) return false;
        if (!ContainersAreWhole(row.container) || !CodecIsOneOrTheOther(row)) return false;
        if (!SizesAreLargestFirst(row.pictureSizes) ||
            !RatesAreHighestFirst(row.sampleRates, row.audioHeld))
            return false;
        // What a device or a container asks for is asked of what the format encodes.
        if ((row.device || !row.sampleRates.rates.empty() || !row.pictureSizes.empty()) &&
            row.format < 0)
            return false;
        if (!DeviceIsWhole(row) || !GpuWordsFitTheRow(row)) return false;
    }
    return true;
}

constexpr bool AudioRowsAreConsistent(std::span<const TAudioFormatRow> rows) {
    for (const TAudioFormatRow& row : rows) {
        if (!ContainersAreWhole(row.container)) return false;
        if (row.container.threads || row.container.rateLimit || row.container.sameQualityInExtra)
            return false;  // video matters, written only for video formats
        // A GPU mux piece of its own says something else than the main codec.
        if (row.classicGpuMuxCodec && *row.classicGpuMuxCodec == row.mainCodec.classic)
            return false;
        // A format the converter tool has no encoder for goes to one of ours when alone.
        if (row.codecBit != 0 && row.mainCodec.current.empty() &&
            row.audioOnlyRoad == EAudioOnlyRoad::kConverterTool)
            return false;
    }
    return true;
}

// The row of `format`, else `unlisted`.
template <typename Row, typename Format>
const Row& Find(std::span<const Row> rows, Format format, const Row& unlisted) {
    const auto it = std::find_if(rows.begin(), rows.end(),
                                 [&](const Row& row) { return row.format == format; });
    return it != rows.end() ? *it : unlisted;
}

}  // namespace format_rows
