// Children on Windows: CreateProcessW with a command line quoted from the argument vector, no
// window, pipes whose child ends alone are inheritable and are handed to this child only (the
// handle list of STARTUPINFOEX), reads that never wait (PeekNamedPipe before ReadFile), and a
// job object per child that kills everything it started when the job ends or the host goes.
#include "platform/process.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <thread>
#include <utility>

#include "platform/text.h"
#include "platform/win32/child_creation.h"
#include "platform/win32/child_memory.h"
#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_command_line.h"

namespace platform {
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// The exit code a child killed through Kill ends with: 128 + SIGKILL, as on POSIX systems.
constexpr UINT kKilledExitCode = 128 + 9;
// The longest command line CreateProcessW takes, terminator included.
constexpr std::size_t kMostCommandLine = 32767;

std::error_code Errno(int code) { return {code, std::generic_category()}; }

// Neither end inheritable: the child's end becomes so only for the start that hands it over.
bool MakePipe(UniqueHandle& readEnd, UniqueHandle& writeEnd, DWORD capacity = 0) {
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, nullptr, capacity)) return false;
    readEnd.Reset(read);
    writeEnd.Reset(write);
    return true;
}

// What the system made of the capacity asked for: the pipe's buffer as it reports it.
std::size_t PipeCapacity(HANDLE readEnd, std::size_t asked) {
    DWORD outBuffer = 0, inBuffer = 0;
    if (::GetNamedPipeInfo(readEnd, nullptr, &outBuffer, &inBuffer, nullptr) && inBuffer > 0)
        return inBuffer;
    return asked;
}

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::optional<std::u16string> CommandLine(const fs::path& program,
                                          const std::vector<std::string>& arguments) {
    std::vector<std::u16string> wide;
    wide.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        std::optional<std::u16string> converted = Utf8ToUtf16(argument);
        if (!converted) return std::nullopt;
        wide.push_back(std::move(*converted));
    }
    const std::wstring& name = program.native();
    return WindowsCommandLine(std::u16string(name.begin(), name.end()), wide);
}

// Names of variables compare without regard to case on Windows.
bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

std::wstring_view NameOf(std::wstring_view entry) {
    // The entries for the drives' working directories ("=C:=C:\\dir") start with '='.
    return entry.substr(0, entry.find(L'=', 1));
}

// The host's environment with the caller's entries in place of the host's own, as the
// UTF-16 block CreateProcessW takes, sorted by name as the system keeps it.
std::optional<std::wstring> EnvironmentBlock(const std::vector<std::string>& own) {
    std::vector<std::wstring> entries;
    for (const std::string& entry : own) {
        std::optional<std::u16string> wide = Utf8ToUtf16(entry);
        if (!wide || entry.find('=') == std::string::npos || entry.front() == '=')
            return std::nullopt;
        entries.push_back(Wide(*wide));
    }
    const std::size_t ownCount = entries.size();
    wchar_t* host = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = host; entry && *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring_view name = NameOf(entry);
        const bool overridden =
            std::any_of(entries.begin(), entries.begin() + ownCount,
                        [&](const std::wstring& mine) { return SameName(NameOf(mine), name); });
        if (!overridden) entries.emplace_back(entry);
    }
    if (host) ::FreeEnvironmentStringsW(host);
    std::stable_sort(
        entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
            const std::wstring_view x = NameOf(a), y = NameOf(b);
            return std::lexicographical_compare(
                x.begin(), x.end(), y.begin(), y.end(),
                [](wchar_t p, wchar_t q) { return std::towupper(p) < std::towupper(q); });
        });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

UniqueHandle MakeJob() {
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.Valid()) return job;
    // Closing the last handle (this object going, or the host ending in any way) kills all
    // that is in the job; a crash ends the process at once instead of waiting on an error box.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits))
        job.Reset();
    return job;
}

// The child's peak working set so far; 0 when the system does not say.
std::uint64_t PeakWorkingSet(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return ::K32GetProcessMemoryInfo(process, &counters, sizeof counters)
               ? counters.PeakWorkingSetSize
               : 0;
}

// The peak memory of the child and of everything in its job, once it has ended; `seen` is the
// child's peak as last looked at while it ran (Wine tells nothing of an ended process).
void RecordPeakMemory(HANDLE process, HANDLE job, std::uint64_t seen) {
    std::uint64_t peak = std::max(seen, PeakWorkingSet(process));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (job && ::QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                           sizeof limits, nullptr))
        peak = std::max<std::uint64_t>(peak, limits.PeakProcessMemoryUsed);
    if (peak > 0) RecordChildPeakMemory(peak / 1024);
}

// What CreateProcessW would answer unclearly, said clearly: a program that is a directory (the
// system's answer differs between versions), a working directory that is missing or no
// directory ("the directory name is invalid").
std::error_code CheckStartPaths(const fs::path& program, const fs::path& workingDirectory) {
    if (const DWORD attributes = ::GetFileAttributesW(program.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Errno(EACCES);
    if (!workingDirectory.empty()) {
        const DWORD attributes = ::GetFileAttributesW(workingDirectory.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return Errno(ENOENT);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Errno(ENOTDIR);
    }
    return {};
}

// Puts the suspended child in `job` and lets it run; a child that cannot run is ended.
std::error_code JoinAndResume(UniqueHandle& job, const UniqueHandle& process,
                              const UniqueHandle& thread) {
    // A host already in a job that allows no nesting (before Windows 8) runs its children
    // without one: Kill then reaches the child alone.
    if (job.Valid() && !::AssignProcessToJobObject(job.Get(), process.Get())) job.Reset();
    if (::ResumeThread(thread.Get()) != static_cast<DWORD>(-1)) return {};
    const std::error_code code = LastWindowsError();
    ::TerminateProcess(process.Get(), kKilledExitCode);
    ::WaitForSingleObject(process.Get(), INFINITE);
    return code;
}

}  // namespace

struct ChildPipe::Ends {
    UniqueHandle read;
    UniqueHandle write;
};

ChildPipe::ChildPipe(std::unique_ptr<Ends> ends) : m_ends(std::move(ends)) {}

ChildPipe::~ChildPipe() = default;

std::unique_ptr<ChildPipe> ChildPipe::Create(std::error_code* error) {
    auto ends = std::make_unique<Ends>();
    if (!MakePipe(ends->read, ends->write)) {
        if (error) *error = LastWindowsError();
        return nullptr;
    }
    return std::unique_ptr<ChildPipe>(new ChildPipe(std::move(ends)));
}

struct ChildProcess::Handles {
    UniqueHandle process;
    UniqueHandle job;  // none where the system refused one
    UniqueHandle outputRead;
    UniqueHandle inputWrite;
    // The child's peak working set as the output calls last saw it.
    std::atomic<std::uint64_t> peakSeen{0};

    void LookAtMemory() {
        peakSeen.store(std::max(peakSeen.load(), PeakWorkingSet(process.Get())));
    }
};

std::unique_ptr<ChildProcess> ChildProcess::Start(const fs::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const ChildProcessOptions& options,
                                                  std::error_code* error) {
    auto fail = [error](std::error_code code) -> std::unique_ptr<ChildProcess> {
        if (error) *error = code;
        return nullptr;
    };
    // The ends of a chain are this start's from here on, whatever becomes of it.
    UniqueHandle chainInput, chainOutput;
    if (options.inputFrom) chainInput = std::move(options.inputFrom->m_ends->read);
    if (options.outputTo) chainOutput = std::move(options.outputTo->m_ends->write);
    if ((options.inputFrom && !chainInput.Valid()) || (options.outputTo && !chainOutput.Valid()))
        return fail(Errno(EBADF));  // that end went to another child before
    auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    if (program.empty() || program.native().find(L'\0') != std::wstring::npos ||
        std::any_of(arguments.begin(), arguments.end(), holdsNul))
        return fail(Errno(EINVAL));
    const std::optional<std::u16string> commandLine = CommandLine(program, arguments);
    if (!commandLine) return fail(Errno(EILSEQ));
    if (commandLine->size() + 1 > kMostCommandLine) return fail(Errno(E2BIG));
    std::optional<std::wstring> environment;
    if (!options.environment.empty()) {
        environment = EnvironmentBlock(options.environment);
        if (!environment) return fail(Errno(EINVAL));
    }
    if (const std::error_code code = CheckStartPaths(program, options.workingDirectory))
        return fail(code);

    UniqueHandle childInput, childOutput, parentOutput, parentInput, nullDevice;
    std::size_t capacity = 0;
    if (options.redirectOutput) {
        const DWORD asked =
            static_cast<DWORD>(std::min<std::size_t>(options.outputPipeCapacity, 1u << 30));
        if ((!chainInput.Valid() && !MakePipe(childInput, parentInput)) ||
            !MakePipe(parentOutput, childOutput, asked))
            return fail(LastWindowsError());
        capacity = PipeCapacity(parentOutput.Get(), asked);
        // The parent's writes must never wait for room.
        if (parentInput.Valid()) {
            DWORD mode = PIPE_NOWAIT;
            ::SetNamedPipeHandleState(parentInput.Get(), &mode, nullptr, nullptr);
        }
    } else {
        nullDevice.Reset(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
        if (!nullDevice.Valid()) return fail(LastWindowsError());
    }
    const HANDLE childError = options.redirectOutput ? childOutput.Get() : nullDevice.Get();
    const HANDLE childInputHandle =
        chainInput.Valid() ? chainInput.Get()
                           : (options.redirectOutput ? childInput.Get() : nullDevice.Get());
    const HANDLE childOutputHandle = chainOutput.Valid() ? chainOutput.Get() : childError;

    UniqueHandle job = MakeJob();
    PROCESS_INFORMATION info{};
    if (const std::error_code code =
            CreateSuspendedChild(program, Wide(*commandLine), environment, options.workingDirectory,
                                 {childInputHandle, childOutputHandle, childError}, info))
        return fail(code);
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    if (const std::error_code code = JoinAndResume(job, process, thread)) return fail(code);
    // Without the parent's copies of the child's ends the output pipe reports its end once the
    // child and everything it started are gone.
    childInput.Reset();
    childOutput.Reset();
    chainInput.Reset();
    chainOutput.Reset();
    nullDevice.Reset();
    auto handles = std::make_unique<Handles>();
    handles->process = std::move(process);
    handles->job = std::move(job);
    handles->outputRead = std::move(parentOutput);
    handles->inputWrite = std::move(parentInput);
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(static_cast<int>(info.dwProcessId), std::move(handles), capacity));
}

ChildProcess::ChildProcess(int pid, std::unique_ptr<Handles> handles, std::size_t capacity)
    : m_pid(pid), m_handles(std::move(handles)), m_outputCapacity(capacity) {}

ChildProcess::~ChildProcess() {
    if (!ExitCode() && Kill()) Wait();
    WaitStatus ignored;
    TryReap(ignored);
    CloseStreams();
    // The job's handle goes last: whatever the child left running ends with it.
}

OutputChunk ChildProcess::ReadOutput(void* buffer, std::size_t size) {
    OutputChunk chunk;
    const HANDLE pipe = m_handles->outputRead.Get();
    if (!m_handles->outputRead.Valid()) {
        chunk.ended = true;
        return chunk;
    }
    DWORD waiting = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
        // Nothing is left to read once every writer has closed its end.
        chunk.ended = ::GetLastError() == ERROR_BROKEN_PIPE;
        return chunk;
    }
    if (waiting == 0 || !buffer || size == 0) return chunk;
    // Reads come often while a child runs: the moment to note its memory.
    m_handles->LookAtMemory();
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, waiting));
    if (::ReadFile(pipe, buffer, wanted, &got, nullptr)) chunk.bytes = got;
    return chunk;
}

std::size_t ChildProcess::OutputAvailable() const {
    DWORD waiting = 0;
    if (!m_handles->outputRead.Valid() ||
        !::PeekNamedPipe(m_handles->outputRead.Get(), nullptr, 0, nullptr, &waiting, nullptr))
        return 0;
    return waiting;
}

OutputState ChildProcess::AwaitOutput(milliseconds timeout) {
    OutputState state;
    if (!m_handles->outputRead.Valid()) {
        state.ended = true;
        return state;
    }
    // An anonymous pipe cannot be waited on: it is looked at in short slices, each of which is a
    // wait for the child's end.
    constexpr milliseconds kSlice(2);
    const steady_clock::time_point deadline =
        steady_clock::now() + std::max(timeout, milliseconds(0));
    for (;;) {
        DWORD waiting = 0;
        if (!::PeekNamedPipe(m_handles->outputRead.Get(), nullptr, 0, nullptr, &waiting, nullptr)) {
            state.ended = ::GetLastError() == ERROR_BROKEN_PIPE;
            return state;
        }
        if (waiting > 0) {
            state.waiting = true;
            return state;
        }
        const steady_clock::duration left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return state;
        const auto slice = std::min(ceil<milliseconds>(left), kSlice);
        if (::WaitForSingleObject(m_handles->process.Get(), static_cast<DWORD>(slice.count())) ==
            WAIT_OBJECT_0)
            return state;
    }
}

bool ChildProcess::WriteInput(std::string_view text) {
    if (!m_handles->inputWrite.Valid()) return false;
    // The pipe is in no-wait mode: a full pipe takes what fits, and a pipe whose reader has gone
    // fails the write (no signal here).
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        if (!::WriteFile(m_handles->inputWrite.Get(), text.data() + done, chunk, &written,
                         nullptr) ||
            written == 0)
            break;
        done += written;
    }
    return done == text.size();
}

void ChildProcess::CloseStreams() noexcept {
    m_handles->outputRead.Reset();
    m_handles->inputWrite.Reset();
}

bool ChildProcess::TryReap(WaitStatus& status) {
    std::lock_guard lock(m_lock);
    if (!m_bReaped) {
        if (::WaitForSingleObject(m_handles->process.Get(), 0) != WAIT_OBJECT_0) return false;
        DWORD code = 0;
        m_bReaped = true;
        if (::GetExitCodeProcess(m_handles->process.Get(), &code)) {
            m_exitCode = code;
        } else {
            m_bLost = true;
        }
        RecordPeakMemory(m_handles->process.Get(), m_handles->job.Get(),
                         m_handles->peakSeen.load());
    }
    status = m_bLost ? WaitStatus::Failed : WaitStatus::Exited;
    return true;
}

WaitStatus ChildProcess::Wait(std::optional<milliseconds> timeout) {
    const steady_clock::time_point deadline =
        timeout ? steady_clock::now() + *timeout : steady_clock::time_point::max();
    for (;;) {
        WaitStatus status;
        if (TryReap(status)) return status;
        DWORD slice = INFINITE;
        if (timeout) {
            const steady_clock::duration left = deadline - steady_clock::now();
            if (left <= steady_clock::duration::zero()) return WaitStatus::TimedOut;
            slice = static_cast<DWORD>(
                std::min<milliseconds::rep>(ceil<milliseconds>(left).count(), INFINITE - 1));
        }
        // The handle is ours until the object goes, so the id can never name another process.
        if (::WaitForSingleObject(m_handles->process.Get(), slice) == WAIT_FAILED)
            return WaitStatus::Failed;
    }
}

bool ChildProcess::Kill() {
    std::lock_guard lock(m_lock);
    if (m_bReaped) return false;
    if (m_handles->job.Valid() && ::TerminateJobObject(m_handles->job.Get(), kKilledExitCode))
        return true;
    return ::TerminateProcess(m_handles->process.Get(), kKilledExitCode) != 0;
}

std::optional<std::uint32_t> ChildProcess::ExitCode() const {
    std::lock_guard lock(m_lock);
    if (!m_bReaped || m_bLost) return std::nullopt;
    return m_exitCode;
}

bool FitsArgumentLimits(const fs::path& program, const std::vector<std::string>& arguments) {
    // The one limit is the length of the command line in UTF-16 units.
    const std::optional<std::u16string> line = CommandLine(program, arguments);
    return line && line->size() + 1 <= kMostCommandLine;
}

std::string ExecutableFileName(std::string_view baseName) {
    std::string name(baseName);
    name += ".exe";
    return name;
}

bool IsExecutableFile(const fs::path& path) {
    // Windows runs what it can load; the extension is how a program is told apart.
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    std::wstring extension = path.extension().native();
    for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    return extension == L".exe" || extension == L".com";
}

fs::path FindOnSearchPath(std::string_view fileName) {
    if (fileName.empty()) return {};
    const std::optional<std::wstring> variable = EnvironmentValue(L"PATH");
    if (!variable) return {};
    const std::wstring name = WideFromUtf8(fileName);
    const std::wstring_view directories = *variable;
    std::size_t start = 0;
    while (start <= directories.size()) {
        std::size_t end = directories.find(L';', start);
        if (end == std::wstring_view::npos) end = directories.size();
        std::wstring directory(directories.substr(start, end - start));
        // Entries may be quoted; an empty one would mean the working directory: never searched.
        if (directory.size() >= 2 && directory.front() == L'"' && directory.back() == L'"')
            directory = directory.substr(1, directory.size() - 2);
        if (!directory.empty()) {
            fs::path candidate = fs::path(directory) / fs::path(name);
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Windows programs read their arguments as UTF-16 (ffmpeg and lame turn them into UTF-8
// themselves): no setting is needed.
std::vector<std::string> Utf8TextEnvironment() { return {}; }

}  // namespace platform
