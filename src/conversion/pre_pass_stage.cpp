#include "conversion/pre_pass_stage.h"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "conversion/error_text.h"
#include "conversion/output_judgement.h"
#include "platform/text.h"
#include "process/execute.h"

namespace conversion {

namespace {

// How often Stop looks again for a tool that the worker was about to start when it killed.
constexpr std::chrono::milliseconds kStopRetry{10};
// The most of the ended tool's text that is judged: the end of it, where its errors are.
constexpr std::size_t kMostJudgedText = std::size_t{64} * 1024;

}  // namespace

CPrePassStage::CPrePassStage(std::filesystem::path tool, logs::CTaggedLog log)
    : m_tool(std::move(tool)), m_log(log) {}

CPrePassStage::~CPrePassStage() { Stop(); }

bool CPrePassStage::Start(std::vector<std::wstring> arguments, std::filesystem::path wav,
                          TEndHandler onEnd) {
    m_wav = std::move(wav);
    m_onEnd = std::move(onEnd);
    // Synchronous: the runner keeps the tool's unread output from filling the pipe.
    m_pRun = std::make_unique<CExecute>(m_tool, true, true);
    try {
        m_worker = std::thread([this, arguments = std::move(arguments)] { Work(arguments); });
    } catch (const std::system_error& failure) {
        MURAVEL_LOG(m_log, kLevelFailure)
            << L"The audio pre-pass cannot start: " << platform::AnsiToWide(failure.what());
        m_pRun.reset();
        return false;
    }
    return true;
}

void CPrePassStage::Work(const std::vector<std::wstring>& arguments) {
    const bool started = !m_bStopping.load() && m_pRun->Run(arguments);
    {
        std::lock_guard lock(m_lock);
        m_bToolEnded = true;
    }
    m_ended.notify_all();
    if (m_bStopping.load()) return;
    m_onEnd(Judge(started));
}

TORVConverterErrorCode CPrePassStage::Judge(bool started) {
    if (!started) {
        MURAVEL_LOG(m_log, kLevelFailure) << L"The audio pre-pass could not be started";
        return ORV_CONVERTER_ERROR_INTERNAL;
    }
    const std::uint32_t exitCode = m_pRun->exitCode.load();
    if (m_pRun->runState.load() == 0 && exitCode == 0) {
        const TORVConverterErrorCode failure = JudgeOutputMedia(m_wav, false, true);
        if (failure != ORV_CONVERTER_ERROR_SUCCESS)
            MURAVEL_LOG(m_log, kLevelFailure) << L"The audio pre-pass wrote no samples";
        return failure;
    }
    // What the tool printed last says why; the runner kept the end of it.
    std::string text;
    char buffer[1025] = {};
    while (text.size() < kMostJudgedText) {
        const std::size_t count = m_pRun->ReadOutput(buffer, sizeof buffer - 1);
        if (count == 0) break;
        text.append(buffer, count);
    }
    MURAVEL_LOG(m_log, kLevelFailure) << L"The audio pre-pass failed; exit status " << exitCode;
    if (!text.empty()) MURAVEL_LOG(m_log, kLevelDetail) << platform::AnsiToWide(text);
    const std::optional<TORVConverterErrorCode> code = ClassifyErrorText(text.data(), text.size());
    // The WAV file is the road's own: a tool that cannot write it is no fault of the output's.
    if (!code || *code == ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME)
        return code ? ORV_CONVERTER_ERROR_INTERNAL : ORV_CONVERTER_ERROR_UNKNOWN;
    return *code;
}

void CPrePassStage::Stop() {
    m_bStopping.store(true);
    if (!m_worker.joinable()) return;
    // The worker may be just starting the tool: kill until it has seen the end.
    std::unique_lock lock(m_lock);
    while (!m_bToolEnded) {
        lock.unlock();
        m_pRun->Terminate();
        lock.lock();
        m_ended.wait_for(lock, kStopRetry, [this] { return m_bToolEnded; });
    }
    lock.unlock();
    m_worker.join();
}

}  // namespace conversion
