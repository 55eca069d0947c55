// The libavcodec functions the component binds, in binding order.
#pragma once

#include <string>

#include "media/av_library.h"
#include "media/ffmpeg.h"
#include "platform/dynamic_library.h"

namespace media {

// The platform's name of libavcodec with the major version of the headers the component is built
// with ("libavcodec.so.<major>", "avcodec-<major>.dll").
inline std::string AVCodecFileName() {
    return platform::VersionedLibraryFileName("avcodec", LIBAVCODEC_VERSION_MAJOR);
}

struct CAVCodecFunctions {
    CAVLibrary m_library{AVCodecFileName(), "avcodec_version", LIBAVCODEC_VERSION_MAJOR};
    MURAVEL_AV_FUNCTION(avcodec_version);
    MURAVEL_AV_FUNCTION(avcodec_open2);
    MURAVEL_AV_FUNCTION(avcodec_find_encoder);
    MURAVEL_AV_FUNCTION(avcodec_find_decoder);
    MURAVEL_AV_FUNCTION(avcodec_find_encoder_by_name);
    MURAVEL_AV_FUNCTION(avcodec_license);
    MURAVEL_AV_FUNCTION(avcodec_configuration);
    MURAVEL_AV_FUNCTION(av_packet_alloc);
    MURAVEL_AV_FUNCTION(av_packet_free);
    MURAVEL_AV_FUNCTION(av_packet_unref);
    MURAVEL_AV_FUNCTION(avcodec_close);
    MURAVEL_AV_FUNCTION(avcodec_alloc_context3);
    MURAVEL_AV_FUNCTION(avcodec_free_context);
    // Streams carry codec parameters, not decoder contexts; probing copies them into one.
    MURAVEL_AV_FUNCTION(avcodec_parameters_to_context);
    MURAVEL_AV_FUNCTION(avcodec_get_name);
    MURAVEL_AV_FUNCTION(av_codec_iterate);
    MURAVEL_AV_FUNCTION(av_codec_is_encoder);
    MURAVEL_AV_FUNCTION(av_codec_is_decoder);
};

}  // namespace media
