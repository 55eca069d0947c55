// What `muravel convert` asks of the component, resolved once from the options and the opened
// input for both ways in (the COM faces and the direct entry): the formats, the picture, the
// interval, the tags and further options, the streams. An option that cannot be taken gets the
// same message whichever way the conversion goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "conversion_defaults.h"
#include "names.h"
#include "stream_choice.h"

namespace muravel_cli {

// What the resolution needs to know of the opened input.
struct TInputFacts {
    TInputPicture picture;  // zero where the way in does not tell it
    double duration = 0;    // seconds; 0 when unknown
    TInputStreams streams;  // read only when the options name streams
};

// Which defaults fill what the options leave open.
enum class EDefaults {
    kProgram,    // muravel's own choices (conversion_defaults.h)
    kComponent,  // the component's: the direct entry converts with them
};

// The settings, as the component's setters take them.
struct TConversionPlan {
    TFormatsForName formats{};
    int width = 0;  // even; 0 with height 0: the input's size
    int height = 0;
    bool keepAspect = false;
    double fps = 0;
    int videoBitrate = 0;
    int audioBitrate = 0;
    int sampleRate = 0;
    int channels = 0;
    double start = 0;
    double duration = -1;      // -1: to the end
    double mediaDuration = 0;  // the seconds of media the interval converts
    std::optional<std::string> title, artist, album, comment;
    std::optional<int> year, track;
    bool sameQuality = false;
    std::string extra;      // further options of the converter tool
    TStreamChoice streams;  // the named streams, with their output settings
    bool gpu = false;
};

// The plan, or why the options cannot be taken.
struct TPlanReading {
    std::optional<TConversionPlan> plan;
    std::string problem;               // set when there is no plan
    std::vector<std::string> notices;  // values adjusted, settings that do not apply
};

// The plan of `options` for the input `input` tells, with the defaults `defaults` names where the
// options leave settings open.
TPlanReading PlanConversion(const TConvertOptions& options, const TInputFacts& input,
                            EDefaults defaults);

// Writes the notices to standard error, then the problem as a usage message; the usage status
// when there is no plan, else kStatusDone.
int TellPlanReading(const TPlanReading& reading);

// The width SetOutputVideoFormat takes: with the keep-aspect flag when the plan keeps the shape.
int FlaggedWidth(const TConversionPlan& plan);

}  // namespace muravel_cli
