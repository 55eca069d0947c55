/*
 * Times an encoder over a synthetic clip and keeps the answer for the life of the process. The
 * first request for a kind opens the encoder and builds the texture before the clock starts, then
 * times the loop that fills, sends and drains the frames, flush included. A failed measurement
 * yields 0, which is kept like any other figure and not tried again.
 */
#include "gpu/transcoder/performance_figure.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace cuda_transcoder {

namespace {

constexpr int kPanPerFrame = 2;
// Wide enough for the whole pan: 1280 + 2 * 60 = 1400, and the last frame starts at 118 and ends
// at 1398, inside its row.
constexpr int kTextureWidth = kReferenceWidth + kPanPerFrame * kReferenceFrames;

// A luma texture with detail at several scales, so that the encoder works as on real footage
// rather than on flat colour.
std::vector<std::uint8_t> MakeTexture() {
    std::vector<std::uint8_t> texture(static_cast<std::size_t>(kTextureWidth) * kReferenceHeight);
    // A fixed seed, so that every measurement encodes the same picture.
    std::uint32_t noise = 12345;
    for (int y = 0; y < kReferenceHeight; ++y) {
        for (int x = 0; x < kTextureWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 27);  // 0..31
            const int blocks = ((x / 40) ^ (y / 40)) & 1 ? 60 : 0;
            const int wave = (x * 3 + y * 2) & 0x3f;
            // The sum stays within a byte: at least 40, at most 40 + 60 + 63 + 31 = 194.
            texture[static_cast<std::size_t>(y) * kTextureWidth + x] =
                static_cast<std::uint8_t>(40 + blocks + wave + grain);
        }
    }
    return texture;
}

bool FillFrame(AVFrame& frame, const std::vector<std::uint8_t>& texture, int index) {
    // The encoder may still refer to the buffer of the frame sent before; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(&frame) < 0) return false;
    const int offset = index * kPanPerFrame;
    for (int y = 0; y < kReferenceHeight; ++y)
        std::memcpy(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0],
                    texture.data() + static_cast<std::size_t>(y) * kTextureWidth + offset,
                    kReferenceWidth);
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < kReferenceHeight / 2; ++y)
            std::memset(frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane],
                        plane == 1 ? 96 + y / 8 : 160 - y / 8, kReferenceWidth / 2);
    frame.pts = index;
    return true;
}

// Frames per second times 100, or 0 when the encoder fails.
std::uint32_t Measure(TEncoderKind kind) {
    std::optional<TEncodePlan> plan =
        MakeEncodePlan(DefaultSettings(), {kReferenceWidth, kReferenceHeight, {1, 1}, {30, 1}});
    if (!plan) return 0;
    const UniqueCodecContext encoder = OpenEncoder(kind, *plan, false);
    const UniqueFrame frame(av_frame_alloc());
    const UniquePacket packet(av_packet_alloc());
    if (!encoder || !frame || !packet) return 0;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kReferenceWidth;
    frame->height = kReferenceHeight;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return 0;
    const std::vector<std::uint8_t> texture = MakeTexture();

    // Empties the encoder of finished packets. Wanting more input and being fully flushed are the
    // two normal ends; another error fails the measurement.
    const auto drain = [&] {
        int error = 0;
        while ((error = avcodec_receive_packet(encoder.get(), packet.get())) == 0)
            av_packet_unref(packet.get());
        return error == AVERROR(EAGAIN) || error == AVERROR_EOF;
    };
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kReferenceFrames; ++i) {
        if (!FillFrame(*frame, texture, i)) return 0;
        if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || !drain()) return 0;
    }
    // The null frame flushes the pictures held back for B-frames and lookahead, so their cost is
    // timed too.
    if (avcodec_send_frame(encoder.get(), nullptr) < 0 || !drain()) return 0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The floor avoids a division by zero. 60 frames in 0.5 s give 120 * 100 = 12000.
    const double figure = kReferenceFrames / std::max(seconds, 1e-6) * 100.0;
    return static_cast<std::uint32_t>(
        std::min(figure, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

std::uint32_t PerformanceFigure(TEncoderKind kind) {
    static std::mutex mutex;
    static std::uint32_t figures[3] = {};
    static bool measured[3] = {};
    const auto slot = static_cast<std::size_t>(kind);
    if (kind == TEncoderKind::kNone) return 0;
    // Held through the measurement: a second caller waits for the figure instead of running a
    // competing encode that would distort it.
    std::lock_guard lock(mutex);
    if (!measured[slot]) {
        figures[slot] = Measure(kind);
        measured[slot] = true;
    }
    return figures[slot];
}

}  // namespace cuda_transcoder
