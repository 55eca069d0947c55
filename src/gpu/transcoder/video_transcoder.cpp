/*
 * Runs a transcoding on a worker thread while the host's thread sets it up, polls it and stops it.
 * Start copies the names and settings into a job, so a setter called during a run affects the next
 * one. The two threads share the atomic members: Start resets them before the thread exists, and
 * Work stores the finished flag last.
 */
#include "gpu/transcoder/video_transcoder.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "gpu/transcoder/encoder_choice.h"
#include "gpu/transcoder/transcoder_settings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace cuda_transcoder {

namespace {

std::optional<std::string> Utf8Name(const wchar_t* path) {
    if (!path || !*path) return std::nullopt;
    return platform::WideToUtf8(path);
}

std::filesystem::path PathOf(const std::string& utf8) {
    // The char8_t string makes path read the bytes as UTF-8; a plain std::string would be read in
    // a code page on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A failed or stopped run leaves nothing at its output's name; but a directory that happens to
// be there, or the input itself named as the output, stays.
void DeleteOutput(const TTranscodeJob& job) {
    const std::filesystem::path output = PathOf(job.output);
    std::error_code error;
    // Compares the files, not the spelling of their names. With an error_code it returns false
    // instead of throwing, for instance when no output was created.
    if (std::filesystem::equivalent(PathOf(job.input), output, error)) return;
    if (platform::IsRegularFile(output)) platform::DeleteFile(output);
}

}  // namespace

CVideoTranscoder::CVideoTranscoder() : m_settings(DefaultSettings()) {}

CVideoTranscoder::~CVideoTranscoder() {
    Stop();
    if (m_worker.joinable()) m_worker.join();
}

void CVideoTranscoder::SetOutputFile(const wchar_t* path) { m_output = Utf8Name(path); }
void CVideoTranscoder::SetInputFile(const wchar_t* path) { m_input = Utf8Name(path); }

void CVideoTranscoder::SetSettings(TCUDASettings* settings) {
    if (settings) m_settings = *settings;
}

void CVideoTranscoder::GetSettings(TCUDASettings* settings) {
    if (settings) *settings = m_settings;
}

int CVideoTranscoder::Start() {
    if (m_worker.joinable()) {
        if (!m_finished.load()) return static_cast<int>(TStartResult::kBusy);
        // A finished thread stays joinable until joined, and assigning to a joinable std::thread
        // ends the process.
        m_worker.join();
    }
    if (!m_input || !m_output) return static_cast<int>(TStartResult::kNoFiles);
    TTranscodeJob job{*m_input, *m_output, m_settings, ActiveEncoder()};
    if (job.encoder == TEncoderKind::kNone) return static_cast<int>(TStartResult::kNoEncoder);

    m_stop.store(false);
    m_finished.store(false);
    m_progress.store(0.0);
    m_result.store(static_cast<int>(TTranscodeResult::kNotFinished));
    try {
        m_worker = std::thread(&CVideoTranscoder::Work, this, std::move(job));
    } catch (const std::system_error&) {
        // No worker will report an outcome, so the run is closed here and a host polling
        // IsFinished does not wait forever.
        m_result.store(static_cast<int>(TTranscodeResult::kOutOfMemory));
        m_finished.store(true);
        return static_cast<int>(TStartResult::kNoThread);
    }
    return static_cast<int>(TStartResult::kStarted);
}

void CVideoTranscoder::Stop() {
    if (!m_worker.joinable()) return;
    m_stop.store(true);
    m_worker.join();
}

void CVideoTranscoder::GetProgressFraction(double* fraction) {
    if (fraction) *fraction = m_progress.load();
}

int CVideoTranscoder::GetResult() { return m_result.load(); }

bool CVideoTranscoder::IsFinished() { return m_finished.load(); }

void CVideoTranscoder::Work(const TTranscodeJob& job) {
    TTranscodeResult result = TTranscodeResult::kOutOfMemory;
    try {
        result = RunTranscode(job, m_stop, m_progress);
    } catch (const std::bad_alloc&) {
    }
    if (result != TTranscodeResult::kSucceeded) DeleteOutput(job);
    // The order matters: once IsFinished is true, the result is final and DeleteOutput has already
    // run.
    m_result.store(static_cast<int>(result));
    m_finished.store(true);
}

}  // namespace cuda_transcoder
