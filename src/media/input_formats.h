// The demuxers an input may be read with: media containers and elementary streams that read
// only the file they are given. Left out are the demuxers that open other files or the network
// (playlists, ffconcat lists, manifests, stream descriptions, image sequences, subtitles beside
// their index), that read no media (metadata, data) and that run scripts or devices.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace media {

// Names as libavformat's demuxers give them; a demuxer named by several ("mov,mp4,m4a,...")
// is taken when one of its names is here.
inline constexpr auto kAllowedDemuxers = std::to_array<std::string_view>(
    {// Containers.
     "mov", "matroska", "avi", "asf", "flv", "mpeg", "mpegts", "ogg", "nut", "rm", "mxf", "gxf",
     "dv", "ivf", "swf", "wav", "w64", "aiff", "caf", "au", "voc", "yuv4mpegpipe",
     // Audio elementary streams and their own containers.
     "flac", "mp3", "aac", "loas", "ac3", "eac3", "dts", "dtshd", "truehd", "mlp", "amr", "amrnb",
     "amrwb", "ape", "wv", "tta", "tak", "mpc", "mpc8",
     // Video elementary streams.
     "h261", "h263", "h264", "hevc", "m4v", "mpegvideo", "vc1", "dirac", "mjpeg",
     // Single pictures and animations.
     "gif", "apng", "png_pipe", "jpeg_pipe", "bmp_pipe", "tiff_pipe", "webp_pipe", "gif_pipe"});

// The table as libavformat's "format_whitelist" option takes it: the names apart by commas.
inline std::string AllowedDemuxerList() {
    std::string list;
    for (const std::string_view name : kAllowedDemuxers) {
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

// True when one of the comma-separated names of a demuxer is in the table.
constexpr bool IsAllowedDemuxer(std::string_view demuxerNames) {
    while (!demuxerNames.empty()) {
        const std::size_t comma = demuxerNames.find(',');
        const std::string_view name = demuxerNames.substr(0, comma);
        if (std::find(kAllowedDemuxers.begin(), kAllowedDemuxers.end(), name) !=
            kAllowedDemuxers.end())
            return true;
        if (comma == std::string_view::npos) break;
        demuxerNames.remove_prefix(comma + 1);
    }
    return false;
}

// The only protocol an input is read through.
inline constexpr std::string_view kAllowedProtocols = "file";

}  // namespace media
