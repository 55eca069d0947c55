// The converter tool's command line for one conversion. The builder turns the conversion's
// settings into a structured command (inputs, stream maps, video, audio per stream, container,
// output); the renderers write it in either tool dialect. What a format contributes (codec and
// container options in each dialect, the thread count) comes from its row of
// formats/output_formats.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/geometry.h"
#include "conversion/muxer_tag_limits.h"
#include "conversion/tool_dialect.h"
#include "conversion/tool_metadata.h"
#include "conversion/x264_options.h"
#include "formats/output_formats.h"
#include "muravel/enums.h"
#include "road_seam/stream_lists.h"

namespace conversion {

// Everything the builder reads, filled by the driver from the converter's members after the
// road, the thread count and the geometry are settled. Names and text are UTF-8, as the job holds
// them; the builder widens them into the command.
struct TConversionCommandInput {
    // Output video. The picture size is the geometry's corrected size (geometry.width/height).
    TORVVideoFormatType videoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
    double videoFrameRate = 0.0;
    int videoBitrate = 0;  // bits per second; the result's outputVideoBitrate is written back
    // Output audio.
    TORVAudioFormatType audioFormat = ORV_AUDIO_FORMAT_UNKNOWN;
    int audioBitrate = 0;
    int audioSampleRate = 0;
    int audioChannels = 0;
    // Time interval in seconds; a duration of 0 or less means to the end.
    double startOffset = 0.0;
    double intervalDuration = -1.0;
    // The input streams mapped to the output, -1 for none.
    int inputVideoStreamIndex = -1;
    int inputAudioStreamIndex = -1;
    // The input as Open recorded it.
    std::string inputFileName;
    std::string inputContainerName;
    std::string inputVideoCodecName;
    int inputVideoBitrate = 0;
    TORVMediaCodecType inputVideoCodecId = ORV_MEDIA_CODEC_ID_UNKNOWN;
    std::string inputAudioCodecName;
    int inputAudioBitrate = 0;
    TORVMediaCodecType inputAudioCodecId = ORV_MEDIA_CODEC_ID_UNKNOWN;
    // Extended mode: the stream counts and lists. The audio counts are the lists' sizes.
    bool extendedMode = false;
    int inputVideoStreamCount = 0;
    int outputVideoStreamCount = 0;
    std::vector<TAudioStreamEntry> inputAudioStreams;
    std::vector<TAudioStreamEntry> outputAudioStreams;  // nIndex names the input stream
    // The pre-pass WAV file; empty when no pre-pass ran.
    std::string prePassWavPath;
    bool sameQuality = false;
    std::string additionalCommandLine;  // the host's text, split by SplitCommandLine
    int threadCount = 1;
    TGeometry geometry;
    std::string outputFileName;
    // The output's tags (current dialect only; the classic text never carried them).
    std::vector<TMetadataEntry> metadata;
};

struct TStreamMap {
    int input;
    int stream;
};

enum class EVideoAction {
    kNothing,      // no video option at all (unknown negative formats)
    kDisable,      // -vn
    kCopy,         // the input's video unchanged
    kSameAsInput,  // the input's codec at the input's bit rate
    kEncode,       // a format of the catalogue
};

struct TVideoPart {
    EVideoAction action = EVideoAction::kNothing;
    TVideoCodecPieces codec;      // for kEncode: the output format's codec, from its row
    std::wstring inputCodecName;  // for kSameAsInput
    int inputBitrate = 0;         // for kSameAsInput
    double frameRate = 0.0;       // 0: the input's
    std::optional<TPad> pad;
    int width = 0;  // both 0: the input's size
    int height = 0;
    int bitrate = 0;  // 0: none asked for
    std::optional<TRatio> aspect;
    int bFrames = 0;
    int x264Level = 0;    // current dialect: the H.264 level declared (times ten); 0: the preset's
    int peakBitrate = 0;  // current dialect: the peak rate and decoder buffer (bits); 0: none
    int bufferBits = 0;
};

enum class EAudioAction { kNothing, kDisable, kCopy, kSameAsInput, kEncode };

struct TAudioPart {
    EAudioAction action = EAudioAction::kNothing;
    TDialectPieces codec;         // for kEncode: the format's codec option; current: the encoder
    std::wstring inputCodecName;  // for kSameAsInput
    int bitrate = 0;              // 0: none asked for, unless default128k
    bool default128k = false;     // "128k" in place of a bit rate
    int sampleRate = 0;
    int channels = 0;
};

struct TContainerPart {
    std::wstring format;              // the muxer; empty: chosen from the output name's extension
    std::wstring currentFormat;       // the current dialect's muxer; empty: `format`
    int rateLimit = 0;                // non-zero: maximum and minimum rate with a 1835k buffer
    TDialectPieces extra;             // after the muxer, from the format's row
    bool sameQualityInExtra = false;  // see TContainerPieces
    std::optional<int> threads;
};

// The command as the renderers write it: its names and the host's text already wide.
struct TConversionCommand {
    std::optional<double> duration;
    std::vector<std::wstring> inputs;
    // The input that is the pre-pass WAV file, -1 for none. It holds the interval only, so it
    // is offset to the interval's start rather than seeked (see the renderers).
    int wavInput = -1;
    std::vector<TStreamMap> maps;
    double startOffset = 0.0;
    TVideoPart video;
    TAudioPart audio;                   // the first (main) audio stream
    std::vector<TAudioPart> moreAudio;  // extended mode: the further audio streams, in order
    bool sameQuality = false;
    TRatio sameQualityAspect{0, 0};  // the picture size after the geometry, not reduced
    TContainerPart container;
    std::wstring additionalCommandLine;
    std::wstring outputFileName;
    int newAudioCount = 0;  // classic dialect: one "-newaudio" per further audio stream
    // The output video bit rate as it stands after the build: the driver stores it back.
    int outputVideoBitrate = 0;
    // The output's tags, clipped to the muxer's limits: "-metadata" and the metadata file in the
    // current dialect, nothing in the classic one.
    std::vector<TMetadataEntry> metadata;
    std::vector<TClippedTag> clippedTags;  // what the muxer's limits clipped, for the road's log
    // The tool's metadata file with the tags too long for the command line (MetadataFileText),
    // which the road writes and names here; empty while none is written.
    std::wstring metadataFile;
};

TConversionCommand BuildConversionCommand(const TConversionCommandInput& input);

// The classic dialect: the argument string, and the same as a vector in which each quoted name
// is one argument (without its quotes) and every other piece splits at spaces; the additional
// command line splits by SplitCommandLine.
std::wstring ClassicText(const TConversionCommand& command);
std::vector<std::wstring> ClassicArguments(const TConversionCommand& command);

// The current dialect (FFmpeg 4 and later); docs/ffmpeg-dialects.md lists each piece's mapping.
std::vector<std::wstring> CurrentArguments(const TConversionCommand& command);

std::vector<std::wstring> RenderArguments(const TConversionCommand& command, ToolDialect dialect);

}  // namespace conversion
