// The sub-commands of the muravel program. Each returns the program's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "component.h"
#include "failure_report.h"
#include "host/program_support.h"
#include "progress_view.h"

namespace muravel_cli {

// What may happen to an existing output: -y overwrites it, -n (and no word) keeps it.
struct TOverwrite {
    bool always = false;
    bool never = false;
};
// Whether `output` may be written; says why not (and returns false) when it exists and may not.
bool MayWriteOutput(const std::string& output, const TOverwrite& overwrite);

int Probe(const CComponent& component, const std::vector<std::string>& files, bool json);
int Formats(const CComponent& component, bool json);
int Frame(const CComponent& component, const std::string& input, double time,
          const std::string& output, const TOverwrite& overwrite);

struct TConvertOptions {
    std::string input;
    std::string output;
    std::string video;  // a format code or name; empty: from the output's extension
    std::string audio;
    std::string size;  // "WxH"
    bool keepAspect = false;
    double fps = 0;
    int videoBitrate = 0;
    int audioBitrate = 0;
    int sampleRate = 0;
    int channels = 0;
    double start = 0;
    double duration = -1;
    std::optional<std::string> title, artist, album, comment;
    std::optional<int> year, track;
    bool sameQuality = false;
    std::string extra;
    std::vector<int> videoStreams;
    std::vector<int> audioStreams;
    bool gpu = false;
    bool direct = false;
    TOverwrite overwrite;
    // libx264's constant quality (1-51); 0: the default, unless a bit rate is named.
    int quality = 0;
    bool fitSize = false;  // `size` is a box the picture is fitted into, keeping its shape
    EProgressMode progress = EProgressMode::kAuto;
    // A batch's: stop requests are looked at there; null: the conversion takes them itself.
    const host::CStopRequestScope* stopRequests = nullptr;
};
int Convert(const CComponent& component, const TConvertOptions& options);
// The same conversion through the module's direct transcoder entry.
int ConvertDirect(const CComponent& component, const TConvertOptions& options);

// What the converter's GPU probe found (Initialize), and the report as it gave it.
struct TGpuFindings {
    std::string report;  // "Name: value" lines; empty when the component told nothing
    bool usable = false;
    std::string name;                          // the GPU's, when the library has one
    std::vector<TORVVideoFormatType> formats;  // the video formats the GPU road writes
};
TGpuFindings ProbeGpu(IOrvIntegrator& integrator);
// muravel gpu: prints the probe's report.
int Gpu(const CComponent& component);

// DllRegisterServer (or DllUnregisterServer) of the module, into $MURAVEL_REGISTRY.
int Register(const CComponent& component, bool add);

}  // namespace muravel_cli
