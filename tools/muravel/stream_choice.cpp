/*
 * Reads an input's video and audio streams into lists and picks from them the ones a conversion
 * takes. Two ReadInputStreams overloads adapt different interfaces to one template, so
 * ChooseStreams works on the same lists whichever interface they came from. List order matters:
 * the front entry serves as the default of its kind. Problems come back as text, with an empty
 * string for success.
 */
#include "stream_choice.h"

namespace muravel_cli {

namespace {

// The input's streams of one kind, the component's default first.
template <typename Record, typename Count, typename Get>
std::vector<Record> InputStreams(Count count, Get get) {
    // Stays 0 if the count call fails without writing it, which gives an empty list.
    ULONG n = 0;
    count(&n);
    std::vector<Record> streams;
    for (ULONG i = 0; i < n; ++i) {
        Record stream{};
        // A record that cannot be read is skipped, so a list position may differ from i; streams
        // are matched by nIndex instead.
        if (SUCCEEDED(get(i, &stream))) streams.push_back(stream);
    }
    return streams;
}

// Appends the named streams to `picked` in the order of `numbers`, so a number given twice is
// added twice. The first unknown number ends the search, with earlier matches left in `picked`.
// With streams 0 and 2, asking for video 5 gives "the input has no video stream #5 (its video: #0,
// #2; see muravel probe)".
template <typename Record>
std::string Pick(const std::vector<Record>& streams, const std::vector<int>& numbers,
                 const char* kind, std::vector<Record>& picked) {
    for (int number : numbers) {
        bool found = false;
        for (const Record& stream : streams)
            if (stream.nIndex == number) {
                picked.push_back(stream);
                found = true;
            }
        if (found) continue;
        std::string known;
        for (const Record& stream : streams)
            known += (known.empty() ? "" : ", ") + ("#" + std::to_string(stream.nIndex));
        return "the input has no " + std::string(kind) + " stream #" + std::to_string(number) +
               " (" + (known.empty() ? "it has none" : "its " + std::string(kind) + ": " + known) +
               "; see muravel probe)";
    }
    return {};
}

}  // namespace

TInputStreams ReadInputStreams(IAVInformationExtractor2& info) {
    return {
        InputStreams<TORVVideoStreamOptions>(
            [&](ULONG* n) { return info.GetInputVideoStreamCount(n); },
            [&](ULONG i, TORVVideoStreamOptions* s) { return info.GetInputVideoStream(i, s); }),
        InputStreams<TORVAudioStreamOptions>(
            [&](ULONG* n) { return info.GetInputAudioStreamCount(n); },
            [&](ULONG i, TORVAudioStreamOptions* s) { return info.GetInputAudioStream(i, s); })};
}

TInputStreams ReadInputStreams(IMediaTranscoder& transcoder) {
    // The direct entry's counts are plain results, its records 0 (S_OK) or -1.
    auto count = [](int n) {
        // Captures n by value because the outer parameter is gone when this runs. A negative count
        // becomes 0, as the cast to ULONG would make it huge.
        return [n](ULONG* out) {
            *out = n > 0 ? static_cast<ULONG>(n) : 0;
            return S_OK;
        };
    };
    auto result = [](int code) { return code == 0 ? S_OK : E_FAIL; };
    return {
        InputStreams<TORVVideoStreamOptions>(count(transcoder.GetInputVideoStreamCount()),
                                             [&](ULONG i, TORVVideoStreamOptions* s) {
                                                 return result(
                                                     transcoder.GetInputVideoStream(i, s));
                                             }),
        InputStreams<TORVAudioStreamOptions>(
            count(transcoder.GetInputAudioStreamCount()), [&](ULONG i, TORVAudioStreamOptions* s) {
                return result(transcoder.GetInputAudioStream(i, s));
            })};
}

// When a problem is returned, `choice` may already hold some picked streams, so use it only after
// an empty result.
std::string ChooseStreams(const TInputStreams& input, const std::vector<int>& videoNumbers,
                          const std::vector<int>& audioNumbers, TORVVideoFormatType videoFormat,
                          TORVAudioFormatType audioFormat, TStreamChoice& choice) {
    if (videoNumbers.empty() && audioNumbers.empty()) return {};
    const std::vector<TORVVideoStreamOptions>& video = input.video;
    const std::vector<TORVAudioStreamOptions>& audio = input.audio;
    if (std::string problem = Pick(video, videoNumbers, "video", choice.video); !problem.empty())
        return problem;
    if (std::string problem = Pick(audio, audioNumbers, "audio", choice.audio); !problem.empty())
        return problem;
    // Naming only audio streams still takes the default video stream, unless the video format is
    // ORV_VIDEO_FORMAT_UNKNOWN; the audio case below mirrors this.
    if (videoNumbers.empty() && !video.empty() && videoFormat != ORV_VIDEO_FORMAT_UNKNOWN)
        choice.video.push_back(video.front());
    if (audioNumbers.empty() && !audio.empty() && audioFormat != ORV_AUDIO_FORMAT_UNKNOWN)
        choice.audio.push_back(audio.front());
    return {};
}

}  // namespace muravel_cli
