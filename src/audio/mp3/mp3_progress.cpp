// The MP3 road's progress poll: it follows the WAV stage, starts the encoder when that stage has
// finished, follows the encoder and puts its result in place.
#include <chrono>
#include <string_view>
#include <thread>

#include "audio/mp3/lame_command.h"
#include "audio/mp3/lame_progress.h"
#include "audio/mp3/road_files.h"
#include "converter/video_converter.h"
#include "logging/log_record.h"
#include "platform/files.h"
#include "process/execute.h"

namespace {

constexpr std::size_t kChunkSize = 1024;
// After the encoder's launch from a poll, the poll waits this long at most for it to run.
constexpr int kStartRounds = 16;
// Sixteen rounds of 70 ms hold the caller for about 1.1 seconds when the encoder is never seen
// running.
constexpr std::chrono::milliseconds kStartRound{70};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

// Each call takes one step, chosen by what exists: the WAV stage, no encoder run, an encoder that
// has ended, or one still running. The time starts at -1 and stays so when an ended encoder is
// judged. A failed encoder run is told through *pnCode with S_OK; E_FAIL is kept for a launch that
// failed and for an encoder that ended while the state is still 2.
HRESULT CVideoConverter::GetMp3Progress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    *pdTimeProcessed = -1.0;
    // This decides how frames map to time: PCM in a "wav" container gives the encoder the whole
    // duration, any other input only the second half.
    const bool afterWavStage = !audio::IsDirectEncoderInput(
        m_nOriginalAudioCodecId, platform::WideToUtf8Lossy(audio::Wide(m_bstrOriginalFileFormat)));
    const auto removeWav = [&] {
        if (!m_bstrWavFileName.View().empty())
            platform::DeleteFile(audio::FilePath(m_bstrWavFileName));
    };

    if (m_nStage == 1) {
        // 0 is a failure, 100 is the end of the stage, and any other value means it still runs, so
        // the time it stored goes to the caller unchanged. On failure this method adds no error
        // code of its own.
        switch (GetWavProgress(pdTimeProcessed, pnCode)) {
            case 0:
                if (LogEnabled(4)) Log(4) << L"[GetMp3Progress] Wav-conversion failed.";
                m_conversionState.Set(0);
                removeWav();
                return S_OK;
            case 100:
                break;
            default:
                return S_OK;
        }
        *pdTimeProcessed = m_dDuration * 0.5;
        if (LogEnabled(4))
            Log(4) << L"[GetMp3Progress] Wav-conversion was finished. Try launch lame.";
        if (!LaunchLame(m_bstrWavFileName, m_bstrOutputFileName)) {
            m_conversionState.Set(0);
            if (LogEnabled(4)) Log(4) << L"[GetMp3Progress] 'LaunchLame' failed.";
            removeWav();
            // Marking the run as judged keeps a later poll that finds no encoder from reporting
            // the same failed start again.
            m_bRunJudged = true;
            *pnCode = ORV_CONVERTER_ERROR_INTERNAL;
            m_lastError.Set(ORV_CONVERTER_ERROR_INTERNAL);
            return E_FAIL;
        }
        for (int round = 0; round < kStartRounds; ++round) {
            std::this_thread::sleep_for(kStartRound);
            if (m_pExecute && m_pExecute->runState.load() == 1) {
                if (LogEnabled(4))
                    Log(4) << L"[GetMp3Progress] Wav-conversion was finished. Lame was started.";
                break;
            }
        }
        // The state becomes 3 even when the wait ran out. An encoder that has already ended is
        // then judged by the next poll that sees it, instead of meeting the state 2 branch that
        // returns E_FAIL.
        m_conversionState.Set(3);
        return S_OK;
    }

    if (!m_pExecute) {
        if (m_conversionState.Get() == 2) {
            *pdTimeProcessed = m_dDuration * 0.5;
            if (LogEnabled(4))
                Log(4) << L"[GetMp3Progress] 'Lame executor' is null, but conversion is not "
                          L"completed.";
        } else if (LogEnabled(4)) {
            Log(4) << L"[GetMp3Progress] 'Lame executor' is null. Conversion is completed.";
        }
        // An encoder that could not be started is reported once.
        if (m_bToolStartFailed && !m_bRunJudged) {
            m_bRunJudged = true;
            *pnCode = ORV_CONVERTER_ERROR_INTERNAL;
            m_lastError.Set(ORV_CONVERTER_ERROR_INTERNAL);
        }
        MoveTempFileToOutput();
        m_strTempFileName.clear();
        return S_OK;
    }

    // -1 after Terminate means the killed encoder has been reaped: it has ended, too.
    if (m_pExecute->runState.load() != 1) {
        // This exit leaves the run unjudged and its streams open, so a later poll in another state
        // can still judge it.
        if (m_conversionState.Get() == 2) {
            if (LogEnabled(4))
                Log(4) << L"[GetMp3Progress] State of 'lame executor' is zero, but conversion is "
                          L"not completed.\r\n";
            *pdTimeProcessed = m_dDuration * 0.5;
            return E_FAIL;
        }
        // The echo is still off here if the encoder ended before its summary was read.
        m_pExecute->echoOutput = true;
        m_pExecute->CloseStreams();
        TORVConverterErrorCode failure = ORV_CONVERTER_ERROR_SUCCESS;
        // The verdict is given once; a later poll that gets here repeats the clean-up but leaves
        // *pnCode and the last error alone.
        if (!m_bRunJudged) {
            m_bRunJudged = true;
            if (m_pExecute->exitCode.load() != 0) {
                // What a failed encoder left is no result.
                if (!m_strTempFileName.empty())
                    platform::DeleteFile(audio::FilePath(m_strTempFileName));
                m_strTempFileName.clear();
                failure = ORV_CONVERTER_ERROR_UNKNOWN;
            } else if (!MoveTempFileToOutput()) {
                failure = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
            } else {
                // The size is read only after the move, because a result written to a temporary
                // file is not at the output path before it. Exit status 0 with a missing or empty
                // file still counts as a failure.
                const std::optional<std::uint64_t> size =
                    platform::FileSize(audio::FilePath(m_bstrOutputFileName));
                if (!size || *size == 0) failure = ORV_CONVERTER_ERROR_UNKNOWN;
            }
            // A result that could not be placed is the only copy: it is no longer ours to delete.
            m_strTempFileName.clear();
            if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
                if (LogEnabled(2))
                    Log(2) << L"The MP3 encoder failed; exit status "
                           << m_pExecute->exitCode.load();
                *pnCode = failure;
                m_lastError.Set(failure);
            }
        }
        // The WAV file is the encoder's input, so it goes only once the encoder has ended.
        removeWav();
        m_conversionState.Set(0);
        if (LogEnabled(4)) Log(4) << L"[GetMp3Progress] Convert Success";
        return S_OK;
    }

    // One read takes at most 1024 bytes, so the last byte stays zero; the view is bounded by the
    // count read, not by that zero.
    char buffer[kChunkSize + 1] = {};
    const std::size_t n = m_pExecute->ReadOutput(buffer, kChunkSize);
    const std::string_view chunk(buffer, n);
    // The progress table is kept out of the log: the chunk with the table head is the last one
    // echoed, and the echo resumes with the chunk that holds the summary.
    if (m_pExecute->echoOutput) {
        if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
        if (Contains(chunk, audio::kLameTableHead)) m_pExecute->echoOutput = false;
    }
    if (!m_pExecute->echoOutput && Contains(chunk, audio::kLameSummary)) {
        if (LogEnabled(5)) Log(5) << platform::AnsiToWide(chunk);
        m_pExecute->echoOutput = true;
    }
    // A chunk without a usable count leaves m_dTimeProcessed as it was, so the caller gets the
    // last known position again.
    if (n > 0)
        if (const std::optional<audio::TEncodedFrames> frames = audio::FindEncodedFrames(chunk))
            m_dTimeProcessed = audio::EncodedTime(*frames, m_dDuration, afterWavStage);
    *pdTimeProcessed = m_dTimeProcessed;
    return S_OK;
}
