// The check Save makes on the values of the host's output settings, against setting_bounds.h:
// a value the tools cannot carry out is refused before anything runs, with a log line naming the
// setting and its value.
#pragma once

#include "logging/tagged_log.h"
#include "muravel/enums.h"
#include "road_seam/input_properties.h"
#include "road_seam/output_settings.h"
#include "road_seam/stream_lists.h"

// ORV_CONVERTER_ERROR_INVALID_PRESET when a stream request (`requests`, every one) names no input
// stream of its kind in `input`, or a value is out of its bounds: in the stream requests, in the
// video part of `output` unless its format is unknown (no video), in its audio part unless that
// format is unknown, or in its interval, which must start before the end of `input` leaves less
// than the shortest interval (or, video being converted, one frame) and last at least the shortest
// interval or, 0 or less, to the end. On the MP3 road (no video, an audio format the MP3 encoder
// writes) an audio bit rate may name a preset. ORV_CONVERTER_ERROR_SUCCESS otherwise. The refusal
// is logged at the failure level: "Save. The <setting> <value> is not <what it may be>: refused".
TORVConverterErrorCode CheckOutputSettings(const TOutputSettings& output,
                                           const TStreamLists& requests,
                                           const TInputProperties& input,
                                           const logs::CTaggedLog& log);
