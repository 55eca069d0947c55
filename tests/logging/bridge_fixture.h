// A private world for logger tests: a fresh temporary directory holding the registry file, the
// common files folder and the log file the in-tree bridge appends to, all named through the
// environment the platform layer and the bridge read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logging/logger_impl.h"

namespace logging_test {

namespace fs = std::filesystem;

// The built bridge ($MURAVEL_BIN_DIR) and the test variant lacking IsLoggerLevelEnabled.
fs::path BuiltBridge();
fs::path BridgeWithoutLevelEnabled();

// Copies `library` into <directory>/Dll under the bridge's file name; returns the copy.
fs::path InstallBridge(const fs::path& directory, const fs::path& library);
// Whether the file is mapped into this process, i.e. loaded and not yet unloaded.
bool IsMapped(const fs::path& file);

class BridgeFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void SetSharedDir(const std::wstring& value);
    // Taken up by the bridge when the next logger starts it.
    static void SetBridgeLevel(int level);
    // A logger bound to the built bridge, installed in the common files folder.
    std::unique_ptr<logger::CLoggerImpl> ConnectedLogger();
    // The lines written so far, decoded, without their line ends; empty when there is no file.
    std::vector<std::wstring> LogLines() const;
    bool LogFileExists() const { return fs::exists(m_logFile); }

    fs::path m_dir;
    fs::path m_commonFiles;  // exists and is empty unless a test installs a bridge
    fs::path m_logFile;
};

}  // namespace logging_test
