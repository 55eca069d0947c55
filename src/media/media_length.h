// How long a file's streams last, by kind: what a container claims of its input, and what an
// output holds. The roads judge an output's length with it, Open records an input's claims.
#pragma once

#include <filesystem>
#include <optional>

#include "media/ffmpeg.h"

namespace media {

// Seconds per kind of stream, the longest stream of the kind; -1 when the file has no stream of
// that kind or tells no length for it.
struct TKindLengths {
    double video = -1.0;
    double audio = -1.0;
};

// The seconds `stream` lasts by its own account: its DURATION tag (Matroska keeps each track's
// there), else its duration; nullopt when it tells neither.
std::optional<double> OwnStreamLength(const AVStream& stream);

// The longest stream of each kind in an opened, probed context: its own length, else the
// container's (which the libraries give every stream that tells none).
TKindLengths ContainerLengths(const AVFormatContext& context);

// Opens `path` and measures its streams: the container's account, or where the libraries could
// only estimate it from the bit rate, the end of the last packet of each kind, read through the
// whole file. Nullopt when the file does not open. Throws AVException when the libraries cannot
// be bound.
std::optional<TKindLengths> MeasureFileLengths(const std::filesystem::path& path);

}  // namespace media
