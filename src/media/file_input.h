// Inputs opened with libavformat as files and nothing else: the name is no URL, the file is read
// through the file protocol alone and by one of the allowed demuxers (input_formats.h), and no
// demuxer follows a reference of the file to another one.
#pragma once

#include <string>
#include <string_view>

#include "media/ffmpeg.h"

namespace media {

// The name as libavformat reads it as a file whatever it holds ("tcp:…", "concat:…", "pipe:0"):
// "file:" in front.
std::string FileUrl(std::string_view utf8Name);

// avformat_open_input on the file `utf8Name` restricted as above; its result. Throws
// AVException when the libraries cannot be bound.
int OpenFileInput(AVFormatContext** context, std::string_view utf8Name);

// The demuxer the file's first bytes (and its name) choose, probed through the file protocol
// alone and never opened with it: its names as libavformat gives them ("hls,applehttp"), empty
// when none takes the file or it cannot be read.
std::string ProbeDemuxerName(std::string_view utf8Name);

}  // namespace media
