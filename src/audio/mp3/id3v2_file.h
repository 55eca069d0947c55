// The MP3 file's own ID3v2 tag completed with the texts the encoder got clipped (id3v2_texts.h).
#pragma once

#include <filesystem>
#include <vector>

#include "audio/mp3/id3v2_texts.h"
#include "conversion/run_end.h"

namespace audio {

// Rewrites `mp3` with each rest appended to its frame, through a copy in the temporary
// directory that `end` removes should the run stop first; false, `mp3` as it was, when the
// file's tag is not the encoder's or the copy cannot be written or moved.
bool AppendToId3v2File(const std::filesystem::path& mp3, const std::vector<TClippedRest>& rests,
                       conversion::CRunEnd& end);

}  // namespace audio
