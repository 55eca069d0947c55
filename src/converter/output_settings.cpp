/*
 * Copies the host's output choices one for one into the job: picture, sound and time interval.
 * Nothing is checked or defaulted on the way, so a 0 that stands for the input's own value is
 * still 0 in the job.
 */
#include "converter/output_settings.h"

#include "road_seam/conversion_road.h"

void FillJobOutput(const TOutputSettings& settings, TConversionJob& job) {
    job.videoFormat = settings.m_nOutputVideoFormat;
    job.videoWidth = settings.m_nOutputVideoWidth;
    job.videoHeight = settings.m_nOutputVideoHeight;
    job.videoFrameRate = settings.m_dOutputVideoFrameRate;
    job.videoBitrate = settings.m_nOutputVideoBitrate;
    job.audioFormat = settings.m_nOutputAudioFormat;
    job.audioBitrate = settings.m_nOutputAudioBitrate;
    job.audioSampleRate = settings.m_nOutputAudioSampleRate;
    job.audioChannels = settings.m_nOutputAudioChannels;
    job.startOffset = settings.m_dStartOffset;
    job.intervalDuration = settings.m_dIntervalDuration;
}
