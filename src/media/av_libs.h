// The process-wide FFmpeg function tables.
//
// Each accessor returns its library's table, building it on first use; the table then stays
// until the process ends (the libraries are not unloaded at exit). A build that fails throws
// AVException and leaves no table, so the next call tries again from the first entry. The first
// builds are serialised: no two threads build the same table, and none sees one half built. Tables
// are read-only once built.
//
//     const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
//     AVFormatContext* context = nullptr;
//     if (avformat.avformat_open_input(&context, utf8Name, nullptr, nullptr) < 0) ...
#pragma once

#include <cstddef>

#include "media/av_exception.h"
#include "media/avcodec_functions.h"
#include "media/avformat_functions.h"
#include "media/avutil_functions.h"

namespace media {

const CAVFormatFunctions& GetAvFormatLib();
const CAVCodecFunctions& GetAvCodecLib();
const CAVUtilFunctions& GetAvUtilLib();

// For tests only. Destroys the existing tables, newest first, so that the next accessor calls
// build them again; no reference to a table may be in use.
void ResetAvLibsForTesting();
// For tests only. How many table builds were started in this process, failed ones included.
std::size_t AvLibBuildCountForTesting();

}  // namespace media
