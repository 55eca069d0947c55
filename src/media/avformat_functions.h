// The libavformat functions the component binds, in binding order.
#pragma once

#include <string>

#include "media/av_library.h"
#include "media/ffmpeg.h"
#include "platform/dynamic_library.h"

namespace media {

// The platform's name of libavformat with the major version of the headers the component is built
// with ("libavformat.so.<major>", "avformat-<major>.dll").
inline std::string AVFormatFileName() {
    return platform::VersionedLibraryFileName("avformat", LIBAVFORMAT_VERSION_MAJOR);
}

// An entry added here becomes a requirement: if the library lacks it, the whole table fails to
// build and GetAvFormatLib throws for every caller. m_library stays first because each later
// initialiser binds through it.
struct CAVFormatFunctions {
    // A returned version of 3 << 16 | 2 << 8 | 1 shifts down to 3 and passes only when the
    // headers' major is 3 too.
    CAVLibrary m_library{AVFormatFileName(), "avformat_version", LIBAVFORMAT_VERSION_MAJOR};
    MURAVEL_AV_FUNCTION(avformat_version);
    MURAVEL_AV_FUNCTION(avformat_open_input);
    MURAVEL_AV_FUNCTION(avformat_alloc_context);
    MURAVEL_AV_FUNCTION(av_guess_format);
    MURAVEL_AV_FUNCTION(avformat_new_stream);
    MURAVEL_AV_FUNCTION(avformat_write_header);
    // Takes over the packet's reference, whereas av_write_frame leaves it with the caller.
    MURAVEL_AV_FUNCTION(av_interleaved_write_frame);
    MURAVEL_AV_FUNCTION(av_write_trailer);
    MURAVEL_AV_FUNCTION(avformat_close_input);
    MURAVEL_AV_FUNCTION(av_read_frame);
    MURAVEL_AV_FUNCTION(av_seek_frame);
    MURAVEL_AV_FUNCTION(avformat_find_stream_info);
    MURAVEL_AV_FUNCTION(avio_open);
    MURAVEL_AV_FUNCTION(avio_close);
    MURAVEL_AV_FUNCTION(avio_size);
    MURAVEL_AV_FUNCTION(av_dump_format);
    MURAVEL_AV_FUNCTION(avformat_alloc_output_context2);
    MURAVEL_AV_FUNCTION(av_codec_get_tag);
    MURAVEL_AV_FUNCTION(avformat_free_context);
    MURAVEL_AV_FUNCTION(av_write_frame);
    MURAVEL_AV_FUNCTION(av_find_best_stream);
    MURAVEL_AV_FUNCTION(av_stream_get_side_data);
    MURAVEL_AV_FUNCTION(avformat_index_get_entries_count);
    MURAVEL_AV_FUNCTION(avformat_index_get_entry);
    MURAVEL_AV_FUNCTION(av_probe_input_buffer2);
    // Also nulls the caller's pointer, unlike avio_close.
    MURAVEL_AV_FUNCTION(avio_closep);
};

}  // namespace media
