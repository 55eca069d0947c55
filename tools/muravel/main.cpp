// muravel: the component as a host application uses it.
//
//     muravel probe FILE... [--json]
//     muravel formats [--json]
//     muravel convert IN OUT [--video F] [--audio F] [--size WxH] ... [--direct]
//     muravel frame IN TIME OUT.jpg
//     muravel gpu
//     muravel register | unregister
//     muravel help [COMMAND]
//     --log LEVEL[:FILE]  the component's diagnostic lines (5 shows the tool's output)
//     -y / -n             overwrite an existing output / never overwrite one
// The options of the program itself are taken before or after the command's.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.h"
#include "failure_report.h"
#include "host/program_support.h"
#include "preset_batch_options.h"
#include "usage.h"

using namespace muravel_cli;

namespace {

constexpr char kVersionText[] = "muravel 1.0 (the Muravel component's host program)";

// The component stamps its configured web address as the comment of every output whose input
// has none; muravel leaves users' files without it unless they ask (--comment, or the variable).
void LeaveOutDefaultComment() {
    if (!std::getenv("MURAVEL_DEFAULT_COMMENT"))
        host::SetEnvironmentVariable("MURAVEL_DEFAULT_COMMENT", "");
}

// The convert command and its options, read into `o`.
CLI::App* AddConvertCommand(CLI::App& app, TConvertOptions& o) {
    CLI::App* convert = app.add_subcommand("convert", "Convert a media file");
    convert->add_option("input", o.input, "Input file")->required();
    convert->add_option("output", o.output, "Output file")->required();
    convert->add_option("--video", o.video,
                        "Video format: code or name (h264-main, mpeg4, "
                        "webm, ..., none); default from OUT's extension");
    convert->add_option("--audio", o.audio, "Audio format: code or name (aac, mp3, ..., none)");
    convert->add_option("--size", o.size,
                        "Picture size WIDTHxHEIGHT, made even (default: the input's)");
    convert->add_flag("--keep-aspect", o.keepAspect, "Keep the picture's shape (bars if needed)");
    convert->add_option("--fps", o.fps, "Frame rate")->transform(NumberValue(0.1, 1000));
    convert->add_option("--video-bitrate", o.videoBitrate, "Video bit rate in bit/s: 800k, 2M")
        ->transform(BitRateValue());
    convert->add_option("--audio-bitrate", o.audioBitrate, "Audio bit rate in bit/s: 128k")
        ->transform(BitRateValue());
    convert->add_option("--sample-rate", o.sampleRate, "Audio sample rate in Hz: 44100, 48k")
        ->transform(SampleRateValue());
    convert->add_option("--channels", o.channels, "Audio channels")->transform(NumberValue(1, 8));
    convert->add_option("--start", o.start, "Start here: seconds or [HH:]MM:SS[.mmm]")
        ->transform(ClockTimeValue());
    convert->add_option("--duration", o.duration, "Convert this long: seconds or [HH:]MM:SS[.mmm]")
        ->transform(ClockTimeValue());
    convert->add_option("--title", o.title);
    convert->add_option("--artist", o.artist);
    convert->add_option("--album", o.album);
    convert->add_option("--comment", o.comment);
    convert->add_option("--year", o.year)->transform(NumberValue(1, 9999));
    convert->add_option("--track", o.track)->transform(NumberValue(1, 9999));
    convert->add_flag("--same-quality", o.sameQuality, "Keep the input's video quality");
    convert->add_option("--extra", o.extra, "Further ffmpeg options, inserted before the output");
    convert->add_option("--video-stream", o.videoStreams,
                        "Input video stream to convert, numbered as probe shows (repeatable)");
    convert->add_option("--audio-stream", o.audioStreams,
                        "Input audio stream to convert, numbered as probe shows (repeatable); "
                        "the default video stays");
    convert->add_flag("--gpu", o.gpu, "Allow the GPU road for H.264 outputs");
    convert->add_flag("--direct", o.direct, "Through the direct transcoder entry");
    return convert;
}

int Main(int argc, char** argv) {
    CLI::App app{"Muravel: probe, convert and capture media with the Muravel component"};
    app.require_subcommand(1);
    app.footer(StatusTable());
    app.set_version_flag("-V,--version", kVersionText);
    std::string log;
    app.add_option("--log", log, "Show the component's log: LEVEL (1-6) or LEVEL:FILE")
        ->transform(LogSettingValue());
    TOverwrite overwrite;
    CLI::Option* yes = app.add_flag("-y,--overwrite", overwrite.always,
                                    "Overwrite an existing output without asking");
    app.add_flag("-n,--no-overwrite", overwrite.never, "Never overwrite an existing output")
        ->excludes(yes);

    bool json = false;
    std::vector<std::string> files;
    CLI::App* probe = app.add_subcommand("probe", "What the component finds in media files");
    probe->add_option("file", files, "Media files")->required();
    probe->add_flag("--json", json,
                    "JSON with the component's property names (an array for several files)");

    CLI::App* formats = app.add_subcommand("formats", "The output formats of the catalogue");
    formats->add_flag("--json", json, "As JSON");

    TConvertOptions o;
    CLI::App* convert = AddConvertCommand(app, o);
    const CPresetBatchOptions presetsAndBatches(app, *convert, o);

    std::string frameInput, frameOutput;
    double frameTime = 0;
    CLI::App* frame = app.add_subcommand("frame", "Save one picture as a JPEG");
    frame->add_option("input", frameInput, "Input file")->required();
    frame->add_option("time", frameTime, "Position: seconds or [HH:]MM:SS[.mmm]")
        ->required()
        ->transform(ClockTimeValue());
    frame->add_option("output", frameOutput, "JPEG file (.jpg or .jpeg)")->required();

    CLI::App* gpuCommand =
        app.add_subcommand("gpu", "What the GPU probe finds: the GPU library, its GPU, the ratio");

    CLI::App* registerCommand =
        app.add_subcommand("register", "Register the module for hosts that create it by ProgID");
    CLI::App* unregisterCommand = app.add_subcommand("unregister", "Remove the registration");

    std::string helpTopic;
    CLI::App* helpCommand = AddHelpCommand(app, helpTopic);
    // The program's own options after a command's arguments too.
    for (CLI::App* command : app.get_subcommands({})) command->fallthrough();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return AnswerParseError(app, error, argc, argv);
    }
    if (*helpCommand) return ShowHelp(app, helpTopic);
    if (presetsAndBatches.PresetsAsked()) return presetsAndBatches.ListPresets();
    LeaveOutDefaultComment();
    try {
        const CLogCapture capture(log);
        UseLogCapture(&capture);
        struct TForget {
            ~TForget() { UseLogCapture(nullptr); }
        } forget;
        const CComponent component;
        if (*probe) return Probe(component, files, json);
        if (*formats) return Formats(component, json);
        o.overwrite = overwrite;
        if (*convert) return presetsAndBatches.Convert(component);
        if (*frame) return Frame(component, frameInput, frameTime, frameOutput, overwrite);
        if (*gpuCommand) return Gpu(component);
        if (*registerCommand) return Register(component, true);
        if (*unregisterCommand) return Register(component, false);
    } catch (const std::exception& error) {
        std::cerr << "muravel: " << error.what() << "\n";
        return kStatusFailed;
    }
    return kStatusUsage;
}

}  // namespace

#if defined(_WIN32)
// Windows hands the arguments over in UTF-16 (wmain, linked with -municode); the program and the
// component's narrow names speak UTF-8, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(host::WideToUtf8Lossy(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return Main(argc, pointers.data());
}
#else
// NOLINTNEXTLINE(bugprone-exception-escape): an unforeseen one ends the program, by design
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
