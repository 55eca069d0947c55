/*
 * Runs one conversion as child processes of the converter tool and reports on them through polls.
 * Saving settles the job's size, rates and tags, renders the command line and starts either the
 * tool or, for some audio codecs, a pre-pass stage whose end handler starts the tool later.
 * m_stage tells a poll which of the two it is looking at, and conversionMutex keeps polls and that
 * handler apart. The tool writes to a staged file held by m_end, and the output's own name is
 * filled only by Commit, after the ended run has been judged. Stop and the destructor end the
 * pre-pass before they let go of the tool.
 */
#include "conversion/process_road.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

#include "conversion/converter_arguments.h"
#include "conversion/converter_tool.h"
#include "conversion/current_output_rules.h"
#include "conversion/error_text.h"
#include "conversion/output_judgement.h"
#include "conversion/output_length.h"
#include "conversion/pre_pass_command.h"
#include "conversion/wide_piece.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/text.h"
#include "process/console_text.h"
#include "process/execute.h"

namespace {

// A flag bit that shares the output width's integer with the width itself; it lies outside
// kWidthFlagsMask.
constexpr std::int32_t kKeepAspectFlag = 0x40000000;
// How long Close lets the tool finish its file after asking it to quit.
constexpr std::chrono::milliseconds kQuitGrace{2000};
// How long a poll waits for the start of the converter tool or for Close.
constexpr std::chrono::milliseconds kProgressLockWait{5000};
// How often the pre-pass's end looks whether Close, which holds the lock it waits for, stops it.
constexpr std::chrono::milliseconds kStageLockRetry{10};
// Keeps the low 24 bits, the width proper: 0x40000280 becomes 0x280, which is 640.
constexpr std::int32_t kWidthFlagsMask = 0x00FFFFFF;

// One thread more than processors for 2 to 7 of them, otherwise just as many: 4 gives 5, while 1
// stays 1 and 8 stays 8.
unsigned ThreadCount() {
    const unsigned processors = platform::ProcessorCount();
    return processors > 1 && processors < 8 ? processors + 1 : processors;
}

}  // namespace

// The callback given to m_errors captures this, so the road must stay at its address for as long
// as m_errors can call it. It reads m_job when called and so sees the sizes and rates that
// SaveWithConverterTool has settled by then.
CProcessRoad::CProcessRoad(TConversionJob job, TRoadContext context)
    : m_job(std::move(job)), m_context(context), m_errors(&m_context.lastError) {
    m_errors.JudgeReportsBy([this](TORVConverterErrorCode code) {
        return conversion::JudgeInputOfFailedRun(code, m_job, m_context.log);
    });
}

CProcessRoad::~CProcessRoad() {
    // A road let go without Close leaves nothing running and no WAV file either.
    if (m_prePass) m_prePass->Stop();
    // Only after the pre-pass has stopped: its worker may be in OnPrePassEnd, which uses
    // m_pExecute.
    m_pExecute.reset();
    RemovePrePassWav();
}

// True only while a WAV name is held: PlanAudioPrePass sets it, and RemovePrePassWav, Stop and a
// refused save clear it. The codec alone is not enough, since planning can also end without a
// file.
bool CProcessRoad::HasPrePassWav() const {
    return m_job.input.m_nInputAudioStreamIndex != -1 &&
           conversion::IsPrePassCodec(
               static_cast<TORVMediaCodecType>(m_job.input.m_nOriginalAudioCodecId)) &&
           !m_strAudioWavFile.empty();
}

void CProcessRoad::RemovePrePassWav() {
    // The run's temporary files: the pre-pass's WAV file and the tool's metadata file.
    m_end.RemoveTemporaries();
    m_strAudioWavFile.clear();
}

// Picks the tool, the WAV file and the arguments, but starts nothing; StartRun does that. No plan
// comes back when the input has no audio stream (-1), no output audio is asked for or the codec
// needs no pre-pass.
std::optional<CProcessRoad::TPrePassPlan> CProcessRoad::PlanAudioPrePass() {
    const auto codec = static_cast<TORVMediaCodecType>(m_job.input.m_nOriginalAudioCodecId);
    if (m_job.input.m_nInputAudioStreamIndex == -1 ||
        m_job.output.m_nOutputAudioFormat == ORV_AUDIO_FORMAT_UNKNOWN ||
        !conversion::IsPrePassCodec(codec))
        return std::nullopt;
    MURAVEL_LOG(m_context.log, kLevelStep) << L"Use QCELP patch";
    const TConverterTool tool = FindConverterTool(m_job.toolDialectOption);
    const std::optional<std::filesystem::path> wav =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "ORV");
    // Not a failure of the conversion: the caller goes on without a pre-pass, and
    // m_strAudioWavFile is not set.
    if (!wav) return std::nullopt;
    m_strAudioWavFile = platform::PathUtf8(*wav);
    // Registered as soon as it exists, so that RemovePrePassWav finds it however the run ends.
    m_end.AddTemporary(*wav);

    TPrePassPlan plan;
    plan.tool = tool.path;
    plan.wav = *wav;
    // The channels and rate go in as the job holds them at this point, before ApplyCurrentJobRules
    // fills in a rate; for one of 0 the current dialect passes no -ar. With a start of 12.5 and a
    // duration of 30 the WAV file holds 30 seconds, beginning at 12.5 in the input.
    plan.arguments = ArgumentsFor(
        tool.dialect, conversion::BuildPrePassCommand(
                          m_job.inputFileName, m_job.output.m_nOutputAudioChannels,
                          m_job.output.m_nOutputAudioSampleRate, m_strAudioWavFile, codec,
                          {.startOffset = m_job.output.m_dStartOffset,
                           .duration = m_job.output.m_dIntervalDuration}));
    return plan;
}

// Runs on the pre-pass stage's worker thread, not on a caller's, and hands over from the pre-pass
// to the converter tool.
void CProcessRoad::OnPrePassEnd(TORVConverterErrorCode result) {
    // Close holds the lock while it stops the pre-pass: then nothing more starts.
    std::unique_lock lock(m_context.conversionMutex, std::defer_lock);
    // A plain lock would hang here: the stopper holds the mutex while it joins this very thread.
    // After each failed try of 10 ms the loop looks whether it should give up.
    while (!lock.try_lock_for(kStageLockRetry))
        if (m_prePass->Stopping()) return;
    // Asked again with the lock held, because stopping may have begun between the last look and
    // the successful try.
    if (m_prePass->Stopping()) return;
    if (result != ORV_CONVERTER_ERROR_SUCCESS) {
        // There is no poll here to give the code to. The stage stays kPrePass, so the next poll
        // reaches PrePassPoll, which reports it.
        m_end.DeferFailure(result);
        return;
    }
    // The stage changes and the tool starts under one lock, so no poll that holds the lock sees
    // kConverter with the tool not yet started.
    m_stage.store(TProcessStage::kConverter);
    m_pExecute->Start(m_arguments);
}

// Fills in what the caller left open, for the current dialect only. It changes m_job itself, so
// the geometry and the command built afterwards follow from the settled values.
void CProcessRoad::ApplyCurrentJobRules() {
    // Taken before a device size is written, because the test further down needs to know what was
    // asked for. Only 0 by 0 counts as open; for 640 by 0 the missing height comes from the input
    // later, in SaveWithConverterTool.
    const bool sizeLeftOpen =
        m_job.output.m_nOutputVideoWidth == 0 && m_job.output.m_nOutputVideoHeight == 0;
    if (sizeLeftOpen && m_job.input.m_nInputVideoStreamIndex != -1)
        m_device = conversion::DeviceProfile(m_job.output.m_nOutputVideoFormat,
                                             m_job.input.m_dOriginalVideoFrameRate);
    if (m_device) {
        const conversion::TSizeRequest size = conversion::DeviceSize(
            *m_device, m_job.input.m_nOriginalVideoWidth, m_job.input.m_nOriginalVideoHeight,
            m_job.input.m_nOriginalVideoDARx, m_job.input.m_nOriginalVideoDARy);
        m_job.output.m_nOutputVideoWidth = size.width;
        m_job.output.m_nOutputVideoHeight = size.height;
        m_job.output.m_dOutputVideoFrameRate = conversion::DeviceFrameRate(
            *m_device, m_job.output.m_dOutputVideoFrameRate, m_job.input.m_dOriginalVideoFrameRate);
        MURAVEL_LOG(m_context.log, kLevelStep)
            << L"Device output: " << size.width << L"x" << size.height << L", FrameRate: "
            << m_job.output.m_dOutputVideoFrameRate << L", at most " << m_device->maxBitrate
            << L" bit/s";
    }
    const std::optional<conversion::TSize> encodable = conversion::NearestEncodableSize(
        m_job.output.m_nOutputVideoFormat, m_job.input.m_nOriginalVideoWidth,
        m_job.input.m_nOriginalVideoHeight);
    // Comes after the device size and replaces it when both apply. A size the caller gave is left
    // alone.
    if (encodable && sizeLeftOpen) {
        m_job.output.m_nOutputVideoWidth = encodable->width;
        m_job.output.m_nOutputVideoHeight = encodable->height;
    }
    if (m_job.output.m_nOutputAudioSampleRate == 0)
        m_job.output.m_nOutputAudioSampleRate = conversion::ContainerSampleRate(
            m_job.output.m_nOutputVideoFormat, m_job.output.m_nOutputAudioFormat,
            m_job.input.m_nOriginalAudioSampleRate);
}

// Logs the clipped tags and, where the metadata needs it, writes a file for the tool to read.
// False means that the file could not be created or written; needing none is a success.
bool CProcessRoad::PrepareCurrentTags(conversion::TConversionCommand& command) {
    for (const conversion::TClippedTag& tag : command.clippedTags)
        MURAVEL_LOG(m_context.log, kLevelStep)
            << L"The " << tag.key << L" tag is clipped to " << tag.limit << L" " << tag.unit
            << L", as much as the container holds";
    if (!conversion::NeedsMetadataFile(command.metadata)) return true;
    const std::optional<std::filesystem::path> file =
        platform::CreateUniqueTempFile(platform::TempDirectory(), "ORV");
    if (!file) return false;
    // Registered before the writing, so that a half-written file is among the temporaries to
    // remove, too.
    m_end.AddTemporary(*file);
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    out << conversion::MetadataFileText(command.metadata);
    // Closing flushes what the stream still buffers, so a full disk may show only now; the check
    // has to come after it.
    out.close();
    if (!out) return false;
    command.metadataFile = conversion::WidePiece(platform::PathUtf8(*file));
    return true;
}

// Settles the job, builds the command and starts the run. S_OK means that the run is under way, or
// that a poll will tell its failure; E_FAIL means that it was refused and nothing was started.
HRESULT CProcessRoad::SaveWithConverterTool() {
    unsigned threadCount = ThreadCount();
    m_conversionState.Set(TConversionState::kRunning);
    const std::filesystem::path outputPath = platform::Utf8Path(m_job.outputFileName);
    std::error_code outputError;
    // The tool writes to the staged file, so a file already at the output's name is not touched
    // while the conversion runs.
    if (!m_end.StageOutput(outputPath, &outputError)) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"No file can be written beside the output " << m_job.outputFileName << L": "
            << outputError.message();
        m_end.Refuse(ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
        return E_FAIL;
    }
    // Planned before the command is built, because the command takes the WAV file's name from
    // m_strAudioWavFile.
    std::optional<TPrePassPlan> prePass = PlanAudioPrePass();
    const TConverterTool tool = FindConverterTool(m_job.toolDialectOption, m_context.log);
    m_pExecute = std::make_unique<conversion::CToolRun>(
        tool.path, conversion::ConverterToolMarkers(), m_context.log);

    const bool keepAspect = (m_job.output.m_nOutputVideoWidth & kKeepAspectFlag) != 0;
    // Cleared before the tests for 0 below: a width of 0x40000000 carries the flag alone and must
    // read as left open.
    m_job.output.m_nOutputVideoWidth &= kWidthFlagsMask;
    const bool current = tool.dialect == conversion::ToolDialect::Current;
    if (current) ApplyCurrentJobRules();
    // Only after ApplyCurrentJobRules, which takes 0 by 0 as an open size. Filled in earlier, the
    // input's size would look like a request and no device profile would be chosen.
    if (m_job.output.m_nOutputVideoWidth == 0)
        m_job.output.m_nOutputVideoWidth = m_job.input.m_nOriginalVideoWidth;
    if (m_job.output.m_nOutputVideoHeight == 0)
        m_job.output.m_nOutputVideoHeight = m_job.input.m_nOriginalVideoHeight;
    MURAVEL_LOG(m_context.log, kLevelStep)
        << L"OutputVideoFormat: Is keep aspect" << (keepAspect ? L"true" : L"false")
        << L", Format: " << static_cast<int>(m_job.output.m_nOutputVideoFormat) << L", Width: "
        << m_job.output.m_nOutputVideoWidth << L", Height: " << m_job.output.m_nOutputVideoHeight
        << L", FrameRate: " << m_job.output.m_dOutputVideoFrameRate << L", Bitrate:"
        << m_job.output.m_nOutputVideoBitrate;
    MURAVEL_LOG(m_context.log, kLevelStep)
        << L"OutputAudioFormat: Format: " << static_cast<int>(m_job.output.m_nOutputAudioFormat)
        << L", Bitrate: " << m_job.output.m_nOutputAudioBitrate << L", SampleRate: "
        << m_job.output.m_nOutputAudioSampleRate << L", Channels: "
        << m_job.output.m_nOutputAudioChannels;
    MURAVEL_LOG(m_context.log, kLevelStep) << L"OutTimeInterval: " << m_job.output.m_dStartOffset
                                           << L", Duration " << m_job.output.m_dIntervalDuration;
    // Small pictures are converted on one thread: 160 by 120 gets 1, while 176 by 144 keeps the
    // count. The size tested is the one before the geometry changes it.
    if (m_job.output.m_nOutputVideoWidth < 176 || m_job.output.m_nOutputVideoHeight < 144)
        threadCount = 1;

    const conversion::TGeometry geometry = conversion::ComputeGeometry(
        m_job.output.m_nOutputVideoFormat, m_job.output.m_nOutputVideoWidth,
        m_job.output.m_nOutputVideoHeight, m_job.input.m_nOriginalVideoDARx,
        m_job.input.m_nOriginalVideoDARy);
    if (m_context.log.Enabled(logs::kLevelStep)) {
        for (const std::wstring& line : conversion::GeometryLogLines(geometry))
            MURAVEL_LOG(m_context.log, kLevelStep) << line;
    }
    m_job.output.m_nOutputVideoWidth = geometry.width;
    m_job.output.m_nOutputVideoHeight = geometry.height;
    // Caps only a rate left open: a 60 fps input gives 30, a 25 fps input leaves the 0 in place,
    // and a requested 50 stays 50.
    if (m_job.output.m_dOutputVideoFrameRate == 0.0 && m_job.input.m_dOriginalVideoFrameRate > 30.0)
        m_job.output.m_dOutputVideoFrameRate = 30.0;

    conversion::TConversionCommandInput input =
        conversion::ConversionCommandInput(m_job, threadCount, geometry, m_strAudioWavFile);
    // Replaces the final name with the staged one; everything the tool writes goes there.
    input.outputFileName = platform::PathUtf8(m_end.StagedPath());
    conversion::TConversionCommand command = conversion::BuildConversionCommand(input);
    // The rules need a real frame rate, so a job rate of 0 falls back to the input's. The bitrate
    // counts as inherited when the same quality is asked for or none is given.
    if (current)
        conversion::ApplyCurrentVideoRules(
            command,
            {.frameRate = m_job.output.m_dOutputVideoFrameRate != 0.0
                              ? m_job.output.m_dOutputVideoFrameRate
                              : m_job.input.m_dOriginalVideoFrameRate,
             .bitrateInherited = m_job.sameQuality || m_job.output.m_nOutputVideoBitrate == 0,
             .device = m_device ? &*m_device : nullptr});
    // Stored only now, because the rules above tell a bitrate left open by the 0 still in the job.
    m_job.output.m_nOutputVideoBitrate = command.outputVideoBitrate;
    if (current && !PrepareCurrentTags(command)) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The converter tool's metadata file cannot be written";
        // Neither process has been started yet, so dropping the runner, refusing and forgetting
        // the WAV name is enough to undo the save.
        m_pExecute.reset();
        m_end.Refuse(ORV_CONVERTER_ERROR_INTERNAL);
        m_strAudioWavFile.clear();
        return E_FAIL;
    }
    return StartRun(tool.path, conversion::RenderArguments(command, tool.dialect),
                    std::move(prePass));
}

// Starts the tool at once or, with a plan, the pre-pass that starts it later. The arguments must
// already be rendered for the tool's dialect.
HRESULT CProcessRoad::StartRun(const std::filesystem::path& tool,
                               const std::vector<std::wstring>& arguments,
                               std::optional<TPrePassPlan> prePass) {
    std::vector<std::string> utf8;
    bool convertible = true;
    for (const std::wstring& argument : arguments) {
        std::optional<std::string> text = platform::WideToUtf8(argument);
        // One argument that cannot be converted refuses the whole command. The UTF-8 copies serve
        // only the length check; the tool is started with the wide ones.
        convertible = convertible && text;
        utf8.push_back(text.value_or(std::string()));
    }
    if (!convertible || !platform::FitsArgumentLimits(tool, utf8)) {
        // Nothing is started for a command line the system cannot pass on whole.
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The command line of the converter tool is too long";
        m_pExecute.reset();
        m_end.Refuse(ORV_CONVERTER_ERROR_INTERNAL);
        m_strAudioWavFile.clear();
        return E_FAIL;
    }
    if (!prePass) {
        m_stage.store(TProcessStage::kConverter);
        m_pExecute->Start(arguments);
        return S_OK;
    }
    // The tool starts when the pre-pass has ended; a pre-pass that cannot start says so at the
    // first poll.
    m_arguments = arguments;
    // Set before the pre-pass starts: a quick one may end and store kConverter before Start
    // returns, and a later store here would overwrite that and leave the polls reporting 0.
    m_stage.store(TProcessStage::kPrePass);
    // Kept in the member before Start is called, since OnPrePassEnd reaches the stage through
    // m_prePass.
    m_prePass = std::make_unique<conversion::CPrePassStage>(prePass->tool, m_context.log);
    if (!m_prePass->Start(std::move(prePass->arguments), prePass->wav,
                          [this](TORVConverterErrorCode result) { OnPrePassEnd(result); }))
        m_end.DeferFailure(ORV_CONVERTER_ERROR_INTERNAL);
    return S_OK;
}

// Answers S_OK on every path: a failure shows in pnCode, and the end in a time of kEndTime.
HRESULT CProcessRoad::GetConverterToolProgress(double* pdTimeProcessed,
                                               TORVConverterErrorCode* pnCode) {
    std::unique_lock lock(m_context.conversionMutex, std::defer_lock);
    if (!lock.try_lock_for(kProgressLockWait)) {
        // A stage still starting: the time stays where the last poll left it.
        *pdTimeProcessed = m_dTimeProcessed - m_dProgressBase;
        return S_OK;
    }
    // The end, unless a running stage tells a time.
    *pdTimeProcessed = conversion::kEndTime;
    if (m_stage.load() == TProcessStage::kPrePass) {
        PrePassPoll(pdTimeProcessed, pnCode);
        return S_OK;
    }
    // The runner is gone after Stop, a refused save or a failed pre-pass. The poll then tells the
    // end and leaves pnCode as it was.
    if (!m_pExecute) {
        MURAVEL_LOG(m_context.log, kLevelStep) << L"[GetTimeProcessedEx] 'pEXE' is null. Finished?";
        m_end.GoIdle();
        return S_OK;
    }
    // A killed child that has been reaped has ended, too.
    if (m_pExecute->Running())
        RunningPoll(pdTimeProcessed, pnCode);
    else
        FinalPoll(pdTimeProcessed, pnCode);
    return S_OK;
}

// While no failure is waiting the time is 0. On a failure it stays at the kEndTime the caller put
// in, so the same poll tells both the end and its reason.
void CProcessRoad::PrePassPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    if (!m_end.ReportDeferredFailure(pnCode)) {
        // Running, with nothing of the output converted yet: the tool's times follow from 0.
        *pdTimeProcessed = 0.0;
        return;
    }
    // A failed pre-pass ends the conversion: the tool never starts, nothing is left.
    m_prePass.reset();
    // The stage goes first because its destructor joins the worker, whose end handler may still be
    // using m_pExecute.
    m_pExecute.reset();
    m_end.Drop();
    RemovePrePassWav();
    m_stage.store(TProcessStage::kNone);
    m_end.GoIdle();
}

// Reads what the tool has printed since the last poll and takes from it either a time or an error.
// A chunk with neither repeats the last time.
void CProcessRoad::RunningPoll(double* pdTimeProcessed, TORVConverterErrorCode* pnCode) {
    const std::string_view chunk = m_pExecute->ReadChunk();
    double seconds = static_cast<double>(static_cast<std::int64_t>(m_dTimeProcessed));
    if (const std::optional<std::int64_t> found = FindProgressTime(chunk)) {
        seconds = static_cast<double>(*found);
        // The tool's times need not begin at 0. With an input of 60 seconds, a first time of 3600
        // becomes the base and is reported as 0, and 3605 then as 5. A time of exactly 60 past the
        // base does not move it.
        if (seconds - m_dProgressBase > m_job.input.m_dDuration) m_dProgressBase = seconds;
        // A write failure (a full disk) is printed between progress lines: it must not hide
        // behind the time of the same chunk.
        if (ClassifyErrorText(chunk.data(), chunk.size()) ==
            ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME)
            m_errors.Count(ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME, pnCode);
    } else if (!chunk.empty() && !IsBlankText(chunk)) {
        if (const std::optional<TORVConverterErrorCode> code =
                ClassifyErrorText(chunk.data(), chunk.size())) {
            MURAVEL_LOG(m_context.log, kLevelDetail) << platform::AnsiToWide(chunk);
            // Once Count says that it is enough, the tool is killed; a later poll finds it no
            // longer running and goes to FinalPoll.
            if (m_errors.Count(*code, pnCode)) m_pExecute->Terminate();
        } else {
            // Unrecognised text without a time speaks for the tool, as far as the error count
            // goes. Empty and blank chunks neither count nor forgive.
            m_errors.Forgive();
        }
    }
    m_dTimeProcessed = seconds;
    *pdTimeProcessed = seconds - m_dProgressBase;
}

// Reads the rest of the tool's text, judges the run and cleans up. The time is not touched, so the
// caller's kEndTime stands.
void CProcessRoad::FinalPoll(double*, TORVConverterErrorCode* pnCode) {
    MURAVEL_LOG(m_context.log, kLevelStep)
        << L"[+++TET: " << static_cast<double>(platform::TickCountMs() - m_job.startTimeMs) / 1000.0
        << L"]";
    // Errors printed just before the end are counted here. The handler answers false as soon as
    // Count says that it is enough.
    m_pExecute->Drain([&](std::string_view chunk) {
        if (IsBlankText(chunk)) return true;
        if (const std::optional<TORVConverterErrorCode> code =
                ClassifyErrorText(chunk.data(), chunk.size()))
            return !m_errors.Count(*code, pnCode);
        m_errors.Forgive();
        return true;
    });

    // A run that failed in a way no text told is still a failure: a tool that could not be
    // started, ended with a non-zero status, or wrote no output that holds media.
    if (*pnCode == ORV_CONVERTER_ERROR_SUCCESS &&
        m_context.lastError.Get() == ORV_CONVERTER_ERROR_SUCCESS) {
        // Reached only if neither this poll nor an earlier one recorded an error, so a reason the
        // tool's text gave is not replaced by a more general one.
        const TORVConverterErrorCode failure =
            m_end.Judge([this] { return JudgeAndPlaceOutput(true); });
        if (failure != ORV_CONVERTER_ERROR_SUCCESS) m_end.Report(failure, pnCode);
    } else {
        m_end.MarkJudged();
    }
    // Whatever failed leaves nothing at the output's name.
    m_end.Drop();

    // Not before the tool has ended, since it reads its audio from the WAV file.
    RemovePrePassWav();
    m_stage.store(TProcessStage::kNone);
    m_end.GoIdle();
    MURAVEL_LOG(m_context.log, kLevelStep) << L"[GetTimeProcessedEx] Convert Success";
}

// Checks the exit, the media and, for a whole run, the length, and returns the first failure. All
// checks read the staged file; only when they pass does Commit fill the output's name.
TORVConverterErrorCode CProcessRoad::JudgeAndPlaceOutput(bool whole) {
    TORVConverterErrorCode failure = m_pExecute->JudgeEnd(&m_end.StagedPath());
    if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The converter tool failed; exit status " << m_pExecute->ExitCode();
        // The general failure may be the input's fault, so it is passed through two closer looks,
        // each starting from the code the one before returned.
        failure = conversion::JudgeInputOfFailedRun(failure, m_job, m_context.log);
        return conversion::JudgeChangedInput(failure, platform::Utf8Path(m_job.inputFileName),
                                             conversion::PromisedLengths(m_job, false),
                                             m_context.log);
    }
    failure =
        conversion::JudgeOutputMedia(m_end.StagedPath(), m_job.WantsVideo(), m_job.WantsAudio());
    if (failure != ORV_CONVERTER_ERROR_SUCCESS) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The converter tool wrote no media: the output holds no packet of a stream asked "
               L"for";
        return conversion::JudgeInputOfFailedRun(failure, m_job, m_context.log);
    }
    // A conversion ended by Stop is short by nature: 20 seconds out of 60 would fail this check
    // though the file plays.
    if (whole) {
        failure = conversion::JudgeOutputLength(
            m_end.StagedPath(), conversion::PromisedLengths(m_job, true), m_context.log);
        if (failure != ORV_CONVERTER_ERROR_SUCCESS)
            return conversion::JudgeInputOfFailedRun(failure, m_job, m_context.log);
    }
    std::error_code error;
    if (!m_end.Commit(&error)) {
        MURAVEL_LOG(m_context.log, kLevelFailure)
            << L"The output could not be put in place: " << error.message();
        return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    return ORV_CONVERTER_ERROR_SUCCESS;
}

// Ends whichever stage is running and keeps what a tool that quit in time has finished. A failed
// judgement is not reported to the caller.
void CProcessRoad::Stop() {
    // Stopped during the pre-pass, the road never starts the tool and leaves no WAV file.
    if (m_prePass) m_prePass->Stop();
    // Safe from being overwritten only here: the pre-pass worker, which could store kConverter,
    // has been joined.
    m_stage.store(TProcessStage::kNone);
    if (m_pExecute) {
        // Asked to quit, the tool finishes what it has written into a file that plays; that
        // part of the conversion is put in place like a whole one. Killed, it leaves nothing.
        if (m_pExecute->Cancel(kQuitGrace)) {
            // The remaining text is read but not classified; the run is judged by its end and its
            // file alone.
            m_pExecute->Drain([](std::string_view) { return true; });
            if (m_end.Judge([this] { return JudgeAndPlaceOutput(false); }) ==
                ORV_CONVERTER_ERROR_SUCCESS)
                MURAVEL_LOG(m_context.log, kLevelStep)
                    << L"The part converted before Close is in place";
        }
        m_pExecute.reset();
    }
    // After the runner is gone, so that the tool no longer writes to the files m_end looks after.
    m_end.Stop();
    m_strAudioWavFile.clear();
}
