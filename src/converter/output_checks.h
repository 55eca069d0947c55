// The checks Save makes on its output before any road starts, so that a conversion that cannot
// end well loses nothing and costs nothing.
#pragma once

#include <string_view>
#include <vector>

#include "logging/tagged_log.h"
#include "muravel/enums.h"
#include "road_seam/output_settings.h"
#include "road_seam/stream_lists.h"

// ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC when a format of `output` other than unknown (none of that
// kind) is not among the supported ones, or, the input's audio being mapped, the video format's
// container cannot hold the audio format; ORV_CONVERTER_ERROR_INVALID_PRESET when the video format
// cannot encode the picture size asked for; then the same for each audio request of `requests`
// after the first (the first is taken into `output`; a converter takes one video request), the
// container being the one of `output`'s video format; ORV_CONVERTER_ERROR_SUCCESS otherwise. Each
// refusal is logged at the failure level.
TORVConverterErrorCode CheckOutputFormats(const TOutputSettings& output,
                                          const TStreamLists& requests, bool audioMapped,
                                          const std::vector<TORVVideoFormatType>& supportedVideo,
                                          const std::vector<TORVAudioFormatType>& supportedAudio,
                                          const logs::CTaggedLog& log);

// The input's code from Open (missing, special, unreadable) when the input opened before is no
// longer a readable regular file; ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME when `output`
// reaches the input file under any name (path, link, hard link), or its directory (none: the
// current one) is missing or may not be written; ORV_CONVERTER_ERROR_SUCCESS otherwise. An empty
// input name skips the input's checks, an empty output name all of them. Each refusal is logged
// at the failure level.
TORVConverterErrorCode CheckSaveFiles(std::u16string_view input, std::u16string_view output,
                                      const logs::CTaggedLog& log);
