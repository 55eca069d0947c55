/*
 * Converts a video in two stages: the GPU library encodes the picture into a temporary file, then
 * the converter tool joins it with the input's audio in a staged output, which is judged before it
 * takes the output's name. Start prepares both stages but launches only the first. The step to
 * muxing and the final judgement happen inside Poll, so the caller has to keep polling.
 * m_conversionState selects the stage a poll serves, and m_end keeps the files and the reported
 * end. Stop, which the destructor also runs, ends whatever is still running.
 */
#include "gpu/gpu_road.h"

#include <chrono>
#include <thread>
#include <utility>

#include "conversion/converter_tool.h"
#include "conversion/current_output_rules.h"
#include "conversion/error_text.h"
#include "conversion/output_judgement.h"
#include "conversion/output_length.h"
#include "gpu/cuda_transcoder.h"
#include "gpu/gpu_device.h"
#include "gpu/gpu_mux_command.h"
#include "gpu/gpu_settings.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text.h"
#include "process/console_text.h"

namespace {

// Shares of the reported time, together 1. For a 100 s input the encoding covers 0 to 85, and a
// mux that has reached 40 s reports 85 + 40 * 0.15 = 91.
constexpr double kGpuShare = 0.85;
constexpr double kMuxShare = 0.15;
// Close waits this long at most for a stopped transcoder to finish its worker.
constexpr auto kStopWait = std::chrono::seconds(5);
constexpr auto kStopRound = std::chrono::milliseconds(5);

}  // namespace

// The transcoder belongs to the device, so the road holds the device for as long as it uses the
// raw pointer. The pointer is taken from m_pDevice because gpu.device has been moved from by then,
// which requires m_pDevice to be declared before m_pGpuTranscoder. Without a device it is null and
// SaveWithCUDA refuses.
CGpuRoad::CGpuRoad(TConversionJob job, TRoadContext context, TGpuRoadContext gpu)
    : m_job(std::move(job)),
      m_context{context, gpu.log},
      m_pDevice(std::move(gpu.device)),
      m_pGpuTranscoder(m_pDevice ? m_pDevice->Transcoder() : nullptr) {}

// Runs in the body, while m_pDevice still keeps the transcoder alive; the members go only
// afterwards.
CGpuRoad::~CGpuRoad() { Stop(); }

HRESULT CGpuRoad::Start() {
    // Set even if the start fails; Poll clears it once it has handed out -1.0 as the time.
    m_bEndUntold = true;
    return SaveWithCUDA() ? S_OK : E_FAIL;
}

HRESULT CGpuRoad::Poll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    const bool good = GetCUDAProgress(pdTimeProcessed, pnCode);
    if (*pdTimeProcessed == -1.0) m_bEndUntold = false;
    return good ? S_OK : E_FAIL;
}

void CGpuRoad::RemoveTempFile() {
    // The library's file is the run's only temporary file.
    m_end.RemoveTemporaries();
    m_strTempFileName.clear();
}

// Settles everything both stages need before the transcoder starts: the temporary file, the staged
// output, the tool and its arguments. The poll that ends the encoding then has only to launch the
// tool, and a file that cannot be made is found out before any GPU work.
bool CGpuRoad::SaveWithCUDA() {
    if (!m_pGpuTranscoder) return false;
    const logs::CTaggedLog& log = m_context.gpuLog;
    MURAVEL_LOG(log, kLevelDetail) << L"<== SaveWithCUDA";
    m_dTimeProcessed = 0.0;
    TCUDASettings settings{};
    // The library's defaults are the base: words that WriteGpuSettings leaves alone go back as
    // they came.
    m_pGpuTranscoder->GetSettings(&settings);

    const auto fail = [&](TORVConverterErrorCode code) {
        m_pExecute.reset();
        m_end.Refuse(code);
        m_strTempFileName.clear();
        MURAVEL_LOG(log, kLevelDetail) << L"==> SaveWithCUDA";
        return false;
    };
    // The library's file is named as our other temporary files are; it exists, empty, from here.
    const std::optional<std::filesystem::path> temporary =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "orv");
    if (!temporary) {
        MURAVEL_LOG(log, kLevelFailure) << L"No temporary file can be made for the GPU's video";
        return fail(ORV_CONVERTER_ERROR_INTERNAL);
    }
    m_strTempFileName = platform::PathWide(*temporary);
    // Handed to m_end as soon as it exists, so every later exit leaves the file in its care.
    m_end.AddTemporary(platform::WidePath(m_strTempFileName));
    std::error_code outputError;
    if (!m_end.StageOutput(platform::Utf8Path(m_job.outputFileName), &outputError)) {
        MURAVEL_LOG(log, kLevelFailure) << L"No file can be written beside the output "
                                        << m_job.outputFileName << L": " << outputError.message();
        return fail(ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
    }
    m_pGpuTranscoder->SetInputFile(platform::Utf8ToWideLossy(m_job.inputFileName).c_str());
    m_pGpuTranscoder->SetOutputFile(m_strTempFileName.c_str());

    const TConverterTool tool = FindConverterTool(m_job.toolDialectOption, log);
    m_pExecute =
        std::make_unique<conversion::CToolRun>(tool.path, conversion::ConverterToolMarkers(), log);

    // The job is the road's own copy: the host's settings stay as the host set them.
    const conversion::TGpuPicture picture = conversion::SettleGpuPicture(m_job);
    conversion::WriteGpuSettings(m_job, picture, settings);

    conversion::TGpuMuxInput mux;
    mux.gpuVideoFile = platform::PathUtf8(*temporary);
    mux.inputFileName = m_job.inputFileName;
    // The tool writes the staged file, not the output's name; JudgeAndPlaceOutput commits it once
    // it is found good.
    mux.outputFileName = platform::PathUtf8(m_end.StagedPath());
    mux.videoFormat = m_job.output.m_nOutputVideoFormat;
    mux.inputAudioStreamIndex = m_job.input.m_nInputAudioStreamIndex;
    mux.inputAudioCodecName = m_job.input.m_bstrOriginalAudioCodec.value_or("");
    mux.inputAudioBitrate = m_job.input.m_nOriginalAudioBitrate;
    mux.inputAudioCodecId = m_job.input.m_nOriginalAudioCodecId;
    mux.audioFormat = m_job.output.m_nOutputAudioFormat;
    mux.audioBitrate = m_job.output.m_nOutputAudioBitrate;
    mux.audioSampleRate = m_job.output.m_nOutputAudioSampleRate;
    mux.audioChannels = m_job.output.m_nOutputAudioChannels;
    // Only the current dialect gets a rate filled in, and only where the job names none; a rate
    // still 0 afterwards puts no -ar on the command line.
    const bool current = tool.dialect == conversion::ToolDialect::Current;
    // Today's FLV muxer refuses MP3 at rates other than 44100, 22050 and 11025 Hz.
    if (current && mux.audioSampleRate == 0)
        mux.audioSampleRate = conversion::ContainerSampleRate(
            m_job.output.m_nOutputVideoFormat, m_job.output.m_nOutputAudioFormat,
            m_job.input.m_nOriginalAudioSampleRate);
    const conversion::TGpuMuxCommand command = conversion::BuildGpuMuxCommand(mux);
    // Kept until GpuStagePoll starts the tool, which happens in a later call.
    m_szMuxArguments = current ? command.currentArgs : command.classicArgs;

    m_pGpuTranscoder->SetSettings(&settings);
    if (const int started = m_pGpuTranscoder->Start(); started != 0) {
        MURAVEL_LOG(log, kLevelFailure) << L"The GPU transcoder did not start: " << started;
        return fail(ORV_CONVERTER_ERROR_INTERNAL);
    }
    // Set only after a successful start, so Stop does not stop a transcoder that this road never
    // set going.
    m_bTranscoderRuns = true;
    m_conversionState.Set(TConversionState::kGpuStage);
    MURAVEL_LOG(log, kLevelDetail) << L"==> SaveWithCUDA";
    return true;
}

// The end time is preset and the stage's poll replaces it: GpuStagePoll does so on each call,
// MuxingPoll only while the tool runs. A mux that has ended, well or badly, therefore reports the
// end without setting it.
bool CGpuRoad::GetCUDAProgress(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    *pdTimeProcessed = conversion::kEndTime;
    switch (m_conversionState.Get()) {
        case TConversionState::kGpuStage:
            GpuStagePoll(pdTimeProcessed, pnCode);
            break;
        case TConversionState::kMuxing:
            MuxingPoll(pdTimeProcessed, pnCode);
            break;
        default:
            break;
    }
    return !m_end.Failed();
}

// Takes effect once. A failed encoding is polled again in the same stage, and the early return
// then leaves the code and the files as they are.
void CGpuRoad::Fail(TORVConverterErrorCode code, TORVConverterErrorCode* pnCode) {
    if (m_end.Reported()) return;
    m_end.MarkJudged();
    m_end.Report(code, pnCode);
    m_end.Drop();
    RemoveTempFile();
}

void CGpuRoad::GpuStagePoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    double fraction = 0.0;
    m_pGpuTranscoder->GetProgressFraction(&fraction);
    *pdTimeProcessed = fraction * kGpuShare * m_job.input.m_dDuration;
    // The result is asked for only after the end, since it speaks of a finished run.
    if (!m_pGpuTranscoder->IsFinished()) return;
    // A failed run stays in this stage: every later poll fails the same way.
    if (const int result = m_pGpuTranscoder->GetResult(); result != 0) {
        // Tested before Fail reports the end, so repeated polls do not log the failure again.
        if (!m_end.Reported())
            MURAVEL_LOG(m_context.gpuLog, kLevelFailure)
                << L"The GPU transcoding failed: " << result;
        Fail(ORV_CONVERTER_ERROR_UNKNOWN, pnCode);
        return;
    }
    *pdTimeProcessed = m_job.input.m_dDuration * kGpuShare;
    // The tool starts in the same poll that finds the encoding finished; its text is first read by
    // the next poll, through MuxingPoll.
    m_conversionState.Set(TConversionState::kMuxing);
    m_pExecute->Start(m_szMuxArguments);
}

// Takes in text read once the tool has ended. A chunk that is blank or matches no known error
// leaves the codes alone, so the last recognised error stands.
void CGpuRoad::ReadToolText(std::string_view chunk, TORVConverterErrorCode* pnCode) {
    if (chunk.find(kClosingStatisticsText) != std::string_view::npos) m_bClosingSeen = true;
    if (chunk.empty() || IsBlankText(chunk)) return;
    if (const std::optional<TORVConverterErrorCode> code =
            ClassifyErrorText(chunk.data(), chunk.size())) {
        *pnCode = *code;
        m_textCode = *code;
        m_context.lastError.Set(*code);
        MURAVEL_LOG(m_context.gpuLog, kLevelDetail) << platform::AnsiToWide(chunk);
    }
}

void CGpuRoad::MuxingPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    // After a reported end the tool is left alone, and the caller keeps the preset end time.
    if (m_end.Reported()) return;
    // Read before Running is asked: if the tool ends in between, this chunk still goes through
    // ReadToolText, and Drain fetches what came after it.
    const std::string_view chunk = m_pExecute->ReadChunk();
    if (chunk.find(kClosingStatisticsText) != std::string_view::npos) m_bClosingSeen = true;
    // Falls back on the last known time, in whole seconds, so a chunk without a progress time does
    // not throw the progress back to 0.
    double seconds = static_cast<double>(static_cast<std::int64_t>(m_dTimeProcessed));
    if (const std::optional<std::int64_t> found = FindProgressTime(chunk))
        seconds = static_cast<double>(*found);
    if (m_pExecute->Running()) {
        // An error the tool says while it still runs decides its end unless it says another.
        if (!chunk.empty() && !IsBlankText(chunk)) {
            if (const std::optional<TORVConverterErrorCode> code =
                    ClassifyErrorText(chunk.data(), chunk.size())) {
                // Only remembered here: pnCode and the last error stay untouched, because the tool
                // may still finish well.
                m_textCode = *code;
                MURAVEL_LOG(m_context.gpuLog, kLevelDetail) << platform::AnsiToWide(chunk);
            }
        }
        m_dTimeProcessed = seconds;
        *pdTimeProcessed = m_job.input.m_dDuration * kGpuShare + seconds * kMuxShare;
        return;
    }

    // The tool has ended: what it said last decides.
    ReadToolText(chunk, pnCode);
    m_pExecute->Drain([&](std::string_view rest) {
        ReadToolText(rest, pnCode);
        return true;
    });
    // Missing statistics mean failure whatever the exit status, which is not asked here. The code
    // is the last recognised error, or unknown if the tool named none.
    if (!m_bClosingSeen) {
        MURAVEL_LOG(m_context.gpuLog, kLevelFailure) << L"FFMpeg error detected.";
        Fail(m_textCode != ORV_CONVERTER_ERROR_SUCCESS ? m_textCode : ORV_CONVERTER_ERROR_UNKNOWN,
             pnCode);
        return;
    }
    // The closing statistics were printed: judge the file itself before it takes the output's
    // name.
    const TORVConverterErrorCode failure = m_end.Judge([this] { return JudgeAndPlaceOutput(); });
    if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
        Fail(failure, pnCode);
        return;
    }
    // A good mux clears what an earlier error line told.
    m_end.Report(ORV_CONVERTER_ERROR_SUCCESS, pnCode);
    m_end.Drop();
    RemoveTempFile();
    m_end.GoIdle();
}

// Checks the tool's end, then the streams, then the length. The first failure ends the chain, and
// the staged file is committed only if none was found.
TORVConverterErrorCode CGpuRoad::JudgeAndPlaceOutput() {
    TORVConverterErrorCode failure = m_pExecute->JudgeEnd(&m_end.StagedPath());
    if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
        MURAVEL_LOG(m_context.gpuLog, kLevelFailure)
            << L"The converter tool failed; exit status " << m_pExecute->ExitCode();
    } else {
        // An input without audio is muxed with -an, so audio is demanded only if the job wants it
        // and the input names a codec.
        const bool wantAudio =
            m_job.WantsAudio() && !m_job.input.m_bstrOriginalAudioCodec.value_or("").empty();
        failure = conversion::JudgeOutputMedia(m_end.StagedPath(), true, wantAudio);
        if (failure != ORV_CONVERTER_ERROR_SUCCESS)
            MURAVEL_LOG(m_context.gpuLog, kLevelFailure)
                << L"The muxed output holds no packet of a stream asked for";
        else
            // The GPU library converts the whole input, whatever the interval.
            failure = conversion::JudgeInputOfFailedRun(
                conversion::JudgeOutputLength(
                    m_end.StagedPath(), conversion::PromisedLengths(m_job, false), m_context.log),
                m_job, m_context.log);
    }
    std::error_code placeError;
    // Commit is tried only without a failure so far; if it fails itself, the run fails with an
    // output name error.
    if (failure == ORV_CONVERTER_ERROR_SUCCESS && !m_end.Commit(&placeError)) {
        MURAVEL_LOG(m_context.gpuLog, kLevelFailure)
            << L"The output could not be put in place: " << placeError.message();
        failure = ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    return failure;
}

// May run twice, as it does when the destructor follows an explicit call: the flag is exchanged
// for false and the tool run reset, so the second pass finds neither to stop.
void CGpuRoad::Stop() {
    // Also when a Close that found the object busy has set the state back: no run of the
    // transcoder outlives its road.
    if (std::exchange(m_bTranscoderRuns, false)) {
        // The flag stays set after the encoding has ended, so the stage tells whether a worker may
        // still be busy. During muxing the transcoder is told to stop but not waited for.
        const bool encoding = m_conversionState.Get() == TConversionState::kGpuStage;
        m_pGpuTranscoder->Stop();
        // The library's worker may still hold the temporary file for a moment.
        const auto deadline = std::chrono::steady_clock::now() + kStopWait;
        // Asks every 5 ms and gives up after 5 s, so a worker that does not end cannot hold up the
        // caller for good; the cleanup then goes on regardless.
        while (encoding && !m_pGpuTranscoder->IsFinished() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kStopRound);
    }
    if (m_pExecute) {
        m_pExecute->Cancel();
        m_pExecute.reset();
    }
    // Comes after the transcoder and the tool have been stopped, since either may have had the
    // run's files open.
    m_end.Stop();
    m_strTempFileName.clear();
    m_end.GoIdle();
}
