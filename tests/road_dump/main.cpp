// road_dump [MODULE]: prints, one fact a line, what the component answers and the command lines
// every road builds for a fixed table of inputs and settings, so that the dumps of two builds of
// the same behaviour are identical byte for byte (tools/dump-behaviour.sh). MODULE is the built
// module to ask the catalogue; by default the one of this build.
#include <cstdio>
#include <exception>

#include "road_dump/module_faces.h"
#include "road_dump/sections.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: road_dump [MODULE]\n");
        return 2;
    }
    // Whole lines in large writes: the dump is tens of megabytes.
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    try {
        const road_dump::CModuleFaces faces(argc == 2 ? argv[1] : MURAVEL_DUMP_MODULE);
        road_dump::DumpModuleCatalogue(faces);
        road_dump::DumpFormatRules();
        road_dump::DumpProcessRoad();
        road_dump::DumpEncoderRoads();
        road_dump::DumpGpuRoad();
        road_dump::DumpFrameCapture();
    } catch (const std::exception& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "road_dump: %s\n", failure.what());
        return 1;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
