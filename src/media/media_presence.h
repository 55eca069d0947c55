// Whether a file holds media: opened with the media libraries, which kinds of stream carry at
// least one packet. The roads judge their outputs with it.
#pragma once

#include <filesystem>

namespace media {

struct TMediaPresence {
    bool opened = false;  // the libraries recognised the file and its streams
    bool video = false;   // a video stream carries a packet
    bool audio = false;   // an audio stream carries a packet
};

// Reads packets of `path` until one of each wanted kind has been seen or the file ends, so the
// cost stays small whatever the file's length. Throws AVException when the libraries cannot be
// bound.
TMediaPresence ProbeMediaPresence(const std::filesystem::path& path, bool wantVideo,
                                  bool wantAudio);

}  // namespace media
