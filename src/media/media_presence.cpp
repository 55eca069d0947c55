/*
 * Finds out which kinds of stream really deliver data, by reading packets instead of relying on
 * the stream list.
 */
#include "media/media_presence.h"

#include "media/av_libs.h"
#include "media/file_input.h"
#include "platform/path_text.h"

namespace media {

TMediaPresence ProbeMediaPresence(const std::filesystem::path& path, bool wantVideo,
                                  bool wantAudio) {
    const CAVFormatFunctions& avformat = GetAvFormatLib();
    const CAVCodecFunctions& avcodec = GetAvCodecLib();
    TMediaPresence presence;
    AVFormatContext* context = nullptr;
    if (OpenFileInput(&context, platform::PathUtf8(path)) < 0) return presence;
    if (avformat.avformat_find_stream_info(context, nullptr) >= 0) {
        presence.opened = true;
        AVPacket* packet = avcodec.av_packet_alloc();
        const auto wantsMore = [&] {
            return (wantVideo && !presence.video) || (wantAudio && !presence.audio);
        };
        // The wish is checked before each read: with neither kind wanted nothing is read, and both
        // flags stay false although the file counts as opened.
        while (packet && wantsMore() && avformat.av_read_frame(context, packet) >= 0) {
            const int index = packet->stream_index;
            // An empty packet is no proof of media, so it is passed over.
            if (index >= 0 && static_cast<unsigned>(index) < context->nb_streams &&
                packet->size > 0) {
                const AVMediaType type = context->streams[index]->codecpar->codec_type;
                // An unwanted kind met on the way is recorded too, but its false does not prove
                // that it is absent.
                presence.video = presence.video || type == AVMEDIA_TYPE_VIDEO;
                presence.audio = presence.audio || type == AVMEDIA_TYPE_AUDIO;
            }
            avcodec.av_packet_unref(packet);
        }
        avcodec.av_packet_free(&packet);
    }
    avformat.avformat_close_input(&context);
    return presence;
}

}  // namespace media
