// The probe of one input file into plain values, with no converter object: what Open records
// and the facts its log lines tell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "converter/cut_input.h"
#include "muravel/enums.h"
#include "road_seam/input_properties.h"
#include "road_seam/input_stamp.h"

enum class TInputProbeOutcome {
    kProbed,
    // Refused before any media library saw it (missing, no regular file, unreadable).
    kNoReadableFile,
    // The media library could not open it: not media, damaged, protected, no streams, or a name
    // that is no valid text.
    kNoMedia,
    // Its first bytes choose a demuxer that is not allowed (media/input_formats.h): a playlist
    // or another list of names, a stream description, no media.
    kRefusedFormat,
};

struct TInputProbe {
    TInputProbeOutcome outcome = TInputProbeOutcome::kProbed;
    // Why a kNoReadableFile was refused (InputFileProblem's code).
    TORVConverterErrorCode refusal = ORV_CONVERTER_ERROR_SUCCESS;
    // The names of the demuxer a kRefusedFormat chose ("hls,applehttp").
    std::string refusedDemuxer;
    // What was found; the defaults unless kProbed.
    TInputProperties properties;
    TInputTags tags;
    // The container's duration was negative, so the properties hold -1.
    bool durationFixed = false;
    // The file ends before the length its container claims (a cut input), in seconds.
    std::optional<TCutInput> cut;
    // The file as the probe found it, before it opened it.
    std::optional<TInputStamp> stamp;
    // The best video stream's turn in degrees (StreamDisplayRotation); 0 without one.
    int videoRotation = 0;
};

// Opens the file `name` with the media libraries, reads what it holds and closes it. The name may
// hold any character; it also gives the default title. Throws AVException when a media library
// cannot be bound.
TInputProbe ProbeInputFile(std::u16string_view name);

// What a demuxer that is not allowed reads, for the log line of its refusal: "a playlist (hls),
// which names other files".
std::string DescribeRefusedDemuxer(std::string_view demuxerNames);

// The comment written when the input has none: $MURAVEL_DEFAULT_COMMENT when set (set to
// nothing, it leaves the comment out), else the component's address.
std::string DefaultCommentText();
