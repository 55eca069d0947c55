// Makes seed inputs for the decoder fuzzers from WAV files with our own encoder: whole files of
// up to 64 KiB at every level for the file fuzzer, and single short frames with their layout
// bytes for the frame fuzzer.
//   make_ape_seeds FILE_SEED_DIR FRAME_SEED_DIR WAV...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ape_frame_container.h"
#include "audio/ape/decoder.h"
#include "audio/ape/encoder.h"
#include "audio/ape/file_io.h"
#include "audio/ape/wav_input.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxSeedBytes = 65536;

bool Write(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file.flush());
}

bool Read(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The frame fuzzer's input for a file of one frame, or nothing when the frame is too long.
std::vector<std::uint8_t> FrameSeed(std::span<const std::uint8_t> file) {
    ape::Decoder decoder;
    if (decoder.Open(file) != ape::Error::kNone) return {};
    const ape::FileInfo& info = decoder.Info();
    if (info.totalFrames != 1 || info.finalFrameBlocks > ape_fuzz::kMaxFrameBlocks) return {};
    ape_fuzz::FrameLayout layout;
    layout.level = info.level;
    layout.bitsPerSample = info.bitsPerSample;
    layout.channels = info.channels;
    layout.blocksPerFrame = info.finalFrameBlocks;
    layout.finalFrameBlocks = info.finalFrameBlocks;
    std::vector<std::uint8_t> seed(ape_fuzz::kLayoutBytes);
    ape_fuzz::WriteLayout(layout, std::span<std::uint8_t, ape_fuzz::kLayoutBytes>(seed));
    const auto frame = file.subspan(info.FirstFrameOffset(), info.frameDataBytes);
    seed.insert(seed.end(), frame.begin(), frame.end());
    return seed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE_SEED_DIR FRAME_SEED_DIR WAV...\n", argv[0]);
        return 2;
    }
    const fs::path fileDir = argv[1];
    const fs::path frameDir = argv[2];
    for (int i = 3; i < argc; ++i) {
        const fs::path wavPath = argv[i];
        std::vector<std::uint8_t> wav;
        ape::WavInput input;
        if (!Read(wavPath, wav) || ape::ParseWav(wav, input) != ape::Error::kNone) {
            std::fprintf(stderr, "%s: not a WAV file the encoder takes\n", argv[i]);
            return 1;
        }
        for (int level = 1000; level <= 5000; level += 1000) {
            std::vector<std::uint8_t> ape;
            if (ape::Encode(input, level, ape) != ape::Error::kNone) {
                std::fprintf(stderr, "%s: encoding at %d failed\n", argv[i], level);
                return 1;
            }
            const std::string name = wavPath.stem().string() + "-" + std::to_string(level);
            if (ape.size() <= kMaxSeedBytes && !Write(fileDir / (name + ".ape"), ape)) return 1;
            const auto seed = FrameSeed(ape);
            if (!seed.empty() && !Write(frameDir / (name + ".frame"), seed)) return 1;
        }
    }
    return 0;
}
