// The WAV stage: the converter tool decodes the input's audio into a temporary WAV file that an
// encoder takes next.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "audio/mp3/road_files.h"
#include "audio/mp3/wav_stage_command.h"
#include "conversion/converter_tool.h"
#include "conversion/error_text.h"
#include "converter/video_converter.h"
#include "logging/log_record.h"
#include "platform/files.h"
#include "process/console_text.h"
#include "process/execute.h"

namespace {

constexpr std::size_t kChunkSize = 1024;
// A line of the tool's closing output ends at a line break or after this many bytes.
constexpr std::size_t kLongestLine = 1025;
constexpr std::int32_t kMostWavChannels = 2;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

enum { kWavFailed = 0, kWavRunning = 1, kWavFinished = 100 };

}  // namespace

bool CVideoConverter::SaveToWav(com::CBstr& wavFileName) {
    const std::optional<std::filesystem::path> unique =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "orv");
    if (!unique) return false;
    // The temporary file only supplies a unique name. It is removed here, since the tool writes to
    // that name with ".wav" appended and the empty file would otherwise be left behind.
    platform::DeleteFile(*unique);
    const std::wstring wavPath = audio::WideName(*unique) + L".wav";
    // The caller's name is set before the tool is started, so it is filled even when the start
    // fails and this returns false.
    wavFileName = com::CBstr(platform::WideToUtf16Lossy(wavPath));

    // Options of the first output audio stream, if there is one, replace the converter's own
    // output settings; further output streams are not looked at.
    const bool extended = !m_outputStreams.audio.empty();
    if (extended) {
        if (LogEnabled(4)) Log(4) << L"Extended conversion mode (WAV) is set";
        const TORVAudioStreamOptions& audio = m_outputStreams.audio.front().options;
        m_nOutputAudioFormat = audio.nFormatType;
        m_nOutputAudioBitrate = audio.nBitRate;
        m_nOutputAudioSampleRate = audio.nSampleRate;
        // Six channels asked for become 2, while 0 stays 0 and falls back to the input's count
        // further down.
        m_nOutputAudioChannels = std::min(audio.nChannels, kMostWavChannels);
        m_nInputAudioStreamIndex = audio.nIndex;
        // The chosen input stream is looked up by its index to learn its channel count; without a
        // match the count known so far stays.
        const auto input = std::find_if(
            m_inputStreams.audio.begin(), m_inputStreams.audio.end(),
            [&](const TAudioStreamEntry& entry) { return entry.options.nIndex == audio.nIndex; });
        if (input != m_inputStreams.audio.end())
            m_nOriginalAudioChannels = input->options.nChannels;
    }

    const TConverterTool tool = FindConverterTool(m_videoOptions);
    m_pExecute = std::make_unique<CExecute>(tool.path, true, false);
    m_pExecute->echoOutput = true;

    audio::TWavStageSettings settings;
    settings.inputName = audio::Wide(m_bstrInputFileName);
    settings.startOffset = m_dStartOffset;
    settings.intervalDuration = m_dIntervalDuration;
    // A stream is mapped only when there is a choice to make: more than one input audio stream and
    // an index other than -1.
    if (extended && m_inputStreams.audio.size() > 1 && m_nInputAudioStreamIndex != -1)
        settings.mapStreamIndex = m_nInputAudioStreamIndex;
    settings.channels =
        m_nOutputAudioChannels != 0 ? m_nOutputAudioChannels : m_nOriginalAudioChannels;
    settings.wavPath = wavPath;

    m_nStage = 1;
    const bool started =
        m_pExecute->Run(ArgumentsFor(tool.dialect, audio::BuildWavStageCommand(settings)));
    // The executor is kept after a failed start. This flag lets the poll that finds it not running
    // report an internal error instead of judging an exit status.
    m_bToolStartFailed = !started;
    return started;
}

// Polled repeatedly by the caller. While the tool runs, each call reads at most one chunk and
// updates the time; the first call after it has ended reads all that is left, judges it and drops
// the executor.
int CVideoConverter::GetWavProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    if (!m_pExecute) {
        m_nStage = 0;
        return kWavFailed;
    }
    if (m_pExecute->runState.load() == 1) {
        // The zero-filled buffer is one byte larger than the longest read, so the text stays
        // terminated even when a read fills the whole chunk.
        char buffer[kChunkSize + 1] = {};
        const std::size_t n = m_pExecute->ReadOutput(buffer, kChunkSize);
        const std::string_view chunk(buffer, n);
        // Output is logged up to the chunk that ends the banner, then kept quiet so that progress
        // lines don't flood the log.
        if (m_pExecute->echoOutput) {
            if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
            if (Contains(chunk, kBannerEndText)) m_pExecute->echoOutput = false;
        }
        // The chunk with the closing statistics turns the echo on again, and it stays on for the
        // lines read after the tool has ended.
        if (!m_pExecute->echoOutput && Contains(chunk, kClosingStatisticsText)) {
            if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
            m_pExecute->echoOutput = true;
        }
        // Starts from the last known time, so a chunk without a progress time, or with one beyond
        // the duration, leaves the time where it was. Decoding is the first half of the whole
        // conversion: at 41 seconds the caller gets 20, while the member keeps 41.
        auto seconds = static_cast<std::int64_t>(m_dTimeProcessed);
        if (const std::optional<std::int64_t> found = FindProgressTime(chunk))
            if (static_cast<double>(*found) <= m_dDuration) seconds = *found;
        m_dTimeProcessed = static_cast<double>(seconds);
        *pdTimeProcessed = static_cast<double>(seconds / 2);
        return kWavRunning;
    }

    // The tool has ended: what it printed last tells whether it failed.
    std::string rest;
    char buffer[kChunkSize + 1];
    for (;;) {
        std::memset(buffer, 0, sizeof buffer);
        const std::size_t n = m_pExecute->ReadOutput(buffer, kChunkSize);
        if (n == 0) break;
        rest.append(buffer, n);
    }
    bool failed = false;
    // Splits the rest into lines. "a\r\nb" gives "a", an empty line and "b", the empty one being
    // skipped as blank; 1500 bytes without a break give pieces of 1025 and 475.
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find_first_of("\r\n", start);
        // A break exactly 1025 bytes after the start doesn't count: the line is cut there, and the
        // break then yields an empty line of its own.
        const bool broken = end != std::string::npos && end - start < kLongestLine;
        if (!broken) end = std::min(start + kLongestLine, rest.size());
        const std::string line = rest.substr(start, end - start);
        start = broken ? end + 1 : end;
        if (m_pExecute->echoOutput && LogEnabled(5)) Log(5) << platform::AnsiToWide(line);
        if (IsBlankText(line)) continue;
        const std::optional<TORVConverterErrorCode> code =
            ClassifyErrorText(line.c_str(), line.size());
        // Text that is no known error resets the count, so only decode errors that follow each
        // other add up.
        if (!code) {
            m_nDecodeErrorCount = 0;
            continue;
        }
        const bool ends = CountErrorText(*code, pnCode);
        // A single decode error is tolerated; it fails the run only when the count says to stop.
        // Any other error code fails it at once, though reading goes on unless the count ends it.
        if (*code != ORV_CONVERTER_ERROR_DECODE_FAILED || ends) failed = true;
        if (ends) break;
    }
    // A run that no text explains can still have failed: a tool that could not be started, or
    // one that ended with a non-zero status.
    if (!failed && *pnCode == ORV_CONVERTER_ERROR_SUCCESS) {
        TORVConverterErrorCode failure = ORV_CONVERTER_ERROR_SUCCESS;
        if (m_bToolStartFailed)
            failure = ORV_CONVERTER_ERROR_INTERNAL;
        else if (m_pExecute->exitCode.load() != 0)
            failure = ORV_CONVERTER_ERROR_UNKNOWN;
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
            if (LogEnabled(2))
                Log(2) << L"The WAV stage failed; exit status " << m_pExecute->exitCode.load();
            *pnCode = failure;
            m_lastError.Set(failure);
            failed = true;
        }
    }
    // With the executor gone, another poll would take the first branch and return kWavFailed, so
    // the caller has to act on this result and stop polling.
    m_pExecute.reset();
    m_nStage = 0;
    // The time line moves to its middle, where the encoder takes over: a duration of 90 seconds
    // gives 45.
    m_dTimeProcessed = m_dDuration * 0.5;
    return failed ? kWavFailed : kWavFinished;
}
