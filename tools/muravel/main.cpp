// muravel: the component as a host application uses it.
//
//     muravel probe FILE [--json]
//     muravel formats [--json]
//     muravel convert IN OUT [--video F] [--audio F] [--size WxH] ... [--direct]
//     muravel frame IN TIME OUT.jpg
//     muravel gpu
//     muravel register | unregister
//     --log LEVEL[:FILE]  the component's diagnostic lines (5 shows the tool's output)
#include <CLI/CLI.hpp>
#include <iostream>
#include <stdexcept>

#include "commands.h"
#include "platform/environment.h"
#include "preset_batch_options.h"

using namespace muravel_cli;

namespace {

// "LEVEL" or "LEVEL:FILE": switches the logging bridge next to this program on for the run.
void SwitchLoggingOn(const std::string& setting) {
    const std::size_t colon = setting.find(':');
    platform::SetEnvironmentVariable("MURAVEL_LOG_LEVEL", setting.substr(0, colon));
    if (colon != std::string::npos)
        platform::SetEnvironmentVariable("MURAVEL_LOG_FILE", setting.substr(colon + 1));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Muravel: probe, convert and capture media with the Muravel component"};
    app.require_subcommand(1);
    std::string log;
    app.add_option("--log", log, "Show the component's log: LEVEL (1-6) or LEVEL:FILE");

    bool json = false;
    std::string file;
    CLI::App* probe = app.add_subcommand("probe", "What the component finds in a media file");
    probe->add_option("file", file, "Media file")->required();
    probe->add_flag("--json", json, "One JSON object with the component's property names");

    CLI::App* formats = app.add_subcommand("formats", "The output formats of the catalogue");
    formats->add_flag("--json", json, "As JSON");

    TConvertOptions o;
    CLI::App* convert = app.add_subcommand("convert", "Convert a media file");
    convert->add_option("input", o.input, "Input file")->required();
    convert->add_option("output", o.output, "Output file")->required();
    convert->add_option("--video", o.video,
                        "Video format: code or name (h264-main, mpeg4, "
                        "webm, ..., none); default from OUT's extension");
    convert->add_option("--audio", o.audio, "Audio format: code or name (aac, mp3, ..., none)");
    convert->add_option("--size", o.size, "Picture size WIDTHxHEIGHT (default: the input's)");
    convert->add_flag("--keep-aspect", o.keepAspect, "Keep the picture's shape (bars if needed)");
    convert->add_option("--fps", o.fps, "Frame rate");
    convert->add_option("--video-bitrate", o.videoBitrate, "Video bit rate in bit/s");
    convert->add_option("--audio-bitrate", o.audioBitrate, "Audio bit rate in bit/s");
    convert->add_option("--sample-rate", o.sampleRate, "Audio sample rate in Hz");
    convert->add_option("--channels", o.channels, "Audio channels");
    convert->add_option("--start", o.start, "Start at this many seconds");
    convert->add_option("--duration", o.duration, "Convert this many seconds");
    convert->add_option("--title", o.title);
    convert->add_option("--artist", o.artist);
    convert->add_option("--album", o.album);
    convert->add_option("--comment", o.comment);
    convert->add_option("--year", o.year);
    convert->add_option("--track", o.track);
    convert->add_flag("--same-quality", o.sameQuality, "Keep the input's video quality");
    convert->add_option("--extra", o.extra, "Further ffmpeg options, inserted before the output");
    convert->add_option("--video-stream", o.videoStreams,
                        "Input video stream to convert (repeatable)");
    convert->add_option("--audio-stream", o.audioStreams,
                        "Input audio stream to convert (repeatable)");
    convert->add_flag("--gpu", o.gpu, "Allow the GPU road for H.264 outputs");
    convert->add_flag("--direct", o.direct, "Through the direct transcoder entry");
    const CPresetBatchOptions presetsAndBatches(app, *convert, o);

    std::string frameInput, frameOutput;
    double frameTime = 0;
    CLI::App* frame = app.add_subcommand("frame", "Save one picture as a JPEG");
    frame->add_option("input", frameInput, "Input file")->required();
    frame->add_option("time", frameTime, "Position in seconds")->required();
    frame->add_option("output", frameOutput, "JPEG file")->required();

    CLI::App* gpuCommand =
        app.add_subcommand("gpu", "What the GPU probe finds: the GPU library, its GPU, the ratio");

    CLI::App* registerCommand =
        app.add_subcommand("register", "Register the module for hosts that create it by ProgID");
    CLI::App* unregisterCommand = app.add_subcommand("unregister", "Remove the registration");

    CLI11_PARSE(app, argc, argv);
    if (!log.empty()) SwitchLoggingOn(log);
    if (presetsAndBatches.PresetsAsked()) return presetsAndBatches.ListPresets();
    try {
        const CComponent component;
        if (*probe) return Probe(component, file, json);
        if (*formats) return Formats(component, json);
        if (*convert) return presetsAndBatches.Convert(component);
        if (*frame) return Frame(component, frameInput, frameTime, frameOutput);
        if (*gpuCommand) return Gpu(component);
        if (*registerCommand) return Register(component, true);
        if (*unregisterCommand) return Register(component, false);
    } catch (const std::exception& error) {
        std::cerr << "muravel: " << error.what() << "\n";
        return 1;
    }
    return 2;
}
