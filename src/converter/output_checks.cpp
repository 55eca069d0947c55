/*
 * Decides before a conversion starts whether its formats, picture size and files can work, and
 * answers with an error code and a log line at the first problem found. CheckOutputFormats judges
 * the settings against the supported lists and the container's abilities, then passes the further
 * audio requests to a helper; CheckSaveFiles looks at the file system. Neither changes its
 * arguments, and the order of the tests decides which code is returned when several things are
 * wrong.
 */
#include "converter/output_checks.h"

#include <algorithm>
#include <filesystem>

#include "conversion/geometry.h"
#include "converter/media_input_file.h"
#include "converter/setting_bounds.h"
#include "formats/output_formats.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace {

template <typename Format>
bool Contains(const std::vector<Format>& list, Format format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

// The audio requests after the first (the first is in the output settings; a converter takes one
// video request): each gets the first's checks, and its line names its input stream.
TORVConverterErrorCode CheckFurtherAudioRequests(
    const TStreamLists& requests, TORVVideoFormatType mainVideo, bool audioMapped,
    const std::vector<TORVAudioFormatType>& supportedAudio, const logs::CTaggedLog& log) {
    // Starts at 1 because request 0 is already in the output settings; with no request or just one
    // the loop does nothing and the result is success.
    for (std::size_t i = 1; i < requests.audio.size(); ++i) {
        const TORVAudioStreamOptions& o = requests.audio[i].options;
        // There is no exemption for the unknown format here, unlike in the check of the main
        // formats: a further request has to name a format from the supported list.
        if (!Contains(supportedAudio, o.nFormatType)) {
            MURAVEL_LOG(log, kLevelFailure)
                << L"Unsupported audio format or codec " << static_cast<int>(o.nFormatType)
                << L" requested for input stream " << o.nIndex;
            return ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC;
        }
        if (audioMapped && !ContainerHoldsAudio(mainVideo, o.nFormatType)) {
            MURAVEL_LOG(log, kLevelFailure)
                << L"The container of video format " << static_cast<int>(mainVideo)
                << L" cannot hold audio format " << static_cast<int>(o.nFormatType)
                << L" requested for input stream " << o.nIndex;
            return ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC;
        }
    }
    return ORV_CONVERTER_ERROR_SUCCESS;
}

}  // namespace

// An unsupported format is reported ahead of an unencodable size: if both apply, the caller gets
// ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC, not ORV_CONVERTER_ERROR_INVALID_PRESET.
TORVConverterErrorCode CheckOutputFormats(const TOutputSettings& output,
                                          const TStreamLists& requests, bool audioMapped,
                                          const std::vector<TORVVideoFormatType>& supportedVideo,
                                          const std::vector<TORVAudioFormatType>& supportedAudio,
                                          const logs::CTaggedLog& log) {
    const TORVVideoFormatType video = output.m_nOutputVideoFormat;
    const TORVAudioFormatType audio = output.m_nOutputAudioFormat;
    // Unknown means that no video is asked for, so it need not be in the list; the audio check
    // below treats its own unknown value likewise.
    if (video != ORV_VIDEO_FORMAT_UNKNOWN && !Contains(supportedVideo, video)) {
        MURAVEL_LOG(log, kLevelFailure)
            << L"Unsupported video format or codec " << static_cast<int>(video);
        return ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC;
    }
    if (audio != ORV_AUDIO_FORMAT_UNKNOWN && !Contains(supportedAudio, audio)) {
        MURAVEL_LOG(log, kLevelFailure)
            << L"Unsupported audio format or codec " << static_cast<int>(audio);
        return ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC;
    }
    // Skipped when the input's audio is not mapped, since the container then receives none and the
    // pairing does not matter.
    if (audioMapped && !ContainerHoldsAudio(video, audio)) {
        MURAVEL_LOG(log, kLevelFailure)
            << L"The container of video format " << static_cast<int>(video)
            << L" cannot hold audio format " << static_cast<int>(audio);
        return ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC;
    }
    // The width field is masked down to its size bits before it is judged or logged; the height is
    // used as it stands.
    const std::int32_t width = output.m_nOutputVideoWidth & settings::kWidthSizeMask;
    const std::int32_t height = output.m_nOutputVideoHeight;
    if (!conversion::OutputSizeEncodable(video, width, height)) {
        MURAVEL_LOG(log, kLevelFailure) << L"The video format " << static_cast<int>(video)
                                        << L" cannot encode " << width << L"x" << height;
        return ORV_CONVERTER_ERROR_INVALID_PRESET;
    }
    // Runs last, so a refusal of the main formats or the size takes precedence over one of a
    // further audio request.
    return CheckFurtherAudioRequests(requests, video, audioMapped, supportedAudio, log);
}

TORVConverterErrorCode CheckSaveFiles(std::u16string_view input, std::u16string_view output,
                                      const logs::CTaggedLog& log) {
    // Comes before the input is looked at, so without an output name even a vanished input goes
    // unreported here.
    if (output.empty()) return ORV_CONVERTER_ERROR_SUCCESS;
    const std::filesystem::path inputPath = platform::Utf16Path(input);
    const std::filesystem::path outputPath = platform::Utf16Path(output);
    // Gone since Open: the tool's own complaint would not tell which file it means.
    if (!input.empty()) {
        // The code found for the input is returned unchanged, so the caller can tell the kinds of
        // input problem apart.
        if (const std::optional<TORVConverterErrorCode> problem = InputFileProblem(inputPath)) {
            MURAVEL_LOG(log, kLevelFailure) << L"The input is no readable regular file: " << input;
            return *problem;
        }
    }
    // The tools would truncate the input before reading it: the input would be lost.
    if (!input.empty() && platform::IsSameFile(inputPath, outputPath)) {
        // The files are compared rather than the names, so a differently spelled path or a link to
        // the input is caught too.
        MURAVEL_LOG(log, kLevelFailure) << L"The output is the input file: " << output;
        return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    // Found out here rather than after a whole WAV stage.
    if (!platform::IsWritableDirectory(outputPath.parent_path())) {
        // Only the directory is examined, so an output file that does not exist yet is no
        // obstacle.
        MURAVEL_LOG(log, kLevelFailure)
            << L"The output's directory is missing or may not be written: " << output;
        return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    return ORV_CONVERTER_ERROR_SUCCESS;
}
