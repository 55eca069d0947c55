/*
 * Drives one run of a console tool through CExecute: the caller sets the environment and pipes,
 * calls Start, polls ReadChunk while the tool runs, then calls Drain for the text still waiting
 * and JudgeEnd for a failure that no text told. ReadChunk and Drain fill the same buffer, so a
 * view they give out holds only until the next read. CErrorTextCounter stands apart from the
 * runner and decides which recognised errors are passed on and which end the conversion.
 */
#include "conversion/tool_run.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "process/console_text.h"
#include "process/execute.h"

namespace conversion {

namespace {

constexpr std::int32_t kDecodeErrorLimit = 8;

bool ContainsAny(std::string_view text, const std::vector<std::string_view>& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) {
        return text.find(part) != std::string_view::npos;
    });
}

}  // namespace

TConsoleMarkers ConverterToolMarkers() {
    return {{kBannerEndHead, kBannerEndTail}, kClosingStatisticsText};
}

// True only when the final code is the decoding failure: eight in a row return false, the ninth is
// reported and returns true. Another error resets that run, and *pnCode is written only for a new
// report.
bool CErrorTextCounter::Count(TORVConverterErrorCode code, TORVConverterErrorCode* pnCode) {
    if (code == ORV_CONVERTER_ERROR_DECODE_FAILED) {
        if (++m_nDecodeErrorCount <= kDecodeErrorLimit) return false;
    } else {
        m_nDecodeErrorCount = 0;
        // The tool repeats a failure (while it runs and in its closing words): one report.
        if (code == m_reported) return false;
    }
    if (m_judge && code != ORV_CONVERTER_ERROR_DECODE_FAILED &&
        m_reported != ORV_CONVERTER_ERROR_DECODE_FAILED)
        code = m_judge(code);
    // Compared again because the judge may have turned the code into one already reported. A tenth
    // decoding error in a row also lands here and still returns true.
    if (code == m_reported) return code == ORV_CONVERTER_ERROR_DECODE_FAILED;
    m_reported = code;
    *pnCode = code;
    if (m_pLastError) m_pLastError->Set(code);
    return code == ORV_CONVERTER_ERROR_DECODE_FAILED;
}

CToolRun::CToolRun(const std::filesystem::path& tool, TConsoleMarkers markers, logs::CTaggedLog log)
    : m_pExecute(std::make_unique<CExecute>(tool, true, false)),
      m_markers(std::move(markers)),
      m_log(log) {}

CToolRun::~CToolRun() = default;

bool CToolRun::Start(const std::vector<std::wstring>& arguments) {
    m_pExecute->echoOutput = true;
    m_bToolStartFailed = !m_pExecute->Run(arguments);
    return !m_bToolStartFailed;
}

void CToolRun::SetEnvironment(std::vector<std::string> entries) {
    m_pExecute->SetEnvironment(std::move(entries));
}

void CToolRun::ReadInputFrom(std::shared_ptr<platform::ChildPipe> pipe) {
    m_pExecute->ReadInputFrom(std::move(pipe));
}

void CToolRun::WriteOutputTo(std::shared_ptr<platform::ChildPipe> pipe) {
    m_pExecute->WriteOutputTo(std::move(pipe));
}

TRunnerState CToolRun::State() const {
    return static_cast<TRunnerState>(m_pExecute->runState.load());
}

std::uint32_t CToolRun::ExitCode() const { return m_pExecute->exitCode.load(); }

std::string_view CToolRun::ReadChunk() {
    // The buffer is one byte longer than kChunkSize, so the text stays null-terminated even after
    // a full read.
    std::memset(m_buffer, 0, sizeof m_buffer);
    const std::string_view chunk(m_buffer, m_pExecute->ReadOutput(m_buffer, kChunkSize));
    bool& echo = m_pExecute->echoOutput;
    if (echo) {
        MURAVEL_LOG(m_log, kLevelDetail) << platform::AnsiToWide(chunk);
        // The chunk that holds the banner's end is still logged whole; the echo goes off after it.
        if (ContainsAny(chunk, m_markers.bannerEnd)) echo = false;
    }
    if (!echo && chunk.find(m_markers.closingText) != std::string_view::npos) {
        MURAVEL_LOG(m_log, kLevelDetail) << platform::AnsiToWide(chunk);
        echo = true;
    }
    return chunk;
}

void CToolRun::Drain(const std::function<bool(std::string_view)>& onChunk) {
    m_pExecute->echoOutput = true;
    for (;;) {
        std::memset(m_buffer, 0, sizeof m_buffer);
        const std::size_t n = m_pExecute->ReadOutput(m_buffer, kChunkSize);
        if (n == 0) break;
        const std::string_view chunk(m_buffer, n);
        MURAVEL_LOG(m_log, kLevelDetail) << platform::AnsiToWide(chunk);
        if (!onChunk(chunk)) break;
    }
    m_pExecute->CloseStreams();
}

void CToolRun::Terminate() { m_pExecute->Terminate(); }

bool CToolRun::Cancel(std::chrono::milliseconds grace) {
    if (!Running()) return false;
    MURAVEL_LOG(m_log, kLevelStep) << L"Cancel";
    return m_pExecute->Stop(grace);
}

TORVConverterErrorCode CToolRun::JudgeEnd(const std::filesystem::path* output) {
    if (m_bRunJudged) return ORV_CONVERTER_ERROR_SUCCESS;
    // Set before the tests, so a second call answers success even when the first one found a
    // failure.
    m_bRunJudged = true;
    // Comes before the exit code, which says nothing about a tool that never ran.
    if (m_bToolStartFailed) return ORV_CONVERTER_ERROR_INTERNAL;
    if (ExitCode() != 0) return ORV_CONVERTER_ERROR_UNKNOWN;
    if (output && !HoldsOutput(*output)) return ORV_CONVERTER_ERROR_UNKNOWN;
    return ORV_CONVERTER_ERROR_SUCCESS;
}

bool HoldsOutput(const std::filesystem::path& output) {
    const std::optional<std::uint64_t> size = platform::FileSize(output);
    return size && *size > 0;
}

}  // namespace conversion
