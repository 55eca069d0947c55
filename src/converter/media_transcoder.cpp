// The IMediaTranscoder face of the converter and its progress monitor.
#include "converter/media_transcoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "com/bstr.h"
#include "platform/text.h"

namespace transcoder {

std::u16string PathFromUtf8(const char* utf8) {
    if (!utf8) return {};
    std::u16string path = platform::Utf8ToUtf16Lossy(utf8);
    if (path.size() > kMaxPathCharacters) path.clear();
    return path;
}

void NameToBuffer(std::u16string_view name, char* buffer) {
    const std::string text = platform::Utf16ToUtf8Lossy(name);
    std::size_t length = text.size();
    if (length >= kMediaTranscoderNameSize) {
        length = kMediaTranscoderNameSize - 1;
        // Back to the first byte of a character, so that no character is cut in half.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

double ProgressFraction(double processed, double duration) {
    return duration == 0.0 ? 0.0 : processed / duration;
}

}  // namespace transcoder

namespace {

// How often a monitor asks for the progress. A road's end is seen at the first query after it,
// so this bounds the time from the end to the host's OnFinished; a query costs microseconds.
constexpr auto kMonitorCycle = std::chrono::milliseconds(10);

int ZeroOrMinusOne(HRESULT hr) { return hr == S_OK ? 0 : -1; }

// A count from a COM query, 0 when the query fails.
template <typename Query>
int CountOf(Query query) {
    ULONG count = 0;
    return query(&count) == S_OK ? static_cast<int>(count) : 0;
}

// A name from a COM query into the host's buffer; the temporary BSTR is freed on the way out.
template <typename Query>
int NameOf(Query query, char* name) {
    if (!name) return -1;
    try {
        com::CBstr text;
        const HRESULT hr = query(text.Receive());
        if (hr != S_OK) return -1;
        transcoder::NameToBuffer(text.View(), name);
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace

// ---- the object ----

CMediaTranscoder* CMediaTranscoder::Create() {
    CMediaTranscoder* object = nullptr;
    try {
        object = new CMediaTranscoder();
    } catch (...) {
        return nullptr;
    }
    object->AddRef();
    try {
        object->FinalConstruct();
    } catch (...) {
        // Never handed out: destroyed without FinalRelease, as a failed construction.
        delete object;
        return nullptr;
    }
    object->m_bTranscoderStop.Set(false);
    object->m_dTranscoderProgress.Set(0.0);
    return object;
}

CMediaTranscoder* CMediaTranscoder::FromFace(IMediaTranscoder* face) {
    return face ? static_cast<CMediaTranscoder*>(static_cast<CMediaTranscoderFace*>(face))
                : nullptr;
}

CMediaTranscoder::~CMediaTranscoder() { StopMonitors(); }

void CMediaTranscoder::RequestStop() {
    m_bTranscoderStop.Set(true);
    // Taken once between the flag and the notice: a monitor that has just found the flag clear
    // is then already waiting, and hears the notice.
    { std::lock_guard lock(m_cycleLock); }
    m_cycleEnd.notify_all();
}

void CMediaTranscoder::WaitForNextCycle() {
    std::unique_lock lock(m_cycleLock);
    m_cycleEnd.wait_for(lock, kMonitorCycle, [this] { return m_bTranscoderStop.Get(); });
}

void CMediaTranscoder::StopMonitors() {
    RequestStop();
    std::vector<TMonitor> monitors;
    {
        std::lock_guard lock(m_monitorsLock);
        monitors.swap(m_monitors);
    }
    for (TMonitor& monitor : monitors) monitor.thread.join();
}

bool CMediaTranscoder::OnMonitorThread() {
    std::lock_guard lock(m_monitorsLock);
    return std::any_of(m_monitors.begin(), m_monitors.end(), [](const TMonitor& monitor) {
        return monitor.thread.get_id() == std::this_thread::get_id();
    });
}

void CMediaTranscoder::ReapMonitors() {
    std::lock_guard lock(m_monitorsLock);
    std::erase_if(m_monitors, [](TMonitor& monitor) {
        if (!monitor.ended->load()) return false;
        monitor.thread.join();
        return true;
    });
}

void CMediaTranscoder::StartMonitor(IMediaTranscoderCallback* callback) {
    ReapMonitors();
    // The monitor is listed before its thread can call back: a Free from its first callback
    // must find it (OnMonitorThread waits for the lock until then).
    std::lock_guard lock(m_monitorsLock);
    TMonitor& monitor =
        m_monitors.emplace_back(TMonitor{{}, std::make_shared<std::atomic<bool>>(false)});
    try {
        monitor.thread = std::thread([this, callback, ended = monitor.ended] {
            try {
                RunMonitor(callback);
            } catch (...) {
                // A host's callback that throws ends its monitor; nothing can be reported.
            }
            ended->store(true);
        });
    } catch (...) {
        m_monitors.pop_back();
        throw;
    }
}

// Each monitor reports to the callback of the Save that started it, and one that has seen the
// end (or an error) ends even when a new Save clears the flag meanwhile: otherwise an earlier
// monitor still finishing would tell the new conversion's callback that it has finished. The end
// is reported as soon as it is seen; between queries a stop request wakes the monitor at once.
void CMediaTranscoder::RunMonitor(IMediaTranscoderCallback* callback) {
    double processed = 0.0;
    if (callback) callback->OnStarted();
    bool sawEnd = false;
    while (!sawEnd && !m_bTranscoderStop.Get()) {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        double duration = 0.0;
        const HRESULT hr = Locked([&](CVideoConverter& converter) {
            const HRESULT result = converter.GetTimeProcessedEx(&processed, &code);
            converter.get_Duration(&duration);
            return result;
        });
        m_nLastErrorCode.store(code);
        // A failed poll and a failure code are one failure when a poll gives both (the encoder
        // of an MP3 conversion that cannot start does): the host hears of it once.
        if (hr != S_OK || code != ORV_CONVERTER_ERROR_SUCCESS) {
            sawEnd = true;
            m_bTranscoderStop.Set(true);
            if (callback) callback->OnError(code);
        }
        // One store: a reader between two would see the end's -1 as a fraction (-0.5 of 2 s).
        const bool ended = processed < 0;
        m_dTranscoderProgress.Set(ended ? -1.0 : transcoder::ProgressFraction(processed, duration));
        if (ended) {
            sawEnd = true;
            m_bTranscoderStop.Set(true);
        }
        if (!sawEnd) WaitForNextCycle();
    }
    if (callback) callback->OnFinished();
}

// ---- the face ----

CMediaTranscoder& CMediaTranscoderFace::Self() { return static_cast<CMediaTranscoder&>(*this); }

int CMediaTranscoderFace::Open(const char* utf8FileName) {
    CMediaTranscoder& self = Self();
    self.m_nLastErrorCode.store(ORV_CONVERTER_ERROR_SUCCESS);
    try {
        com::CBstr name(transcoder::PathFromUtf8(utf8FileName));
        return ZeroOrMinusOne(
            self.Locked([&](CVideoConverter& converter) { return converter.Open(name.Get()); }));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int CMediaTranscoderFace::Close() {
    return Self().Locked([](CVideoConverter& converter) { return converter.Close(); });
}

int CMediaTranscoderFace::StopMonitor() {
    Self().RequestStop();
    return 0;
}

int CMediaTranscoderFace::Save(const char* utf8OutFileName, IMediaTranscoderCallback* callback) {
    CMediaTranscoder& self = Self();
    try {
        com::CBstr name(transcoder::PathFromUtf8(utf8OutFileName));
        self.m_bTranscoderStop.Set(false);
        const HRESULT hr =
            self.Locked([&](CVideoConverter& converter) { return converter.Save(name.Get()); });
        if (hr != S_OK) return -1;
        self.StartMonitor(callback);
        return 0;
    } catch (const std::exception&) {
        // Out of memory, or no thread for the monitor: the host learns of it here.
        return -1;
    }
}

int CMediaTranscoderFace::GetDuration(double* seconds) {
    if (seconds)
        Self().Locked([&](CVideoConverter& converter) { converter.get_Duration(seconds); });
    return 0;
}

int CMediaTranscoderFace::GetProgress(double* fraction) {
    if (fraction) *fraction = Self().m_dTranscoderProgress.Get();
    return 0;
}

int CMediaTranscoderFace::GetLastErrorCode() { return Self().m_nLastErrorCode.load(); }

int CMediaTranscoderFace::SetOutputVideoFormat(int format, int width, int height, double frameRate,
                                               int bitrate) {
    Self().Locked([&](CVideoConverter& converter) {
        converter.SetOutputVideoFormat(format, width, height, frameRate, bitrate);
    });
    return 0;
}

int CMediaTranscoderFace::SetOutputAudioFormat(int format, int bitrate, int sampleRate,
                                               int channels) {
    Self().Locked([&](CVideoConverter& converter) {
        converter.SetOutputAudioFormat(format, bitrate, sampleRate, channels);
    });
    return 0;
}

int CMediaTranscoderFace::GetInputAudioStreamCount() {
    return CountOf([this](ULONG* n) {
        return Self().Locked([&](CVideoConverter& c) { return c.GetInputAudioStreamCount(n); });
    });
}

int CMediaTranscoderFace::GetInputVideoStreamCount() {
    return CountOf([this](ULONG* n) {
        return Self().Locked([&](CVideoConverter& c) { return c.GetInputVideoStreamCount(n); });
    });
}

int CMediaTranscoderFace::GetInputAudioStream(unsigned index, TORVAudioStreamOptions* out) {
    return ZeroOrMinusOne(Self().Locked(
        [&](CVideoConverter& converter) { return converter.GetInputAudioStream(index, out); }));
}

int CMediaTranscoderFace::GetInputVideoStream(unsigned index, TORVVideoStreamOptions* out) {
    return ZeroOrMinusOne(Self().Locked(
        [&](CVideoConverter& converter) { return converter.GetInputVideoStream(index, out); }));
}

// The catalogue and the names are fixed once the object is made: they need no lock.

int CMediaTranscoderFace::GetAudioFormatName(int formatType, char* name) {
    return NameOf(
        [&](BSTR* text) {
            return Self().Converter().GetAudioFormatName(
                static_cast<TORVAudioFormatType>(formatType), text);
        },
        name);
}

int CMediaTranscoderFace::GetVideoFormatName(int formatType, char* name) {
    return NameOf(
        [&](BSTR* text) {
            return Self().Converter().GetVideoFormatName(
                static_cast<TORVVideoFormatType>(formatType), text);
        },
        name);
}

int CMediaTranscoderFace::GetNumberOfSupportedVideoFormats() {
    return CountOf(
        [this](ULONG* n) { return Self().Converter().GetNumberOfSupportedVideoFormats(n); });
}

int CMediaTranscoderFace::GetSupportedVideoFormatByIndex(unsigned index, int* formatType) {
    if (!formatType) return -1;
    TORVVideoFormatType format = ORV_VIDEO_FORMAT_UNKNOWN;
    const HRESULT hr = Self().Converter().GetSupportedVideoFormatByIndex(index, &format);
    if (hr == S_OK) *formatType = format;
    return ZeroOrMinusOne(hr);
}

int CMediaTranscoderFace::GetNumberOfSupportedAudioFormats() {
    return CountOf(
        [this](ULONG* n) { return Self().Converter().GetNumberOfSupportedAudioFormats(n); });
}

int CMediaTranscoderFace::GetSupportedAudioFormatByIndex(unsigned index, int* formatType) {
    if (!formatType) return -1;
    TORVAudioFormatType format = ORV_AUDIO_FORMAT_UNKNOWN;
    const HRESULT hr = Self().Converter().GetSupportedAudioFormatByIndex(index, &format);
    if (hr == S_OK) *formatType = format;
    return ZeroOrMinusOne(hr);
}

int CMediaTranscoderFace::GetCodecName(int codecType, char* name) {
    return NameOf(
        [&](BSTR* text) {
            return Self().Converter().GetCodecName(static_cast<TORVMediaCodecType>(codecType),
                                                   text);
        },
        name);
}
