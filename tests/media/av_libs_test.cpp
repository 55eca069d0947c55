// The tables bound to the FFmpeg libraries installed on this machine.
#include <cstdint>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "media/av_libs_fixture.h"
#include "platform/path_text.h"

namespace media_test {
namespace {

// A canonical 44-byte-header WAV file of 16-bit mono PCM: `samples` samples at `rate` Hz.
void WriteWav(const fs::path& path, std::uint32_t rate, std::uint32_t samples) {
    std::ofstream out(path, std::ios::binary);
    // Bytes go out lowest first whatever the machine's own order: 8000, or 0x1F40, is written as
    // 40 1F 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    // Each mono sample takes two bytes, so 4000 samples make 8000 bytes.
    const std::uint32_t dataSize = samples * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data, 8036
    // for 4000 samples.
    u32(36 + dataSize);
    out.write("WAVEfmt ", 8);
    // The format chunk is 16 bytes long. After the sample rate come the bytes per second, the
    // bytes per sample frame and the bits per sample, which must agree with each other.
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataSize);
    // The product is cut to 16 bits, so the ramp starts over at sample 676, where 676 * 97 = 65572
    // becomes 36.
    for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>(i * 97));
}

TEST_F(AvLibsTest, TablesMatchTheMajorVersionsTheComponentIsBuiltFor) {
    EXPECT_EQ(AV_VERSION_MAJOR(media::GetAvFormatLib().avformat_version()),
              LIBAVFORMAT_VERSION_MAJOR);
    EXPECT_EQ(AV_VERSION_MAJOR(media::GetAvCodecLib().avcodec_version()), LIBAVCODEC_VERSION_MAJOR);
    EXPECT_EQ(AV_VERSION_MAJOR(media::GetAvUtilLib().avutil_version()), LIBAVUTIL_VERSION_MAJOR);

    // Built once, then kept.
    const std::size_t builds = media::AvLibBuildCountForTesting();
    // The calls above have already built the tables, so these must return the same address and
    // leave the count unchanged.
    const auto* format = &media::GetAvFormatLib();
    EXPECT_EQ(format, &media::GetAvFormatLib());
    EXPECT_EQ(media::AvLibBuildCountForTesting(), builds);
}

TEST_F(AvLibsTest, CodecLookupsAnswerFromTheLoadedLibrary) {
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    EXPECT_NE(avcodec.avcodec_find_encoder_by_name("mpeg4"), nullptr);
    EXPECT_EQ(avcodec.avcodec_find_encoder_by_name("no-such-encoder"), nullptr);
    const AVCodec* h264 = avcodec.avcodec_find_decoder(AV_CODEC_ID_H264);
    ASSERT_NE(h264, nullptr);
    EXPECT_STREQ(h264->name, "h264");
    EXPECT_STREQ(avcodec.avcodec_get_name(AV_CODEC_ID_MP3), "mp3");

    const media::CAVUtilFunctions& avutil = media::GetAvUtilLib();
    // Three ticks of 1/25 second are 0.12 seconds, or 120000 microseconds.
    EXPECT_EQ(avutil.av_rescale_q(3, AVRational{1, 25}, AVRational{1, 1000000}), 120000);
}

// Opening and reading a real file reads FFmpeg's structures through the headers' layouts, which
// is what the major-version check protects.
TEST_F(AvLibsTest, ProbesAndReadsAGeneratedWavFile) {
    const fs::path file = m_dir / "tone.wav";
    WriteWav(file, 8000, 4000);
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    // The log level is global to FFmpeg and stays quiet after this test.
    media::GetAvUtilLib().av_log_set_level(AV_LOG_QUIET);

    AVFormatContext* context = nullptr;
    ASSERT_GE(
        avformat.avformat_open_input(&context, platform::PathUtf8(file).c_str(), nullptr, nullptr),
        0);
    ASSERT_GE(avformat.avformat_find_stream_info(context, nullptr), 0);
    EXPECT_STREQ(context->iformat->name, "wav");
    // The container duration is in microseconds: 4000 samples at 8000 Hz last half a second.
    EXPECT_EQ(context->duration, 500000);
    EXPECT_EQ(avformat.avio_size(context->pb), static_cast<std::int64_t>(fs::file_size(file)));
    // The two -1 arguments ask for no particular stream and name no related one. The file has a
    // single stream, so the index is 0.
    const int best = avformat.av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ASSERT_EQ(best, 0);
    EXPECT_EQ(avformat.av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
              AVERROR_STREAM_NOT_FOUND);

    // The context is allocated without a codec and never opened. The fields checked below come
    // from the stream's parameters.
    AVCodecContext* decoder = avcodec.avcodec_alloc_context3(nullptr);
    ASSERT_NE(decoder, nullptr);
    EXPECT_GE(avcodec.avcodec_parameters_to_context(decoder, context->streams[best]->codecpar), 0);
    EXPECT_EQ(decoder->codec_id, AV_CODEC_ID_PCM_S16LE);
    EXPECT_EQ(decoder->sample_rate, 8000);
    EXPECT_EQ(decoder->ch_layout.nb_channels, 1);
    avcodec.avcodec_free_context(&decoder);

    AVPacket* packet = avcodec.av_packet_alloc();
    std::int64_t bytes = 0;
    // Each successful read hands over a packet reference that must be dropped before the next
    // read. The loop ends on an error as well as at the end of the file, so the byte total
    // afterwards proves that all 4000 samples arrived.
    while (avformat.av_read_frame(context, packet) >= 0) {
        EXPECT_EQ(packet->stream_index, best);
        bytes += packet->size;
        avcodec.av_packet_unref(packet);
    }
    EXPECT_EQ(bytes, 8000);
    // Reading has reached the end, and the seek must still be able to return to the start.
    EXPECT_GE(avformat.av_seek_frame(context, 0, 0, 0), 0);
    avcodec.av_packet_free(&packet);
    // Closing frees the context and clears the caller's pointer.
    avformat.avformat_close_input(&context);
    EXPECT_EQ(context, nullptr);
}

TEST_F(AvLibsTest, ConcurrentFirstUseBuildsEachTableOnce) {
    constexpr int kThreads = 8;
    const std::size_t builds = media::AvLibBuildCountForTesting();
    // The latch holds every thread until all 8 have arrived, so their first calls overlap as
    // closely as possible. SetUp has reset the tables, which makes these calls the first use.
    std::latch start(kThreads);
    // The vectors have their full size from the start and each thread writes only its own element,
    // so no lock is needed.
    std::vector<const void*> formats(kThreads), codecs(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            formats[i] = &media::GetAvFormatLib();
            codecs[i] = &media::GetAvCodecLib();
        });
    }
    for (auto& thread : threads) thread.join();

    // Eight threads asking for two tables may add only 2 to the count, not 16.
    EXPECT_EQ(media::AvLibBuildCountForTesting(), builds + 2);
    for (int i = 0; i < kThreads; ++i) {
        // Equal addresses show that no thread was given a table of its own.
        EXPECT_EQ(formats[i], formats[0]);
        EXPECT_EQ(codecs[i], codecs[0]);
    }
}

}  // namespace
}  // namespace media_test
