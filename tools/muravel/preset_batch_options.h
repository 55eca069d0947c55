// The options of presets, batches, constant quality and progress, added to the parser by one
// call, and the convert command they shape: a preset applied, then one conversion or a batch.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "commands.h"

namespace muravel_cli {

class CPresetBatchOptions {
  public:
    // Adds `muravel presets` to `app` and the options to `convert`, whose settings are
    // `options`; describes the defaults of convert's options in its help. Both must outlive
    // this object, which must not move (the parser writes into it).
    CPresetBatchOptions(CLI::App& app, CLI::App& convert, TConvertOptions& options);
    CPresetBatchOptions(const CPresetBatchOptions&) = delete;
    CPresetBatchOptions& operator=(const CPresetBatchOptions&) = delete;

    // muravel presets was asked for (it needs no component).
    bool PresetsAsked() const;
    int ListPresets() const;

    // muravel convert, after parsing: the preset, then one conversion or the batch.
    int Convert(const CComponent& component) const;

  private:
    CLI::App* m_presets = nullptr;
    TConvertOptions& m_options;
    std::string m_preset;
    std::string m_progress = "auto";
    std::vector<std::string> m_moreInputs;
    std::string m_directory;
    std::string m_extension;
    std::string m_pattern;
    int m_jobs = 1;
};

}  // namespace muravel_cli
