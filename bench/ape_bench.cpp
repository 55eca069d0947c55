// Our Monkey's Audio encoder at each level on one and on four threads, and our decoder against
// FFmpeg's APE decoder (libavcodec, in process) on the same files: 60 s of 44.1 kHz 16-bit stereo.
//
// The signal is the test vectors' stereo16.wav (tonal chords with tremolo, FM and echo plus pink
// noise, the kind of signal the reference speeds were measured on) played three times; without
// the vectors beside the project, a sine and pink noise made by ffmpeg stand in. Each figure is
// the median of 11 runs, like the reference's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "bench_media.h"

namespace {

namespace fs = std::filesystem;

// Every benchmark below passes this to Repetitions, and an odd count makes the median one measured
// run rather than a mean of two.
constexpr int kRuns = 11;

// Reads through the stream buffer, so whitespace bytes are kept. A file that cannot be opened
// gives an empty vector, not an exception.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// True only if the vectors' directory was set at build time and the file exists at run time.
// WavPath and SignalLabel both ask here, so the printed label matches the signal used.
bool ReferenceSignal() {
#ifdef MURAVEL_APE_SHARED_VECTORS
    return fs::exists(fs::path(MURAVEL_APE_SHARED_VECTORS) / "stereo16.wav");
#else
    return false;
#endif
}

fs::path WavPath() {
#ifdef MURAVEL_APE_SHARED_VECTORS
    if (ReferenceSignal()) {
        const fs::path source = fs::path(MURAVEL_APE_SHARED_VECTORS) / "stereo16.wav";
        // The loop count is of extra plays, so 2 means three in all. MakeMedia returns an existing
        // file by name alone, so the two signals need different names, or one would be served for
        // the other.
        return bench::MakeMedia("stereo16_vector_60s.wav",
                                "-stream_loop 2 -i '" + source.string() + "' -c:a pcm_s16le");
    }
#endif
    // Both sources are mono. amerge puts them side by side as two channels, the sine in one and
    // the noise in the other, rather than mixing them.
    return bench::MakeMedia(
        "stereo16_60s.wav",
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -f lavfi -i "
        "anoisesrc=color=pink:sample_rate=44100:amplitude=0.2:duration=60 -filter_complex "
        "[0:a][1:a]amerge=inputs=2[a] -map [a] -c:a pcm_s16le");
}

const std::vector<std::uint8_t>& Wav() {
    static const std::vector<std::uint8_t> bytes = ReadAll(WavPath());
    return bytes;
}

const ape::WavInput& Input() {
    // Parsed once, on first use, and shared by all benchmarks. If the lambda throws, the static
    // stays uninitialised and the next call tries again.
    static const ape::WavInput input = [] {
        ape::WavInput parsed;
        if (ape::ParseWav(Wav(), parsed) != ape::Error::kNone)
            throw std::runtime_error("the benchmark's WAV file does not parse");
        return parsed;
    }();
    return input;
}

// The signal encoded at `level`, in memory and as a file for FFmpeg.
struct Encoded {
    std::vector<std::uint8_t> bytes;
    fs::path path;
};

// Both decoder benchmarks call this before their timing loop, so encoding is not timed and both
// decode the same bytes. References to map elements survive later insertions, so a returned one
// stays valid as other levels are added.
const Encoded& EncodedAt(int level) {
    static std::map<int, Encoded> files;
    auto [it, added] = files.try_emplace(level);
    if (added) {
        if (ape::Encode(Input(), level, it->second.bytes) != ape::Error::kNone)
            throw std::runtime_error("encoding failed");
        it->second.path =
            fs::path(MURAVEL_BENCH_FIXTURE_DIR) / ("bench-" + std::to_string(level) + ".ape");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone opens the path.
        std::ofstream(it->second.path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(it->second.bytes.data()),
                   std::streamsize(it->second.bytes.size()));
    }
    return it->second;
}

const char* SignalLabel() { return ReferenceSignal() ? "vector signal" : "sine + pink noise"; }

// The reference encoder's medians on 60 s of its signal, levels 1000 to 5000.
constexpr std::array<double, 5> kReferenceOneThread = {0.29, 0.42, 0.47, 0.77, 2.14};
// In seconds, like the array above, while the benchmarks report milliseconds.
constexpr std::array<double, 5> kReferenceFourThreads = {0.15, 0.18, 0.21, 0.33, 1.44};

void BM_Encode(benchmark::State& state) {
    const int level = int(state.range(0));
    const unsigned threads = unsigned(state.range(1));
    ape::EncodeOptions options;
    options.threads = threads;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        if (ape::Encode(Input(), level, out, options) != ape::Error::kNone) {
            state.SkipWithError("encoding failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    const auto& reference = threads == 1 ? kReferenceOneThread : kReferenceFourThreads;
    // Maps the level to an array index: 1000 gives 0 and 5000 gives 4, so level 3000 on one thread
    // shows 0.47.
    state.counters["reference_s"] = reference[std::size_t(level / 1000 - 1)];
    state.SetLabel(SignalLabel());
}
// Five levels by two thread counts make ten cases, each one encode per repetition. Real time is
// used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_Encode)
    ->ArgNames({"level", "threads"})
    ->ArgsProduct({{1000, 2000, 3000, 4000, 5000}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->ReportAggregatesOnly(true);

void BM_DecodeOurs(benchmark::State& state) {
    const Encoded& file = EncodedAt(int(state.range(0)));
    std::vector<std::uint8_t> pcm;
    for (auto _ : state) {
        // A new decoder for each pass keeps Open inside the measured time.
        ape::Decoder decoder;
        pcm.clear();
        if (decoder.Open(file.bytes) != ape::Error::kNone ||
            decoder.DecodeAll(pcm) != ape::Error::kNone) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(pcm.data());
    }
    // Compares bytes, not sample counts: 60 s at 44100 Hz, two channels and two bytes a sample is
    // 10,584,000. Only the length is checked, not the content.
    if (pcm.size() != Input().samples.size()) state.SkipWithError("decoded the wrong length");
    state.SetLabel(SignalLabel());
}

// Demuxes and decodes the whole file with libavformat and libavcodec on one thread; returns the
// bytes of PCM decoded.
std::size_t DecodeWithFfmpeg(const fs::path& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("avformat_open_input failed");
    // FFmpeg's closing functions take the address of the pointer, so each guard owns the address
    // of a local variable. Guards run in reverse order, also when a later step throws: frame,
    // packet, codec context, then the container.
    const std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closeFormat(
        &format, avformat_close_input);
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams < 1)
        throw std::runtime_error("no stream");
    const AVStream* stream = format->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) throw std::runtime_error("no APE decoder");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    const std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeContext(
        &context, avcodec_free_context);
    // Must be set before avcodec_open2, which sets up the decoder's threading.
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0)
        throw std::runtime_error("avcodec_open2 failed");
    AVPacket* packet = av_packet_alloc();
    const std::unique_ptr<AVPacket*, void (*)(AVPacket**)> freePacket(&packet, av_packet_free);
    AVFrame* frame = av_frame_alloc();
    const std::unique_ptr<AVFrame*, void (*)(AVFrame**)> freeFrame(&frame, av_frame_free);

    std::size_t bytes = 0;
    // One packet can yield several frames, so this receives until the decoder reports that it
    // needs more input or has ended.
    const auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            // nb_samples counts per channel, hence the product: 1000 samples in 16-bit stereo are
            // 4000 bytes, whether planar or interleaved.
            bytes += std::size_t(frame->nb_samples) * std::size_t(frame->ch_layout.nb_channels) *
                     std::size_t(av_get_bytes_per_sample(AVSampleFormat(frame->format)));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream->index && avcodec_send_packet(context, packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended. Without it, frames still held
    // inside would be lost and the length check could fail.
    avcodec_send_packet(context, nullptr);
    drain();
    return bytes;
}

void BM_DecodeFfmpeg(benchmark::State& state) {
    const Encoded& file = EncodedAt(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Opening the file, demuxing and reading from disk all count in this time.
        bytes = DecodeWithFfmpeg(file.path);
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes != Input().samples.size()) state.SkipWithError("FFmpeg decoded the wrong length");
    state.SetLabel(SignalLabel());
}

// Gives both decoders identical settings, so their rows compare directly. The closing semicolon
// comes from the place of use.
#define DECODE_BENCHMARK(name)          \
    BENCHMARK(name)                     \
        ->ArgName("level")              \
        ->DenseRange(1000, 5000, 1000)  \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()                 \
        ->Iterations(1)                 \
        ->Repetitions(kRuns)            \
        ->ReportAggregatesOnly(true)
DECODE_BENCHMARK(BM_DecodeOurs);
DECODE_BENCHMARK(BM_DecodeFfmpeg);

}  // namespace

BENCHMARK_MAIN();
