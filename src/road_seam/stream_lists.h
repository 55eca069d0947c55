// The stream lists of a converter: what Open found in the input, and what the host asked for.
#pragma once

#include <string>
#include <vector>

#include "muravel/records.h"

// A stream record and its codec text (empty in output requests).
struct TVideoStreamEntry {
    TORVVideoStreamOptions options;
    std::string codecName;
};

struct TAudioStreamEntry {
    TORVAudioStreamOptions options;
    std::string codecName;
};

struct TStreamLists {
    std::vector<TAudioStreamEntry> audio;
    std::vector<TVideoStreamEntry> video;

    void Clear() {
        audio.clear();
        video.clear();
    }
};
