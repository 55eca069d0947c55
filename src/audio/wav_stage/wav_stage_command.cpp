/*
 * Builds the tool's decode command twice from the same settings: as a classic argument string with
 * its list, and as a plain argument list for the current dialect. Both go in step through input,
 * start, length, stream and output, so a change to the order in one has to be weighed in the
 * other. The texts and tests worked out first serve both; the caller picks the dialect later, and
 * nothing is started here.
 */
#include "audio/wav_stage/wav_stage_command.h"

#include <algorithm>

#include "conversion/classic_line.h"
#include "conversion/number_text.h"
#include "conversion/tool_file_name.h"
#include "conversion/wide_piece.h"

namespace audio {

namespace {

constexpr int kClassicSampleRate = 44100;
// Standard output as the tool's pipe protocol names it in both dialects (ToolFileArgument would
// make "-" a file of that name).
constexpr const wchar_t* kStandardOutput = L"pipe:1";
constexpr int kMostChannels = 2;

// The WAV muxer's PCM encoder for a depth; empty for its default, 16 bits.
const wchar_t* PcmEncoder(int bitsPerSample) {
    switch (bitsPerSample) {
        case 8:
            return L"pcm_u8";
        case 24:
            return L"pcm_s24le";
        default:
            return nullptr;
    }
}

}  // namespace

TWavStageCommand BuildWavStageCommand(const TWavStageSettings& settings) {
    using conversion::FixedText;
    using conversion::ToolFileArgument;
    const std::wstring start = FixedText(settings.startOffset, 2);
    const std::wstring duration = FixedText(settings.intervalDuration, 2);
    // Holds 0:-1 when no stream is chosen, and the mapped test keeps that text out of both
    // commands. Index 2 gives 0:2.
    const std::wstring map = L"0:" + std::to_wstring(settings.mapStreamIndex);
    const std::wstring rate = std::to_wstring(kClassicSampleRate);
    const bool limited = settings.intervalDuration > 0.0;
    const bool mapped = settings.mapStreamIndex != -1;
    const std::wstring inputName = conversion::WidePiece(settings.inputName);
    const std::wstring wavPath = conversion::WidePiece(settings.wavPath);

    conversion::CClassicLine classic;
    classic.Options(L"-y -i ")
        .QuotedName(conversion::ClassicToolFileName(inputName))
        .Options(L" -ss " + start);
    if (limited) classic.Options(L" -t " + duration);
    classic.Options(L" -vn");
    if (mapped) classic.Options(L" -map " + map);
    classic.Options(L" -ar " + rate + L" -ac " + std::to_wstring(settings.channels) + L" -f wav ");
    if (settings.toStandardOutput)
        classic.Options(kStandardOutput);
    else
        classic.QuotedName(conversion::ClassicToolFileName(wavPath));

    std::vector<std::wstring> current = {L"-y"};
    const std::vector<std::wstring> input = conversion::ToolInputArguments(inputName);
    current.insert(current.end(), input.begin(), input.end());
    // Placed after the input, -ss and -t are options of the output: the tool decodes from the
    // beginning and drops what lies before the start.
    current.insert(current.end(), {L"-ss", start});
    if (limited) current.insert(current.end(), {L"-t", duration});
    current.emplace_back(L"-vn");
    if (mapped) current.insert(current.end(), {L"-map", map});
    if (settings.sampleRate > 0)
        current.insert(current.end(), {L"-ar", std::to_wstring(settings.sampleRate)});
    // 0 leaves -ac out, 1 stays 1 and 6 becomes 2.
    if (settings.channels > 0)
        current.insert(current.end(),
                       {L"-ac", std::to_wstring(std::min(settings.channels, kMostChannels))});
    // Depth 24 adds -c:a pcm_s24le; 16 adds nothing.
    if (const wchar_t* encoder = PcmEncoder(settings.bitsPerSample))
        current.insert(current.end(), {L"-c:a", encoder});
    // The format is named because pipe:1 has no file extension to tell it. The output name comes
    // last, since the tool applies options to the output that follows them.
    current.insert(current.end(), {L"-f", L"wav",
                                   settings.toStandardOutput ? std::wstring(kStandardOutput)
                                                             : ToolFileArgument(wavPath)});
    return {classic.Text(), classic.Arguments(), std::move(current)};
}

}  // namespace audio
