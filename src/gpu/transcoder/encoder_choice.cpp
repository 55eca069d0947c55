#include "gpu/transcoder/encoder_choice.h"

#include <cstdlib>
#include <cstring>

#include "gpu/transcoder/cuda_driver.h"

namespace cuda_transcoder {

namespace {

// One small black picture through the encoder: opening alone can succeed on a device that
// then refuses to encode.
bool EncodesAPicture(TEncoderKind kind) {
    TEncodePlan plan;
    plan.width = 320;
    plan.height = 240;
    plan.sampleAspect = {1, 1};
    plan.frameRate = {25, 1};
    plan.bitRate = 500000;
    plan.gopLength = 25;
    plan.bFrames = 0;
    const UniqueCodecContext encoder = OpenEncoder(kind, plan, false);
    if (!encoder) return false;
    const UniqueFrame frame(av_frame_alloc());
    const UniquePacket packet(av_packet_alloc());
    if (!frame || !packet) return false;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = plan.width;
    frame->height = plan.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
    std::memset(frame->data[0], 16, static_cast<std::size_t>(frame->linesize[0]) * plan.height);
    for (int plane = 1; plane < 3; ++plane)
        std::memset(frame->data[plane], 128,
                    static_cast<std::size_t>(frame->linesize[plane]) * plan.height / 2);
    frame->pts = 0;
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0) return false;
    if (avcodec_send_frame(encoder.get(), nullptr) < 0) return false;
    return avcodec_receive_packet(encoder.get(), packet.get()) == 0;
}

}  // namespace

bool SoftwareModeOn() {
    const char* const value = std::getenv(kSoftwareModeVariable);
    return value && std::strcmp(value, "1") == 0;
}

bool NvencWorks() {
    // Without the driver the encoder cannot open; not trying spares the host its complaints.
    static const bool works = CudaDriverPresent() && EncodesAPicture(TEncoderKind::kNvenc);
    return works;
}

TEncoderKind ActiveEncoder() {
    if (SoftwareModeOn()) return TEncoderKind::kSoftware;
    if (NvencWorks()) return TEncoderKind::kNvenc;
    return TEncoderKind::kNone;
}

}  // namespace cuda_transcoder
