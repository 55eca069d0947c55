// Media for the benchmarks, made once with the installed ffmpeg and kept in the build tree.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {

inline std::filesystem::path MakeMedia(const std::string& name, const std::string& arguments) {
    const std::filesystem::path dir = MURAVEL_BENCH_FIXTURE_DIR;
    std::filesystem::create_directories(dir);
    const std::filesystem::path target = dir / name;
    if (std::filesystem::exists(target)) return target;
    const std::filesystem::path partial = dir / ("partial." + name);
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments +
                                " '" + partial.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
    std::filesystem::rename(partial, target);
    return target;
}

// 60 seconds of 1280x720 H.264 with AAC in MP4.
inline std::filesystem::path LongMp4() {
    return MakeMedia("h264_aac_720p_60s.mp4",
                     "-f lavfi -i testsrc=size=1280x720:rate=25:duration=60 "
                     "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 "
                     "-c:v libx264 -preset ultrafast -c:a aac");
}

}  // namespace bench
