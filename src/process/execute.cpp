#include "process/execute.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <optional>

#include "logging/logger_impl.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kTag[] = L"Execute";
constexpr std::chrono::milliseconds kTerminateWait{2000};
// How often a synchronous run looks at its pipe, which nobody else reads meanwhile.
constexpr std::chrono::milliseconds kDrainInterval{50};
// The most the pump takes from the pipe at once, and the longest it waits before it looks
// whether CloseStreams wants the pipe.
constexpr std::size_t kPumpChunk = std::size_t{16} * 1024;
constexpr std::chrono::milliseconds kPumpSlice{50};

bool IsPlain(wchar_t c) {
    if (c > 0x7F) return true;
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
        return true;
    return std::wstring_view(L"_-+=:,./@%").find(c) != std::wstring_view::npos;
}

void AppendQuoted(std::wstring& text, const std::wstring& argument, bool always) {
    if (!always && !argument.empty() && std::all_of(argument.begin(), argument.end(), IsPlain)) {
        text += argument;
        return;
    }
    text += L'"';
    for (wchar_t c : argument) {
        if (c == L'"' || c == L'\\' || c == L'$' || c == L'`') text += L'\\';
        text += c;
    }
    text += L'"';
}

std::optional<std::vector<std::string>> ToUtf8(std::vector<std::wstring>::const_iterator first,
                                               std::vector<std::wstring>::const_iterator last) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(last - first));
    for (; first != last; ++first) {
        std::optional<std::string> argument = platform::WideToUtf8(*first);
        if (!argument) return std::nullopt;
        arguments.push_back(std::move(*argument));
    }
    return arguments;
}

// Drops the oldest waiting text beyond half the pipe, so that the child never stalls on it.
void DropOldOutput(platform::ChildProcess& process) {
    const std::size_t keep = process.OutputPipeCapacity() / 2;
    std::size_t waiting = process.OutputAvailable();
    char scratch[16 * 1024];
    while (waiting > keep) {
        const platform::OutputChunk chunk =
            process.ReadOutput(scratch, std::min(sizeof scratch, waiting - keep));
        if (chunk.bytes == 0) break;
        waiting -= std::min(waiting, chunk.bytes);
    }
}

}  // namespace

CExecute::CExecute(fs::path executablePath, bool redirectOutput, bool waitForExit)
    : m_pLogger(std::make_unique<logger::CLoggerImpl>()),
      executablePath(std::move(executablePath)),
      redirectOutput(redirectOutput),
      waitForExit(waitForExit),
      m_log(m_pLogger.get(), kTag) {
    MURAVEL_LOG(m_log, kLevelStep) << L"Created";
}

CExecute::~CExecute() {
    Terminate();
    CloseStreams();
    // The child is gone or going (killed above), so the waiter ends.
    if (waiterThread.joinable()) waiterThread.join();
    MURAVEL_LOG(m_log, kLevelStep) << L"[CExecute] ~CExecute";
}

bool CExecute::Run(const std::vector<std::wstring>& arguments) {
    std::vector<std::wstring> commandLine;
    commandLine.reserve(arguments.size() + 1);
    commandLine.push_back(platform::PathWide(executablePath));
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    return Launch(executablePath, arguments, CommandLineText(commandLine));
}

bool CExecute::Execute(const std::vector<std::wstring>& commandLine) {
    std::optional<std::string> program;
    if (!commandLine.empty()) program = platform::WideToUtf8(commandLine.front());
    if (!program || program->empty()) {
        MURAVEL_LOG(m_log, kLevelStep) << CommandLineText(commandLine);
        m_inputFrom.reset();
        m_outputTo.reset();
        LogStartFailure(std::make_error_code(program ? std::errc::invalid_argument
                                                     : std::errc::illegal_byte_sequence));
        return false;
    }
    return Launch(platform::Utf8Path(*program), {commandLine.begin() + 1, commandLine.end()},
                  CommandLineText(commandLine));
}

bool CExecute::Launch(const fs::path& program, const std::vector<std::wstring>& arguments,
                      const std::wstring& commandLineText) {
    MURAVEL_LOG(m_log, kLevelStep) << commandLineText;
    // A start that fails before the child's gives up the chain's ends all the same, so that the
    // other child of the chain sees its end.
    const auto failBeforeStart = [this](std::errc reason) {
        m_inputFrom.reset();
        m_outputTo.reset();
        LogStartFailure(std::make_error_code(reason));
        return false;
    };
    {
        std::lock_guard lock(m_lock);
        if (m_bStarted) return failBeforeStart(std::errc::operation_in_progress);
        m_bStarted = true;
    }
    std::optional<std::vector<std::string>> utf8 = ToUtf8(arguments.begin(), arguments.end());
    if (!utf8) return failBeforeStart(std::errc::illegal_byte_sequence);

    std::error_code error;
    if (waitForExit) {
        if (!StartChild(program, *utf8, error)) {
            LogStartFailure(error);
            return false;
        }
        WaitForExit();
        return true;
    }

    // The waiter thread itself starts the child: the child's death signal is armed against the
    // thread that started it, and this one lives exactly as long as the child.
    std::promise<std::error_code> started;
    std::future<std::error_code> startResult = started.get_future();
    try {
        waiterThread = std::thread(
            [this, program, arguments = std::move(*utf8), started = std::move(started)]() mutable {
                std::error_code startError;
                const bool running = StartChild(program, arguments, startError);
                started.set_value(startError);
                if (!running) return;
                if (redirectOutput) PumpOutput(*Process());
                WaitForExit();
            });
    } catch (const std::system_error& failure) {
        m_inputFrom.reset();
        m_outputTo.reset();
        LogStartFailure(failure.code());
        return false;
    }
    error = startResult.get();
    if (error) {
        waiterThread.join();
        LogStartFailure(error);
        return false;
    }
    return true;
}

bool CExecute::StartChild(const fs::path& program, const std::vector<std::string>& arguments,
                          std::error_code& error) {
    platform::ChildProcessOptions options;
    options.redirectOutput = redirectOutput;
    options.environment = m_environment;
    options.inputFrom = m_inputFrom.get();
    options.outputTo = m_outputTo.get();
    std::unique_ptr<platform::ChildProcess> child =
        platform::ChildProcess::Start(program, arguments, options, &error);
    // The start has taken the pipe's end; the pipe itself is the other child's business.
    m_inputFrom.reset();
    m_outputTo.reset();
    if (!child) return false;
    {
        std::lock_guard lock(m_lock);
        processInfo = std::move(child);
        m_bPumping = redirectOutput && !waitForExit;
        // The first poll is still to come: the text before it (the banner) is held for it like
        // for a reader that has just read.
        m_lastRead = std::chrono::steady_clock::now();
    }
    exitCode.store(0);
    runState.exchange(1);
    return true;
}

void CExecute::LogStartFailure(const std::error_code& error) {
    // The line keeps its historical shape: the format text itself, then the numbers.
    MURAVEL_LOG(m_log, kLevelStep) << L"CreateProcess Failed. Res: %i. Error: 0x%x\r\n"
                                   << 0 << error.value();
}

void CExecute::WaitForExit() {
    platform::ChildProcess* process = Process();
    if (!process) return;
    platform::WaitStatus status;
    if (waitForExit && redirectOutput) {
        while ((status = process->Wait(kDrainInterval)) == platform::WaitStatus::TimedOut)
            DropOldOutput(*process);
    } else {
        status = process->Wait();
    }
    if (status == platform::WaitStatus::Exited) {
        exitCode.store(process->ExitCode().value_or(0));
        runState.exchange(0);
    } else {
        runState.exchange(-1);
    }
    ReportWaiterDone();
}

void CExecute::PumpOutput(platform::ChildProcess& process) {
    char scratch[kPumpChunk];
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            if (m_bStreamsClosed) {
                process.CloseStreams();
                break;
            }
        }
        const platform::OutputState state = process.AwaitOutput(kPumpSlice);
        if (state.waiting) {
            const platform::OutputChunk chunk = process.ReadOutput(scratch, sizeof scratch);
            if (chunk.bytes > 0) KeepOutput({scratch, chunk.bytes});
        }
        // Text still in the pipe after the child's end stays there for ReadOutput, after the
        // text kept: its order holds, and the pipe cannot stall a child that has ended.
        if (state.ended ||
            process.Wait(std::chrono::milliseconds(0)) != platform::WaitStatus::TimedOut)
            break;
    }
    std::uint64_t dropped;
    {
        std::lock_guard lock(m_lock);
        m_bPumping = false;
        dropped = m_recentOutput.Dropped();
    }
    if (dropped > 0) {
        MURAVEL_LOG(m_log, kLevelDetail)
            << L"Console text dropped unread: " << dropped << L" bytes";
    }
}

void CExecute::KeepOutput(std::string_view chunk) {
    std::unique_lock lock(m_lock);
    // A reader that is reading gets the chance to take the text before it is pushed out.
    while (m_recentOutput.WouldDrop(chunk.size()) && !m_bStreamsClosed &&
           m_lastRead != std::chrono::steady_clock::time_point{}) {
        const std::chrono::steady_clock::time_point deadline = m_lastRead + kReaderPatience;
        if (std::chrono::steady_clock::now() >= deadline) break;
        m_outputTaken.wait_until(lock, deadline);
    }
    if (!m_bStreamsClosed) m_recentOutput.Append(chunk);
}

void CExecute::ReportWaiterDone() {
    {
        std::lock_guard lock(m_lock);
        m_bWaiterDone = true;
    }
    m_waiterEnded.notify_all();
}

void CExecute::Terminate() { Kill(); }

bool CExecute::Kill() {
    platform::ChildProcess* process = Process();
    if (!process) return false;
    // Kill refuses once the waiter has reaped the child: its id may be another process's now.
    // The waiter is then about to record the end; waiting for it keeps runState settled.
    const bool killed = process->Kill();
    bool finished;
    {
        std::unique_lock lock(m_lock);
        // Nobody waits for the text of a killed child: the pump holds nothing back for it.
        m_lastRead = {};
        m_outputTaken.notify_all();
        finished = m_waiterEnded.wait_for(lock, kTerminateWait, [this] { return m_bWaiterDone; });
    }
    if (killed) runState.exchange(finished ? -1 : 0);
    return killed;
}

bool CExecute::Stop(std::chrono::milliseconds grace) {
    {
        std::unique_lock lock(m_lock);
        if (!processInfo) return false;
        if (m_bWaiterDone) return true;
        if (grace > std::chrono::milliseconds::zero() && processInfo->WriteInput("q")) {
            // The host is here, not reading: the pump holds nothing back meanwhile.
            m_lastRead = {};
            m_outputTaken.notify_all();
            if (m_waiterEnded.wait_for(lock, grace, [this] { return m_bWaiterDone; })) return true;
        }
    }
    return !Kill();
}

std::size_t CExecute::ReadOutput(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    std::size_t count;
    {
        std::lock_guard lock(m_lock);
        if (!processInfo || m_bStreamsClosed) return 0;
        m_lastRead = std::chrono::steady_clock::now();
        count = m_recentOutput.Read(buffer, size);
        // What the pump left in the pipe comes after all it kept.
        if (count == 0 && !m_bPumping) count = processInfo->ReadOutput(buffer, size).bytes;
    }
    if (count == 0) return 0;
    m_outputTaken.notify_all();
    // Callers' buffers hold size + 1 bytes, so a full read keeps its last byte.
    buffer[count] = '\0';
    return count;
}

void CExecute::CloseStreams() {
    {
        std::lock_guard lock(m_lock);
        if (!processInfo) return;
        m_bStreamsClosed = true;
        m_recentOutput.Clear();
        // While the pump holds the pipe, it closes it at its next look.
        if (!m_bPumping) processInfo->CloseStreams();
    }
    m_outputTaken.notify_all();
}

std::uint64_t CExecute::DroppedOutputBytes() const {
    std::lock_guard lock(m_lock);
    return m_recentOutput.Dropped();
}

platform::ChildProcess* CExecute::Process() const {
    std::lock_guard lock(m_lock);
    return processInfo.get();
}

std::wstring CExecute::CommandLineText(const std::vector<std::wstring>& commandLine) {
    std::wstring text;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        if (i > 0) text += L' ';
        AppendQuoted(text, commandLine[i], i == 0);
    }
    return text;
}
