// Owners for the FFmpeg objects of one run, each freed by its own FFmpeg function.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace cuda_transcoder {

// The FFmpeg function wants the pointer's address and sets it to null; the by-value parameter
// gives it a local copy to clear.
struct CFreeCodecContext {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
// Drops the frame's buffer references first, so data still referenced elsewhere survives.
struct CFreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct CFreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
// Only for contexts opened with avformat_open_input; an output context needs
// avformat_free_context.
struct CCloseInput {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// Unlike the others, sws_freeContext takes the pointer itself.
struct CFreeScaler {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using UniqueCodecContext = std::unique_ptr<AVCodecContext, CFreeCodecContext>;
using UniqueFrame = std::unique_ptr<AVFrame, CFreeFrame>;
using UniquePacket = std::unique_ptr<AVPacket, CFreePacket>;
using UniqueInput = std::unique_ptr<AVFormatContext, CCloseInput>;
using UniqueScaler = std::unique_ptr<SwsContext, CFreeScaler>;

}  // namespace cuda_transcoder
