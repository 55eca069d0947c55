/*
 * Turns the options and the facts read from the opened input into one checked plan, without
 * touching the converter. PlanConversion works in a fixed order: formats first, because the
 * defaults depend on them, then defaults, size, interval, plain settings and streams. The first
 * step that fails fills the problem and returns with no plan, so callers test the plan before
 * using it. Notices gathered up to then are kept, and TellPlanReading prints them either way.
 */
#include "conversion_plan.h"

#include <algorithm>
#include <iostream>

#include "option_values.h"
#include "readable_values.h"
#include "usage.h"

namespace muravel_cli {

namespace {

// Bit 30, which shares the width's int. Widths are at most 16384 (bit 14), so the two cannot
// overlap: 640 becomes 0x40000280.
constexpr int kKeepAspectFlag = 0x40000000;

// The formats the options name, else those of the output's extension; the reason when neither
// tells them.
std::optional<TFormatsForName> ResolveFormats(const TConvertOptions& o, std::string& problem) {
    // The extension's formats are the starting point, and each named format replaces its half.
    // With an extension that tells nothing, --video alone gets AAC sound and --audio alone gets
    // MPEG4 video.
    std::optional<TFormatsForName> formats = FormatsForFileName(o.output);
    if (!o.video.empty()) {
        const auto video = VideoFormatFromText(o.video);
        if (!video) {
            problem = "unknown video format '" + o.video + "' (see muravel formats)";
            return std::nullopt;
        }
        formats = TFormatsForName{*video, formats ? formats->audio : ORV_AUDIO_FORMAT_AAC};
    }
    if (!o.audio.empty()) {
        const auto audio = AudioFormatFromText(o.audio);
        if (!audio) {
            problem = "unknown audio format '" + o.audio + "' (see muravel formats)";
            return std::nullopt;
        }
        formats = TFormatsForName{formats ? formats->video : ORV_VIDEO_FORMAT_MPEG4, *audio};
    }
    if (!formats) problem = "name the formats with --video and --audio for " + o.output;
    return formats;
}

// --size made even (told when it changes); false with the reason when it is no size.
bool ResolveSize(const std::string& text, TConversionPlan& plan, TPlanReading& reading) {
    // No size is not an error: width and height stay 0.
    if (text.empty()) return true;
    const TReading<TPictureSize> size = ReadPictureSize(text);
    if (!size.value) {
        reading.problem = "--size " + size.problem;
        return false;
    }
    const TPictureSize even = EvenPictureSize(*size.value);
    if (even.width != size.value->width || even.height != size.value->height)
        reading.notices.push_back("--size " + text + " is made " + std::to_string(even.width) +
                                  "x" + std::to_string(even.height) +
                                  " (the encoders take even sizes)");
    plan.width = static_cast<int>(even.width);  // at most 16384, as read
    plan.height = static_cast<int>(even.height);
    return true;
}

// The reason when the interval converts nothing of the input, else "".
std::string IntervalProblem(const TConvertOptions& o, double inputDuration) {
    // Only an exact 0 is refused, as -1 means to the end. An input duration of 0 is unknown, so
    // the start cannot be checked against it.
    if (o.duration == 0) return "--duration 0 converts nothing";
    if (inputDuration > 0 && o.start >= inputDuration)
        return "--start " + MediaTimeText(o.start) + " is past the end of " + o.input + " (" +
               MediaTimeText(inputDuration) + ")";
    return {};
}

// The chosen streams' records given the output's formats and the settings named.
void GiveStreamsTheirSettings(TConversionPlan& plan) {
    // The format is always set, but a setting left at 0 keeps what ChooseStreams put in the
    // record.
    for (TORVVideoStreamOptions& stream : plan.streams.video) {
        stream.nFormatType = plan.formats.video;
        if (plan.width) stream.nWidth = plan.width;
        if (plan.height) stream.nHeight = plan.height;
        if (plan.fps != 0) stream.dFrameRate = plan.fps;
        if (plan.videoBitrate) stream.nBitRate = plan.videoBitrate;
    }
    for (TORVAudioStreamOptions& stream : plan.streams.audio) {
        stream.nFormatType = plan.formats.audio;
        if (plan.audioBitrate) stream.nBitRate = plan.audioBitrate;
        if (plan.sampleRate) stream.nSampleRate = plan.sampleRate;
        if (plan.channels) stream.nChannels = plan.channels;
    }
}

// The settings that pass from the options as they are.
void CopySettings(const TConvertOptions& o, TConversionPlan& plan) {
    // Takes the options after the defaults were filled in, so a default frame rate or bit rate
    // reaches the plan too.
    plan.keepAspect = o.keepAspect;
    plan.fps = o.fps;
    plan.videoBitrate = o.videoBitrate;
    plan.audioBitrate = o.audioBitrate;
    plan.sampleRate = o.sampleRate;
    plan.channels = o.channels;
    plan.start = o.start;
    plan.duration = o.duration;
    plan.title = o.title;
    plan.artist = o.artist;
    plan.album = o.album;
    plan.comment = o.comment;
    plan.year = o.year;
    plan.track = o.track;
    plan.sameQuality = o.sameQuality;
    plan.extra = o.extra;
    plan.gpu = o.gpu;
}

}  // namespace

TPlanReading PlanConversion(const TConvertOptions& options, const TInputFacts& input,
                            EDefaults defaults) {
    TPlanReading reading;
    TConversionPlan plan;
    const std::optional<TFormatsForName> formats = ResolveFormats(options, reading.problem);
    if (!formats) return reading;
    plan.formats = *formats;
    // Must come before ResolveSize, since WithDefaults may rewrite the size: fitting 1920x1080
    // with square pixels into 1280x1280 gives 1280x720.
    const TConvertOptions o = defaults == EDefaults::kProgram
                                  ? WithDefaults(options, *formats, input.picture, reading.notices)
                                  : options;
    if (!ResolveSize(o.size, plan, reading)) return reading;
    reading.problem = IntervalProblem(o, input.duration);
    if (!reading.problem.empty()) return reading;
    CopySettings(o, plan);
    // A 100 s input from 90 s leaves 10 s, even when 30 s are asked for. An unknown input duration
    // gives 0, whatever the options say.
    plan.mediaDuration = std::max(0.0, input.duration - o.start);
    if (o.duration > 0) plan.mediaDuration = std::min(plan.mediaDuration, o.duration);
    reading.problem = ChooseStreams(input.streams, o.videoStreams, o.audioStreams, formats->video,
                                    formats->audio, plan.streams);
    if (!reading.problem.empty()) return reading;
    // Needs both the settings copied above and the streams just chosen, so it comes last.
    GiveStreamsTheirSettings(plan);
    reading.plan = std::move(plan);
    return reading;
}

int TellPlanReading(const TPlanReading& reading) {
    // Notices come first and are told even when the plan failed.
    for (const std::string& notice : reading.notices) std::cerr << "muravel: " << notice << "\n";
    return reading.plan ? kStatusDone : Usage(reading.problem);
}

int FlaggedWidth(const TConversionPlan& plan) {
    return plan.keepAspect ? (plan.width | kKeepAspectFlag) : plan.width;
}

}  // namespace muravel_cli
