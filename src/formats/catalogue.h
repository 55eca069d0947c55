// The format catalogue: which output formats the component writes, the names users see for
// formats and codecs, and the container and codec behind each video format, as the rows of
// output_formats.h give them. The rules that tie an input codec to these formats come with it
// (codec_properties.h).
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "formats/codec_properties.h"
#include "formats/output_formats.h"
#include "muravel/enums.h"

// Display names; unlisted codes give the empty text (video formats, codecs) or "UNKNOWN"
// (audio formats).
std::u16string_view GetVideoFormatName(TORVVideoFormatType format);
std::u16string_view GetAudioFormatName(TORVAudioFormatType format);
std::u16string_view GetCodecName(TORVMediaCodecType codec);

// What a video format writes. Formats without a fixed output (same as input, raw, unknown codes)
// give ORV_MEDIA_CONTAINER_UNKNOWN and ORV_MEDIA_CODEC_ID_UNKNOWN.
struct TExposedVideoFormat {
    TORVMediaContainerType container;
    TORVMediaCodecType codec;
};
TExposedVideoFormat ExposeVideoFormat(TORVVideoFormatType format);

// The codec whose name describes a video format to users (TFormatCodec, output_formats.h). For
// some formats (MOV, MKV, Nintendo DS, H.264 Main and High) it is another codec than the one
// ExposeVideoFormat gives.
TFormatCodec CodecOfFormatForName(TORVVideoFormatType format);

// The video formats offered, in the order hosts list them. Some depend on encoders of the loaded
// libavcodec: `encoderExists` is asked once for each encoder a row needs, in the order of the
// rows ("mpeg4", "msmpeg4v2" and "libx264" today); a null `encoderExists` finds none.
std::vector<TORVVideoFormatType> FillSupportedVideoFormats(
    const std::function<bool(const char* encoderName)>& encoderExists);

// The audio formats offered (18), in the order hosts list them.
std::vector<TORVAudioFormatType> SupportedAudioFormats();
