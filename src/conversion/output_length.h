// The judgement of a finished output by its length: a conversion whose output ends well before
// what its input promised (an input cut short, or cut while the run read it) is a failure, not a
// shorter success.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "logging/tagged_log.h"
#include "media/media_length.h"
#include "muravel/enums.h"
#include "road_seam/conversion_road.h"

namespace conversion {

// The seconds of each kind an output must hold; -1 where there is nothing to judge by length.
struct TPromisedLengths {
    double video = -1.0;
    double audio = -1.0;
};

// What a run of `job` promises of each kind it writes: the input's claimed length of that kind,
// from the interval's start to its end (clipped to the claim) when `honoursInterval`, the whole
// claim otherwise (a road that converts the whole input whatever the interval). An interval that
// starts past the claim promises nothing: the judgement of the output's packets tells that case.
TPromisedLengths PromisedLengths(const TConversionJob& job, bool honoursInterval);

// How much shorter than `promised` seconds an honest output may be: the encoders' padding, frame
// rounding and the last frame's duration that some containers leave out.
double LengthTolerance(double promised);

// The first kind that falls short of its promise, with what was held and promised.
struct TShortfall {
    double held = 0.0;
    double promised = 0.0;
};
std::optional<TShortfall> FindShortfall(const media::TKindLengths& held,
                                        const TPromisedLengths& promised);

// The failure line of a short output.
std::string ShortOutputText(const TShortfall& shortfall);

// DECODE_FAILED, with the line in `log` at the failure level, when the output at `output` falls
// short of `promised`; success otherwise, and when its lengths cannot be told.
TORVConverterErrorCode JudgeOutputLength(const std::filesystem::path& output,
                                         const TPromisedLengths& promised,
                                         const logs::CTaggedLog& log);

// The same, for an output whose kinds' lengths are measured already.
TORVConverterErrorCode JudgeHeldLength(const media::TKindLengths& held,
                                       const TPromisedLengths& promised,
                                       const logs::CTaggedLog& log);

// For a tool's run that failed with no code its text told (`failure`, UNKNOWN): DECODE_FAILED,
// with its line in `log` at the failure level, when the input at `input` no longer holds media
// or falls short of `promised`, for it was emptied, cut or replaced by a shorter file while the
// run read it. `failure` as it is otherwise.
TORVConverterErrorCode JudgeChangedInput(TORVConverterErrorCode failure,
                                         const std::filesystem::path& input,
                                         const TPromisedLengths& promised,
                                         const logs::CTaggedLog& log);

// For a run of `job` that failed with `failure` or came out short (DECODE_FAILED): when its input
// is no longer the file Open saw (its size or the time it was last written differ), whatever the
// tool made of the change (a half-written file, another file's media), DECODE_FAILED with the
// line that says so in `log`. `failure` as it is otherwise.
TORVConverterErrorCode JudgeInputOfFailedRun(TORVConverterErrorCode failure,
                                             const TConversionJob& job,
                                             const logs::CTaggedLog& log);

}  // namespace conversion
