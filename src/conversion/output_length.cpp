/*
 * Compares the seconds a file holds with the seconds the job's input claimed. PromisedLengths
 * turns the claims into an expectation for each wanted kind, FindShortfall applies the tolerance,
 * and the Judge functions turn a shortfall into DECODE_FAILED and a log line. The same comparison
 * serves finished outputs and, after a failed run, the input itself, to tell whether it changed
 * meanwhile. A length of -1 stands for nothing to judge and must not be read as zero seconds.
 */
#include "conversion/output_length.h"

#include <algorithm>
#include <cstdio>

#include "platform/path_text.h"

namespace conversion {

namespace {

// At least half a second, or 2 % of the promise: a few frames of any rate, an audio encoder's
// last block, and a container's rounding of long inputs.
constexpr double kToleranceSeconds = 0.5;
// The share takes over above 25 seconds, where 2 % equals the fixed half second.
constexpr double kToleranceShare = 0.02;

// With a claim of 60, a start of 50 and a duration of 20, the end is clipped from 70 to 60 and the
// promise is 10. A negative start counts as 0, and a duration of 0 or less runs to the end of the
// claim.
double Promise(double claimed, const TOutputInterval& interval, bool honoursInterval) {
    if (claimed <= 0.0) return -1.0;
    if (!honoursInterval) return claimed;
    const double start = std::max(0.0, interval.m_dStartOffset);
    double end = claimed;
    if (interval.m_dIntervalDuration > 0.0)
        end = std::min(end, start + interval.m_dIntervalDuration);
    return end > start ? end - start : -1.0;
}

// For a promise of 100 the tolerance is 2, so 98 passes and 97.9 falls short. A promise of half a
// second or less can't be missed by any held length from 0 up, as the tolerance covers all of it.
std::optional<TShortfall> Shortfall(double held, double promised) {
    if (promised <= 0.0) return std::nullopt;
    if (held >= promised - LengthTolerance(promised)) return std::nullopt;
    return TShortfall{std::max(held, 0.0), promised};
}

}  // namespace

// A kind the job does not want keeps its -1, so Shortfall passes it whatever the file holds.
TPromisedLengths PromisedLengths(const TConversionJob& job, bool honoursInterval) {
    TPromisedLengths promised;
    if (job.WantsVideo())
        promised.video = Promise(job.input.m_dClaimedVideoLength, job.output, honoursInterval);
    if (job.WantsAudio())
        promised.audio = Promise(job.input.m_dClaimedAudioLength, job.output, honoursInterval);
    return promised;
}

double LengthTolerance(double promised) {
    return std::max(kToleranceSeconds, promised * kToleranceShare);
}

std::optional<TShortfall> FindShortfall(const media::TKindLengths& held,
                                        const TPromisedLengths& promised) {
    // A kind the output tells no length of is judged by its packets alone.
    if (held.video >= 0.0)
        if (const std::optional<TShortfall> found = Shortfall(held.video, promised.video))
            return found;
    // Reached when the video is long enough or has no known length, so a short audio stream fails
    // the output even beside complete video.
    if (held.audio >= 0.0) return Shortfall(held.audio, promised.audio);
    return std::nullopt;
}

std::string ShortOutputText(const TShortfall& shortfall) {
    char text[160];
    // snprintf cuts the text to the buffer and still ends it with a zero, so an absurdly large
    // length shortens the line instead of overrunning it.
    std::snprintf(text, sizeof text,
                  "The output holds %.2f s of the %.2f s the input promised: the input ended early",
                  shortfall.held, shortfall.promised);
    return text;
}

TORVConverterErrorCode JudgeHeldLength(const media::TKindLengths& held,
                                       const TPromisedLengths& promised,
                                       const logs::CTaggedLog& log) {
    const std::optional<TShortfall> shortfall = FindShortfall(held, promised);
    if (!shortfall) return ORV_CONVERTER_ERROR_SUCCESS;
    MURAVEL_LOG(log, kLevelFailure) << ShortOutputText(*shortfall);
    return ORV_CONVERTER_ERROR_DECODE_FAILED;
}

TORVConverterErrorCode JudgeOutputLength(const std::filesystem::path& output,
                                         const TPromisedLengths& promised,
                                         const logs::CTaggedLog& log) {
    // Without any promise the verdict is already known, and the file need not be opened and
    // measured.
    if (promised.video <= 0.0 && promised.audio <= 0.0) return ORV_CONVERTER_ERROR_SUCCESS;
    const std::optional<media::TKindLengths> held = media::MeasureFileLengths(output);
    // An output that can't be measured passes here; this check judges length only and leaves the
    // packets to others.
    return held ? JudgeHeldLength(*held, promised, log) : ORV_CONVERTER_ERROR_SUCCESS;
}

namespace {

// The line for an input that no longer holds its media or falls short of `promised`; nullopt
// when it holds them.
std::optional<std::string> ChangedInputText(const std::filesystem::path& input,
                                            const TPromisedLengths& promised) {
    const std::optional<media::TKindLengths> held = media::MeasureFileLengths(input);
    // Unlike for an output, a failed measurement is itself a finding here: the input promised
    // media and now yields none.
    if (!held) return "The input holds no media any more: it changed while the conversion read it";
    const std::optional<TShortfall> shortfall = FindShortfall(*held, promised);
    if (!shortfall) return std::nullopt;
    char text[160];
    std::snprintf(text, sizeof text,
                  "The input holds %.2f s of the %.2f s it promised: it changed while the "
                  "conversion read it",
                  shortfall->held, shortfall->promised);
    return text;
}

}  // namespace

TORVConverterErrorCode JudgeChangedInput(TORVConverterErrorCode failure,
                                         const std::filesystem::path& input,
                                         const TPromisedLengths& promised,
                                         const logs::CTaggedLog& log) {
    // Any other code, success included, is returned before the input is measured, so a more
    // precise cause is never overwritten.
    if (failure != ORV_CONVERTER_ERROR_UNKNOWN) return failure;
    const std::optional<std::string> text = ChangedInputText(input, promised);
    if (!text) return failure;
    MURAVEL_LOG(log, kLevelFailure) << *text;
    return ORV_CONVERTER_ERROR_DECODE_FAILED;
}

TORVConverterErrorCode JudgeInputOfFailedRun(TORVConverterErrorCode failure,
                                             const TConversionJob& job,
                                             const logs::CTaggedLog& log) {
    // Without a stamp from opening there is nothing to compare the input with, so the failure
    // stands.
    if (failure == ORV_CONVERTER_ERROR_SUCCESS || !job.inputStamp) return failure;
    const std::filesystem::path input = platform::Utf8Path(job.inputFileName);
    if (StampOf(input) == job.inputStamp) return failure;
    // The input itself is measured here, so it is held to its whole claim: an interval of 10
    // seconds would let a file cut from 60 to 15 pass.
    const std::optional<std::string> text = ChangedInputText(input, PromisedLengths(job, false));
    // The differing stamp alone decides the result. The measurement only picks the wording, and
    // the general line covers a changed input that is still long enough.
    MURAVEL_LOG(log, kLevelFailure) << text.value_or(
        "The input is not the file Open read any more: it changed while the "
        "conversion read it");
    return ORV_CONVERTER_ERROR_DECODE_FAILED;
}

}  // namespace conversion
