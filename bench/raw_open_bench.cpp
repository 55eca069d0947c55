// Open of a raw H.264 stream (which has no container duration, so Open reads every packet for
// it) against a bare program on the same libraries that opens the file and reads every packet;
// Open of an MP4 against the floor (open and find the stream information); `muravel probe`
// against ffprobe on the raw stream. Each pair runs interleaved in one process; the figures are
// medians and the ratio of the medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_media.h"
#include "com/bstr.h"
#include "converter/video_converter.h"
#include "media/av_libs.h"
#include "muravel/guids.h"
#include "platform/module_path.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Lossless, so that the stream has the 2 to 3 Mbit/s of a real 720p one (testsrc at the default
// quality makes a few hundred kbit/s) and the scan reads as many bytes as it would there.
fs::path RawH264(int seconds) {
    const std::string duration = std::to_string(seconds);
    return bench::MakeMedia("raw_720p_" + duration + "s.h264",
                            "-f lavfi -i testsrc=size=1280x720:rate=25:duration=" + duration +
                                " -c:v libx264 -preset ultrafast -qp 0 -threads 6 -f h264");
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

double Milliseconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Runs each side once to warm the page cache, then `rounds` times each, alternating which goes
// first, and prints both medians and their ratio.
void Compare(const std::string& name, int rounds, const std::function<void()>& ours,
             const std::function<void()>& peer) {
    ours();
    peer();
    std::vector<double> oursTimes;
    std::vector<double> peerTimes;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            oursTimes.push_back(Milliseconds(ours));
            peerTimes.push_back(Milliseconds(peer));
        } else {
            peerTimes.push_back(Milliseconds(peer));
            oursTimes.push_back(Milliseconds(ours));
        }
    }
    const double oursMedian = Median(oursTimes);
    const double peerMedian = Median(peerTimes);
    std::printf("%-44s ours %9.2f ms  peer %9.2f ms  ratio %.3f  (median of %d)\n", name.c_str(),
                oursMedian, peerMedian, oursMedian / peerMedian, rounds);
    std::fflush(stdout);
}

AVFormatContext* OpenWithStreamInfo(const fs::path& file) {
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    AVFormatContext* context = nullptr;
    if (avformat.avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("avformat_open_input failed: " + file.string());
    if (avformat.avformat_find_stream_info(context, nullptr) < 0) {
        avformat.avformat_close_input(&context);
        throw std::runtime_error("avformat_find_stream_info failed: " + file.string());
    }
    return context;
}

// The floor of every Open: what any program must do to know a file's streams.
void BareOpen(const fs::path& file) {
    AVFormatContext* context = OpenWithStreamInfo(file);
    media::GetAvFormatLib().avformat_close_input(&context);
}

// The least a program must do to know a raw stream's length: read every packet once.
void BareReadAllPackets(const fs::path& file) {
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    AVFormatContext* context = OpenWithStreamInfo(file);
    AVPacket* packet = avcodec.av_packet_alloc();
    while (avformat.av_read_frame(context, packet) >= 0) avcodec.av_packet_unref(packet);
    avcodec.av_packet_free(&packet);
    avformat.avformat_close_input(&context);
}

class COpener {
  public:
    COpener() {
        void* face = nullptr;
        if (CVideoConverter::CreateInstance(IID_IVideoConverter6, &face) != S_OK)
            throw std::runtime_error("CreateInstance failed");
        m_converter = static_cast<IVideoConverter6*>(face);
    }
    ~COpener() { m_converter->Release(); }
    COpener(const COpener&) = delete;
    COpener& operator=(const COpener&) = delete;

    void Open(const fs::path& file) const {
        const com::CBstr name(*platform::Utf8ToUtf16(file.string()));
        if (m_converter->Open(name.Get()) != S_OK)
            throw std::runtime_error("Open failed: " + file.string());
    }

  private:
    IVideoConverter6* m_converter = nullptr;
};

void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

int main() {
    try {
        const COpener opener;
        for (const int seconds : {60, 600}) {
            const fs::path raw = RawH264(seconds);
            Compare(
                "Open raw H.264 " + std::to_string(seconds) + " s vs read all packets",
                seconds > 60 ? 7 : 11, [&] { opener.Open(raw); }, [&] { BareReadAllPackets(raw); });
        }
        const fs::path mp4 = bench::LongMp4();
        Compare(
            "Open MP4 60 s vs open + stream info", 21, [&] { opener.Open(mp4); },
            [&] { BareOpen(mp4); });

        const fs::path muravel =
            platform::HostExecutablePath().parent_path().parent_path() / "bin" / "muravel";
        for (const int seconds : {60, 600}) {
            const fs::path raw = RawH264(seconds);
            Compare(
                "muravel probe raw H.264 " + std::to_string(seconds) + " s vs ffprobe", 7,
                [&] { Shell(Quoted(muravel) + " probe " + Quoted(raw) + " >/dev/null 2>&1"); },
                [&] {
                    Shell("ffprobe -v error -show_format -show_streams " + Quoted(raw) +
                          " >/dev/null 2>&1");
                });
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "raw_open_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
