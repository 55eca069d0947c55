/*
 * Turns an encode plan into an open libavcodec encoder. The kind gives a codec name, the name a
 * codec, and a context allocated for that codec is filled from the plan before avcodec_open2,
 * which reads those fields when it opens. The context sits in an owning handle from its allocation
 * on, so a null return after that point also frees it.
 */
#include "gpu/transcoder/h264_encoder.h"

#include <algorithm>
#include <cstdint>

extern "C" {
#include <libavutil/opt.h>
}

namespace cuda_transcoder {

const char* EncoderName(TEncoderKind kind) {
    switch (kind) {
        case TEncoderKind::kNvenc:
            return "h264_nvenc";
        case TEncoderKind::kSoftware:
            return "libx264";
        case TEncoderKind::kNone:
            break;
    }
    return nullptr;
}

UniqueCodecContext OpenEncoder(TEncoderKind kind, const TEncodePlan& plan, bool globalHeader) {
    const char* const name = EncoderName(kind);
    const AVCodec* const codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
    if (!codec) return nullptr;
    UniqueCodecContext context(avcodec_alloc_context3(codec));
    if (!context) return nullptr;
    AVCodecContext& c = *context;
    c.width = plan.width;
    c.height = plan.height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.sample_aspect_ratio = {plan.sampleAspect.num, plan.sampleAspect.den};
    c.framerate = {plan.frameRate.num, plan.frameRate.den};
    // The rate inverted, so one tick is one frame: at 30000/1001 a tick lasts 1001/30000 s.
    c.time_base = {plan.frameRate.den, plan.frameRate.num};
    c.bit_rate = plan.bitRate;
    if (plan.peakBitRate > 0) {
        c.rc_max_rate = plan.peakBitRate;
        // The field is an int: a peak of 1500000000 gives 3000000000 buffer bits, cut here to
        // 2147483647 instead of wrapping.
        c.rc_buffer_size = static_cast<int>(std::min<std::int64_t>(plan.bufferBits, INT32_MAX));
    }
    c.max_b_frames = plan.bFrames;
    c.gop_size = plan.gopLength;
    if (plan.referenceFrames > 0) c.refs = plan.referenceFrames;
    c.thread_count = plan.threads;
    if (globalHeader) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // Both encoders know these options by the same names; an option one lacks is skipped.
    const char* const preset =
        kind == TEncoderKind::kNvenc ? NvencPreset(plan.speed) : X264Preset(plan.speed);
    av_opt_set(c.priv_data, "preset", preset, 0);
    av_opt_set(c.priv_data, "profile", plan.profile, 0);
    av_opt_set(c.priv_data, "coder", plan.cabac ? "cabac" : "cavlc", 0);

    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

}  // namespace cuda_transcoder
