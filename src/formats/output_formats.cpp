/*
 * Answers yes-or-no questions from the format rows alone, so a format code without a row counts as
 * holding audio and not GPU capable.
 */
#include "formats/output_formats.h"

bool ContainerHoldsAudio(TORVVideoFormatType video, TORVAudioFormatType audio) {
    const TVideoFormatRow& videoRow = VideoFormatRow(video);
    const unsigned bit = AudioFormatRow(audio).codecBit;
    if (videoRow.container.muxer.empty() || bit == 0) return true;
    return (videoRow.audioHeld & bit) != 0;
}

bool IsGpuCapableFormat(TORVVideoFormatType format) { return VideoFormatRow(format).gpuCapable; }
