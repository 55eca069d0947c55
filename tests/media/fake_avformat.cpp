// A stand-in for libavformat that has only the first entries of the component's table: its
// version function, avformat_open_input and avformat_alloc_context. The next one,
// av_guess_format, is missing. FAKE_AVFORMAT_MAJOR_OFFSET shifts the major version it reports.
#include "media/ffmpeg.h"

#ifndef FAKE_AVFORMAT_MAJOR_OFFSET
#define FAKE_AVFORMAT_MAJOR_OFFSET 0
#endif

extern "C" {

unsigned avformat_version(void) {
    return AV_VERSION_INT(LIBAVFORMAT_VERSION_MAJOR + FAKE_AVFORMAT_MAJOR_OFFSET,
                          LIBAVFORMAT_VERSION_MINOR, LIBAVFORMAT_VERSION_MICRO);
}

int avformat_open_input(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**) {
    return AVERROR(ENOSYS);
}

AVFormatContext* avformat_alloc_context(void) { return nullptr; }
}
