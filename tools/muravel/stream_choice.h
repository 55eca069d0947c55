// Which input streams a conversion takes when the user names some: the streams are numbered as
// probe shows them (the file's own stream numbers), and naming the streams of one kind keeps the
// default stream of the other, as converting without naming any would.
#pragma once

#include <string>
#include <vector>

#include "muravel/interfaces.h"
#include "muravel/media_transcoder.h"

namespace muravel_cli {

// The input's streams as the converter lists them, its default of each kind first.
struct TInputStreams {
    std::vector<TORVVideoStreamOptions> video;
    std::vector<TORVAudioStreamOptions> audio;
};
TInputStreams ReadInputStreams(IAVInformationExtractor2& info);
TInputStreams ReadInputStreams(IMediaTranscoder& transcoder);

struct TStreamChoice {
    std::vector<TORVVideoStreamOptions> video;  // the input's records, to be given output formats
    std::vector<TORVAudioStreamOptions> audio;
};

// Fills `choice` (left empty when no stream is named: the component's own choice then); the
// reason when a number names no stream of its kind, else "".
std::string ChooseStreams(const TInputStreams& input, const std::vector<int>& videoNumbers,
                          const std::vector<int>& audioNumbers, TORVVideoFormatType videoFormat,
                          TORVAudioFormatType audioFormat, TStreamChoice& choice);

}  // namespace muravel_cli
