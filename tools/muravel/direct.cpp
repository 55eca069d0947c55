// muravel convert --direct: the same conversion through the module's direct transcoder entry and
// its progress callback, for hosts that do not use COM.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "commands.h"
#include "conversion_faces.h"
#include "conversion_plan.h"
#include "host/program_support.h"
#include "muravel/media_transcoder.h"
#include "progress_view.h"
#include "usage.h"

namespace muravel_cli {

namespace {

constexpr auto kShowInterval = std::chrono::milliseconds(100);

// Collects what the monitor thread reports, and wakes the waiting host at an end or an error.
class CCallback final : public IMediaTranscoderCallback {
  public:
    void OnError(int errorCode) override {
        std::lock_guard lock(m_lock);
        if (m_error == 0) m_error = errorCode;
        m_changed.notify_all();
    }
    void OnReserved() override {}
    void OnStarted() override {}
    void OnFinished() override {
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }

    // Waits until the conversion has ended or failed, at most `most`; true when it has.
    bool WaitForEnd(std::chrono::milliseconds most) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, most, [this] { return m_finished || m_error != 0; });
    }
    int Error() const {
        std::lock_guard lock(m_lock);
        return m_error;
    }

  private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    int m_error = 0;
    bool m_finished = false;
};

// Saves, follows the callback to the end and tells it; the exit status. The direct entry takes
// no interval: the whole input of `duration` seconds is converted.
int RunWithCallback(IMediaTranscoder& transcoder, CCallback& callback, double duration,
                    const TConvertOptions& o) {
    // Ctrl-C, a hangup and a request to terminate all stop the conversion through Close.
    std::optional<host::CStopRequestScope> stopRequests(std::in_place);
    if (transcoder.Save(o.output.c_str(), &callback) != 0) {
        stopRequests.reset();
        return ReportFailure("cannot convert to " + o.output,
                             static_cast<TORVConverterErrorCode>(transcoder.GetLastErrorCode()));
    }
    CProgressView view(host::PathUtf8(host::Utf8Path(o.output).filename()), duration, o.progress);
    bool interrupted = false;
    // The callback wakes this thread at the end; the progress is redrawn between.
    for (;;) {
        double fraction = 0;
        transcoder.GetProgress(&fraction);
        if (fraction >= 0) view.Show(std::floor(fraction * duration));
        if (callback.WaitForEnd(kShowInterval)) break;
        // Looked at only while the conversion runs: a request after its end changes nothing.
        if (stopRequests->Requested()) {
            interrupted = true;
            break;
        }
    }
    transcoder.Close();
    stopRequests.reset();
    view.Finish(interrupted             ? EProgressEnd::kCancelled
                : callback.Error() != 0 ? EProgressEnd::kFailed
                                        : EProgressEnd::kDone,
                callback.Error());
    if (interrupted) {
        std::cerr << "muravel: cancelled; " << o.output << " holds what was converted so far\n";
        return kStatusCancelled;
    }
    if (callback.Error() != 0)
        return ReportFailure("converting " + o.input + " failed",
                             static_cast<TORVConverterErrorCode>(callback.Error()));
    std::cerr << "converted " << o.input << " -> " << o.output << " through the direct entry\n";
    return kStatusDone;
}

// The first option given that the direct entry has no setting for (it takes the formats, the
// picture and the sound's numbers alone), or none; it would otherwise be dropped unsaid.
const char* OptionDirectCannotTake(const TConvertOptions& o) {
    const struct {
        const char* name;
        bool given;
    } options[] = {
        {"--start", o.start != 0},
        {"--duration", o.duration >= 0},
        {"--title", o.title.has_value()},
        {"--artist", o.artist.has_value()},
        {"--album", o.album.has_value()},
        {"--comment", o.comment.has_value()},
        {"--year", o.year.has_value()},
        {"--track", o.track.has_value()},
        {"--same-quality", o.sameQuality},
        {"--quality", o.quality != 0},
        {"--extra", !o.extra.empty()},
        {"--video-stream", !o.videoStreams.empty()},
        {"--audio-stream", !o.audioStreams.empty()},
        {"--gpu", o.gpu},
    };
    for (const auto& option : options)
        if (option.given) return option.name;
    return nullptr;
}

}  // namespace

int ConvertDirect(const CComponent& component, const TConvertOptions& o) {
    if (!MayWriteOutput(o.output, o.overwrite)) return kStatusOutputKept;
    auto* create = reinterpret_cast<CreateMediaTranscoderFunction*>(
        component.Function("CreateMediaTranscoder"));
    auto* release =
        reinterpret_cast<FreeMediaTranscoderFunction*>(component.Function("FreeMediaTranscoder"));
    if (!create || !release) {
        std::cerr << "muravel: this module has no direct transcoder entry\n";
        return kStatusFailed;
    }
    // Made before the transcoder and gone after it: the monitor may still call it (OnFinished
    // follows OnError) until FreeMediaTranscoder has ended the monitor.
    CCallback callback;
    IMediaTranscoder* transcoder = nullptr;
    if (!create(&transcoder) || !transcoder) {
        std::cerr << "muravel: the converter could not be created (are the FFmpeg libraries "
                     "installed?)\n";
        return kStatusFailed;
    }
    struct TRelease {
        FreeMediaTranscoderFunction* release;
        IMediaTranscoder* transcoder;
        ~TRelease() { release(transcoder); }
    } releaseAtEnd{release, transcoder};

    if (transcoder->Open(o.input.c_str()) != 0)
        return ReportOpenFailure(
            o.input, static_cast<TORVConverterErrorCode>(transcoder->GetLastErrorCode()));
    const TInputFacts facts = ReadInputFacts(*transcoder, o);
    const TPlanReading reading = PlanConversion(o, facts, EDefaults::kComponent);
    if (const int status = TellPlanReading(reading); !reading.plan) return status;
    // Checked once the options' values are: a value no way takes is refused with the same words.
    if (const char* option = OptionDirectCannotTake(o))
        return Usage(std::string(option) +
                     " needs the component's interfaces: the direct entry takes the formats, "
                     "the picture's size, rate and bit rate and the sound's alone (leave out "
                     "--direct)");
    ApplyPlan(*reading.plan, *transcoder);
    return RunWithCallback(*transcoder, callback, facts.duration, o);
}

}  // namespace muravel_cli
