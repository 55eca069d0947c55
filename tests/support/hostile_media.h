// Inputs that name other files, written byte by byte: what an upload may hold instead of media.
#pragma once

#include <string>
#include <string_view>

namespace hostile_media {

// An HLS playlist of one segment, the file `segment` (an absolute path or a file: URL).
std::string HlsPlaylist(std::string_view segment);

// An ffconcat list of the one file `name` (relative: the demuxer's safe mode refuses absolute
// ones).
std::string ConcatList(std::string_view name);

// A QuickTime movie of one mono 16-bit PCM track at 8 kHz, `samples` long, whose samples are all
// in another file: its data reference is an alias of `referenced` one level down from the
// movie's own directory, so a demuxer that follows references reads that file's first bytes as
// the track. The movie itself holds no sample.
std::string MovWithExternalReference(std::string_view referenced, int samples);

}  // namespace hostile_media
