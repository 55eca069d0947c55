// muravel convert IN OUT [options], and muravel frame IN TIME OUT.jpg.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "commands.h"
#include "conversion_faces.h"
#include "conversion_plan.h"
#include "host/program_support.h"
#include "progress_view.h"
#include "readable_values.h"
#include "text.h"
#include "usage.h"

namespace muravel_cli {

namespace {

// The COM faces tell the end only when asked: polled often, so that the end is noticed soon after
// it comes (a poll costs microseconds), the progress redrawn less often.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// Ten polls' worth of sleep, so roughly one poll in ten redraws.
constexpr auto kShowInterval = std::chrono::milliseconds(100);

// Probes the GPU and allows its road; the GPU's name when the road will take `video`.
std::optional<std::string> AllowGpu(IOrvIntegrator& integrator, TORVVideoFormatType video) {
    const TGpuFindings gpu = ProbeGpu(integrator);
    // Set whatever the probe found. The value returned below decides only what the user is told,
    // here and after the conversion.
    integrator.SetProperty(1, 1);
    const bool written =
        std::find(gpu.formats.begin(), gpu.formats.end(), video) != gpu.formats.end();
    if (gpu.usable && written) return gpu.name;
    std::cerr << "muravel: "
              << (gpu.usable ? "the GPU road does not write this video format"
                             : "no usable GPU (see muravel gpu)")
              << "; the video is encoded on the CPU\n";
    return std::nullopt;
}

struct TPolledEnd {
    TORVConverterErrorCode failure = ORV_CONVERTER_ERROR_SUCCESS;
    bool interrupted = false;
};

// Polls the started conversion until it ends, fails or is asked to stop, showing its progress.
TPolledEnd PollUntilEnd(const CComponent::TConverter& c, const host::CStopRequestScope& stops,
                        CProgressView& view) {
    TPolledEnd end;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    auto nextShow = std::chrono::steady_clock::now();
    for (;;) {
        double time = 0;
        c.progress->GetTimeProcessedEx(&time, &code);
        if (code != ORV_CONVERTER_ERROR_SUCCESS && end.failure == ORV_CONVERTER_ERROR_SUCCESS)
            end.failure = code;
        if (time == -1.0 || end.failure != ORV_CONVERTER_ERROR_SUCCESS) return end;
        // Looked at only while the conversion runs: a request after its end changes nothing.
        if (stops.Requested()) {
            end.interrupted = true;
            return end;
        }
        if (const auto now = std::chrono::steady_clock::now(); now >= nextShow) {
            view.Show(time);
            nextShow = now + kShowInterval;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Saves, polls to the end and tells it; the exit status.
int RunPolled(const CComponent::TConverter& c, const TConversionPlan& plan,
              const TConvertOptions& o, const std::optional<std::string>& gpuEncoder) {
    // Ctrl-C, a hangup and a request to terminate all stop the conversion through Close.
    std::optional<host::CStopRequestScope> stopRequests;
    if (!o.stopRequests) stopRequests.emplace();
    const host::CStopRequestScope& stops = o.stopRequests ? *o.stopRequests : *stopRequests;
    const auto start = std::chrono::steady_clock::now();
    CProgressView view(host::PathUtf8(host::Utf8Path(o.output).filename()), plan.mediaDuration,
                       o.progress);
    if (FAILED(c.streams->Save(ToBstr(o.output).Get()))) {
        stopRequests.reset();
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        c.progress->GetConverterLastError(&code);
        view.Finish(EProgressEnd::kFailed, code);
        return ReportFailure("cannot convert to " + o.output, code);
    }
    const TPolledEnd end = PollUntilEnd(c, stops, view);
    // Close ends a tool still running and removes the temporary files.
    c.streams->Close();
    stopRequests.reset();
    view.Finish(end.interrupted                              ? EProgressEnd::kCancelled
                : end.failure != ORV_CONVERTER_ERROR_SUCCESS ? EProgressEnd::kFailed
                                                             : EProgressEnd::kDone,
                end.failure);
    if (end.interrupted) {
        std::cerr << "muravel: cancelled; " << o.output << " holds what was converted so far\n";
        return kStatusCancelled;
    }
    if (end.failure != ORV_CONVERTER_ERROR_SUCCESS)
        return ReportFailure("converting " + o.input + " failed", end.failure);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", seconds);
    // A message, not a result: the result is the file.
    std::cerr << "converted " << o.input << " -> " << o.output << " ("
              << FileSizeText(host::FileSize(o.output).value_or(0)) << ", "
              << MediaTimeText(plan.mediaDuration) << " of media in " << took << ")\n";
    if (gpuEncoder) std::cerr << "video encoded on the GPU road by " << *gpuEncoder << "\n";
    return kStatusDone;
}

}  // namespace

int Convert(const CComponent& component, const TConvertOptions& o) {
    if (!MayWriteOutput(o.output, o.overwrite)) return kStatusOutputKept;
    CComponent::TConverter c = component.CreateConverter();
    if (FAILED(c.streams->Open(ToBstr(o.input).Get()))) {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        c.progress->GetConverterLastError(&code);
        return ReportOpenFailure(o.input, code);
    }
    const TPlanReading reading = PlanConversion(o, ReadInputFacts(c, o), EDefaults::kProgram);
    if (const int status = TellPlanReading(reading); !reading.plan) return status;
    ApplyPlan(*reading.plan, c);
    // The probe first: it takes back any earlier permission.
    std::optional<std::string> gpuEncoder;
    if (o.gpu) gpuEncoder = AllowGpu(*c.integrator.Get(), reading.plan->formats.video);
    return RunPolled(c, *reading.plan, o, gpuEncoder);
}

// Checks the name and the overwrite rule before a converter is created, so a refused call never
// loads the input. SaveFrame's own result then tells the outcome, with no polling as in Convert.
int Frame(const CComponent& component, const std::string& input, double time,
          const std::string& output, const TOverwrite& overwrite) {
    const std::string extension = std::filesystem::path(output).extension().string();
    if (extension != ".jpg" && extension != ".jpeg" && extension != ".JPG" && extension != ".JPEG")
        return Usage("frame writes JPEG pictures only: name the output .jpg, not " + output +
                     " (muravel convert writes other formats)");
    if (!MayWriteOutput(output, overwrite)) return kStatusOutputKept;
    CComponent::TConverter c = component.CreateConverter();
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    if (FAILED(c.streams->Open(ToBstr(input).Get()))) {
        c.progress->GetConverterLastError(&code);
        return ReportOpenFailure(input, code);
    }
    // Starts at 0, so a count that is never written reads as no video.
    ULONG videoStreams = 0;
    c.info->GetInputVideoStreamCount(&videoStreams);
    if (videoStreams == 0) {
        std::cerr << "muravel: " << input << " has no video: there is no picture to take\n";
        return kStatusFailed;
    }
    double duration = 0;
    c.streams->get_Duration(&duration);
    // For a 60 s input, 59.9 passes and 60 is refused; an unknown length of 0 lets any time
    // through to SaveFrame, which may still fail.
    if (duration > 0 && time >= duration)
        return Usage(MediaTimeText(time) + " is past the end of " + input + " (" +
                     MediaTimeText(duration) + ")");
    if (FAILED(c.streams->SaveFrame(ToBstr(output).Get(), time))) {
        std::cerr << "muravel: no picture could be taken at " << MediaTimeText(time) << " of "
                  << input << "\n";
        return kStatusFailed;
    }
    std::cerr << "frame at " << MediaTimeText(time) << " of " << input << " -> " << output << "\n";
    return kStatusDone;
}

}  // namespace muravel_cli
