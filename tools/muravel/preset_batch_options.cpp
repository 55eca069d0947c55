/*
 * Adds the preset, batch, quality and progress options to the command line and runs the convert
 * command they shape. The constructor ties the options to members or to the caller's settings,
 * parsing fills them in, and only then do PresetsAsked and Convert have something to read. Convert
 * applies the preset first, then either hands one input and output to a single conversion or
 * gathers the names into a batch plan. Combinations the parser lets through but convert cannot use
 * end in a message and the usage status.
 */
#include "preset_batch_options.h"

#include <iostream>

#include "batch.h"
#include "conversion_defaults.h"
#include "presets.h"

namespace muravel_cli {

namespace {

constexpr int kUsageStatus = 2;

// Returns the status so that a caller can report and leave in one statement.
int Usage(const std::string& message) {
    std::cerr << "muravel: " << message << "\n";
    return kUsageStatus;
}

// Shows `text` as the default of `command`'s option `name` in the help, where the option is.
void DescribeDefault(CLI::App& command, const std::string& name, const std::string& text) {
    // A missing option gives null here and is passed over. default_str changes only the text shown
    // in the help, not the value the option starts with.
    if (CLI::Option* option = command.get_option_no_throw(name)) option->default_str(text);
}

// Has to run after the options are added, because it looks them up by name.
void DescribeDefaults(CLI::App& app, CLI::App& convert) {
    DescribeDefault(app, "--log", "off");
    DescribeDefault(convert, "--video", "from OUT's extension");
    DescribeDefault(convert, "--audio", "from OUT's extension");
    DescribeDefault(convert, "--size", "the input's");
    DescribeDefault(convert, "--fps", "the input's");
    DescribeDefault(convert, "--video-bitrate", "H.264: constant quality; others: the input's");
    DescribeDefault(convert, "--audio-bitrate", "AAC: 128000; others: the encoder's");
    DescribeDefault(convert, "--sample-rate", "the input's");
    DescribeDefault(convert, "--channels", "the input's");
    DescribeDefault(convert, "--start", "0");
    DescribeDefault(convert, "--duration", "to the end");
    DescribeDefault(convert, "--extra", "none");
    DescribeDefault(convert, "--video-stream", "the first");
    DescribeDefault(convert, "--audio-stream", "the first");
}

std::string PresetNames() {
    std::string names;
    for (const TPreset& preset : Presets())
        names += (names.empty() ? "" : ", ") + std::string(preset.name);
    return names;
}

}  // namespace

CPresetBatchOptions::CPresetBatchOptions(CLI::App& app, CLI::App& convert, TConvertOptions& o)
    : m_options(o) {
    // The help (and the manual page made from it) names the program, not the path it ran from.
    if (app.get_name().empty()) app.name("muravel");
    m_presets = app.add_subcommand("presets", "The named presets of convert --preset");
    app.set_help_all_flag("--help-all", "This help and every command's");

    convert
        .add_option("--preset", m_preset,
                    "Named settings (see muravel presets); the options given win over them")
        ->check(CLI::IsMember(
            [] {
                std::vector<std::string> names;
                for (const TPreset& preset : Presets()) names.emplace_back(preset.name);
                return names;
            }(),
            CLI::ignore_case))
        ->default_str("none");
    convert
        .add_option("--quality", o.quality,
                    "H.264 constant quality, 1-51 (lower: better and larger); wins over "
                    "--video-bitrate")
        ->check(CLI::Range(1, 51))
        ->default_str(std::to_string(kDefaultQuality) + " unless --video-bitrate");
    convert
        .add_option("--progress", m_progress,
                    "auto (a bar on a terminal, a line every few seconds elsewhere), bar, lines, "
                    "json (one object per line on standard output) or none")
        ->check(CLI::IsMember({"auto", "bar", "lines", "json", "none"}))
        ->type_name("MODE")
        ->default_str("auto");
    convert.add_option("more", m_moreInputs,
                       "Further inputs of a batch (with --to or --output-pattern)");
    convert.add_option("--to", m_directory,
                       "Batch: write every output into DIR (IN and OUT are then both inputs)");
    convert.add_option("--format", m_extension, "Batch: the outputs' extension")
        ->type_name("EXT")
        ->default_str("the preset's, else mp4");
    convert
        .add_option("--output-pattern", m_pattern,
                    "Batch: each output's name; {name}, {ext} and {dir} are the input's, "
                    "{n} its place in the batch")
        ->type_name("PATTERN");
    convert.add_option("-j,--jobs", m_jobs, "Batch: conversions at once")
        ->check(CLI::Range(1, 64))
        ->default_str("1");
    // In a batch the second name is an input too.
    if (CLI::Option* output = convert.get_option_no_throw("output")) output->required(false);
    DescribeDefaults(app, convert);
}

// A CLI::App converts to true once it has been parsed, so the answer means something only after
// parsing.
bool CPresetBatchOptions::PresetsAsked() const { return m_presets && *m_presets; }

// The qualifier reaches the free function; without it the method would call itself.
int CPresetBatchOptions::ListPresets() const { return muravel_cli::ListPresets(); }

int CPresetBatchOptions::Convert(const CComponent& component) const {
    // The preset and the progress mode go into a copy, so the caller's settings stay as parsed.
    TConvertOptions o = m_options;
    o.progress = ProgressModeFromText(m_progress).value_or(EProgressMode::kAuto);
    const TPreset* preset = m_preset.empty() ? nullptr : FindPreset(m_preset);
    if (!m_preset.empty() && !preset)
        return Usage("no preset '" + m_preset + "' (presets: " + PresetNames() + ")");
    // Comes after parsing, when it is settled which options the user gave and which are still open
    // for the preset.
    if (preset) ApplyPreset(*preset, o);

    const bool batch = !m_directory.empty() || !m_pattern.empty();
    if (!batch) {
        if (!m_extension.empty() || m_jobs != 1)
            return Usage(
                "--format and --jobs name the outputs of a batch: add --to DIR or "
                "--output-pattern");
        // The constructor made the output optional so that "convert IN --to DIR" parses; a single
        // conversion therefore has to insist on it here.
        if (o.output.empty())
            return Usage(
                "convert wants IN and OUT: the output file is missing (or give several inputs with "
                "--to DIR)");
        if (!m_moreInputs.empty())
            return Usage(
                "convert takes one IN and one OUT; for several inputs add --to DIR or "
                "--output-pattern");
        return o.direct ? ConvertDirect(component, o) : muravel_cli::Convert(component, o);
    }
    TBatchPlan plan;
    // The parser fills IN, OUT and the rest in turn, so "a.avi b.avi c.avi --to DIR" arrives as
    // input, output and one further input. Joining them in this sequence restores the order typed.
    plan.inputs.push_back(o.input);
    if (!o.output.empty()) plan.inputs.push_back(o.output);
    plan.inputs.insert(plan.inputs.end(), m_moreInputs.begin(), m_moreInputs.end());
    plan.directory = m_directory;
    // --format wins over the preset's extension, and mp4 serves when there is neither.
    plan.extension = !m_extension.empty() ? m_extension : preset ? preset->extension : "mp4";
    // Lets ".mkv" and "mkv" mean the same.
    if (!plan.extension.empty() && plan.extension.front() == '.') plan.extension.erase(0, 1);
    plan.pattern = m_pattern;
    plan.jobs = m_jobs;
    return RunBatch(component, o, plan);
}

}  // namespace muravel_cli
