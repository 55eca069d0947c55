/*
 * Moves data between a conversion plan and an opened converter, with one pair of overloads for the
 * COM faces and one for the direct transcoder. ReadInputFacts gathers what PlanConversion needs,
 * so it runs after Open; ApplyPlan then hands the finished plan to the same converter before Save
 * starts the work. Both ApplyPlan overloads go through ApplyFormats, so the two ways make the same
 * format calls.
 */
#include "conversion_faces.h"

#include "text.h"

namespace muravel_cli {

namespace {

bool NamesStreams(const TConvertOptions& o) {
    return !o.videoStreams.empty() || !o.audioStreams.empty();
}

// The settings both ways in take, in the same calls.
template <typename Face>
void ApplyFormats(const TConversionPlan& plan, Face& face) {
    // The width may carry the keep-aspect bit, so it comes from FlaggedWidth and not from
    // plan.width.
    face.SetOutputVideoFormat(plan.formats.video, FlaggedWidth(plan), plan.height, plan.fps,
                              plan.videoBitrate);
    face.SetOutputAudioFormat(plan.formats.audio, plan.audioBitrate, plan.sampleRate,
                              plan.channels);
}

void ApplyTags(const TConversionPlan& plan, IVideoConverter4& v) {
    // An absent tag makes no call, while one given as an empty string is still put.
    if (plan.title) v.put_Title(ToBstr(*plan.title).Get());
    if (plan.artist) v.put_Artist(ToBstr(*plan.artist).Get());
    if (plan.album) v.put_Album(ToBstr(*plan.album).Get());
    if (plan.comment) v.put_Comment(ToBstr(*plan.comment).Get());
    if (plan.year) v.put_Year(*plan.year);
    if (plan.track) v.put_Track(*plan.track);
}

}  // namespace

TInputFacts ReadInputFacts(const CComponent::TConverter& c, const TConvertOptions& o) {
    TInputFacts facts;
    facts.picture = InputPictureOf(*c.streams.Get());
    c.streams->get_Duration(&facts.duration);
    if (NamesStreams(o)) facts.streams = ReadInputStreams(*c.info.Get());
    return facts;
}

TInputFacts ReadInputFacts(IMediaTranscoder& transcoder, const TConvertOptions& o) {
    TInputFacts facts;
    transcoder.GetDuration(&facts.duration);
    // The picture stays zero on this way; PlanConversion reads it only under EDefaults::kProgram.
    if (NamesStreams(o)) facts.streams = ReadInputStreams(transcoder);
    return facts;
}

void ApplyPlan(const TConversionPlan& plan, const CComponent::TConverter& c) {
    IVideoConverter4& v = *c.streams.Get();
    ApplyFormats(plan, v);
    v.SetTimeInterval(plan.start, plan.duration);
    ApplyTags(plan, v);
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    if (plan.sameQuality)
        c.options->SetExVideoOptions(CMD_SAME_QUALITY, ToBstr("true").Get(), &code);
    if (!plan.extra.empty())
        c.options->SetExVideoOptions(CMD_FFMEPG_ADDITIONAL, ToBstr(plan.extra).Get(), &code);
    // Each record already holds its output settings, given by GiveStreamsTheirSettings during
    // planning.
    for (const TORVVideoStreamOptions& stream : plan.streams.video)
        v.AddOutputVideoFormat(stream.nIndex, stream);
    for (const TORVAudioStreamOptions& stream : plan.streams.audio)
        v.AddOutputAudioFormat(stream.nIndex, stream);
}

void ApplyPlan(const TConversionPlan& plan, IMediaTranscoder& transcoder) {
    ApplyFormats(plan, transcoder);
}

}  // namespace muravel_cli
