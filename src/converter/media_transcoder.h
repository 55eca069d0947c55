// The converter as the direct entry hands it out: the same object as the COM one, with the
// IMediaTranscoder face and its progress monitor.
//
// The face is implemented in a class of its own beside CVideoConverter rather than by
// CVideoConverter itself: with LONG, ULONG and HRESULT 32-bit integers, a few COM members
// (SetOutputVideoFormat, GetInputAudioStream, GetInputVideoStream) have exactly the parameters of
// their IMediaTranscoder namesakes and would otherwise override those slots too, with the COM
// results instead of 0 and -1.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "converter/video_converter.h"
#include "muravel/media_transcoder.h"

class CMediaTranscoder;

namespace transcoder {

// The UTF-16 name for a UTF-8 path as the direct entry passes it on: malformed sequences become
// U+FFFD; a name longer than kMaxPathCharacters UTF-16 characters (or null) becomes empty.
inline constexpr std::size_t kMaxPathCharacters = 1023;
std::u16string PathFromUtf8(const char* utf8);

// Writes `name` as UTF-8 into a buffer of kMediaTranscoderNameSize bytes, terminated; a longer
// name is cut at the last whole character that fits.
void NameToBuffer(std::u16string_view name, char* buffer);

// The fraction of `duration` that `processed` seconds are; 0 when there is no duration.
double ProgressFraction(double processed, double duration);

}  // namespace transcoder

// The 20 members of IMediaTranscoder, each forwarding to the converter it belongs to.
class CMediaTranscoderFace : public IMediaTranscoder {
  public:
    int Open(const char* utf8FileName) override;
    int Close() override;
    int StopMonitor() override;
    int Save(const char* utf8OutFileName, IMediaTranscoderCallback* callback) override;
    int GetDuration(double* seconds) override;
    int GetProgress(double* fraction) override;
    int GetLastErrorCode() override;
    int SetOutputVideoFormat(int format, int width, int height, double frameRate,
                             int bitrate) override;
    int SetOutputAudioFormat(int format, int bitrate, int sampleRate, int channels) override;
    int GetInputAudioStreamCount() override;
    int GetInputVideoStreamCount() override;
    int GetInputAudioStream(unsigned index, TORVAudioStreamOptions* out) override;
    int GetInputVideoStream(unsigned index, TORVVideoStreamOptions* out) override;
    int GetAudioFormatName(int formatType, char* name) override;
    int GetVideoFormatName(int formatType, char* name) override;
    int GetNumberOfSupportedVideoFormats() override;
    int GetSupportedVideoFormatByIndex(unsigned index, int* formatType) override;
    int GetNumberOfSupportedAudioFormats() override;
    int GetSupportedAudioFormatByIndex(unsigned index, int* formatType) override;
    int GetCodecName(int codecType, char* name) override;

  protected:
    CMediaTranscoderFace() = default;
    ~CMediaTranscoderFace() = default;

  private:
    CMediaTranscoder& Self();
};

class CMediaTranscoder final : public CVideoConverter, public CMediaTranscoderFace {
  public:
    // A constructed and initialised object holding one reference for the caller, or null when
    // FinalConstruct failed (the object is then destroyed again).
    static CMediaTranscoder* Create();
    // The object behind a face that Create handed out.
    static CMediaTranscoder* FromFace(IMediaTranscoder* face);

    CMediaTranscoder() = default;
    ~CMediaTranscoder() override;

    IMediaTranscoder* Face() { return this; }
    CVideoConverter& Converter() { return *this; }

    // Sets the stop flag and waits for every monitor this object started. Not to be called on
    // one of them (see OnMonitorThread).
    void StopMonitors();
    // Whether the calling thread is one of this object's monitors, i.e. inside a callback.
    bool OnMonitorThread();

  private:
    friend class CMediaTranscoderFace;

    struct TMonitor {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    // Sets the stop flag and wakes the monitors waiting between two queries.
    void RequestStop();
    // Waits one monitor cycle, or less when a stop is requested meanwhile.
    void WaitForNextCycle();
    // Starts a monitor reporting to `callback` (may be null).
    void StartMonitor(IMediaTranscoderCallback* callback);
    void RunMonitor(IMediaTranscoderCallback* callback);
    // The converter, for one call under the converter lock.
    template <typename Call>
    auto Locked(Call call) {
        std::lock_guard lock(m_converterLock);
        return call(Converter());
    }
    // Joins the monitors that have ended already.
    void ReapMonitors();

    // Held around every call into the converter from the face and from the monitors, so that a
    // monitor's progress query never runs inside the host's Open, Save or Close (or another
    // monitor's query); never held while a callback runs.
    std::mutex m_converterLock;
    // The code seen by the latest progress query, read by the host without waiting for it.
    std::atomic<std::int32_t> m_nLastErrorCode{0};
    std::mutex m_monitorsLock;
    std::vector<TMonitor> m_monitors;
    // What a monitor waits on between two queries, woken by RequestStop.
    std::mutex m_cycleLock;
    std::condition_variable m_cycleEnd;
};
