// The libavutil functions the component binds, in binding order.
#pragma once

#include <string>

#include "media/av_library.h"
#include "media/ffmpeg.h"
#include "platform/dynamic_library.h"

namespace media {

// The platform's name of libavutil with the major version of the headers the component is built
// with ("libavutil.so.<major>", "avutil-<major>.dll").
inline std::string AVUtilFileName() {
    return platform::VersionedLibraryFileName("avutil", LIBAVUTIL_VERSION_MAJOR);
}

struct CAVUtilFunctions {
    CAVLibrary m_library{AVUtilFileName(), "avutil_version", LIBAVUTIL_VERSION_MAJOR};
    MURAVEL_AV_FUNCTION(avutil_version);
    MURAVEL_AV_FUNCTION(av_rescale_q);
    MURAVEL_AV_FUNCTION(av_rescale);
    MURAVEL_AV_FUNCTION(av_free);
    MURAVEL_AV_FUNCTION(av_log_set_level);
    MURAVEL_AV_FUNCTION(av_log_get_level);
    MURAVEL_AV_FUNCTION(av_log_set_callback);
    MURAVEL_AV_FUNCTION(av_log_set_flags);
    MURAVEL_AV_FUNCTION(av_malloc);
    MURAVEL_AV_FUNCTION(av_dict_get);
    MURAVEL_AV_FUNCTION(av_strerror);
    MURAVEL_AV_FUNCTION(av_display_rotation_get);
    MURAVEL_AV_FUNCTION(av_opt_set_int);
    MURAVEL_AV_FUNCTION(av_dict_set);
    MURAVEL_AV_FUNCTION(av_dict_free);
};

}  // namespace media
