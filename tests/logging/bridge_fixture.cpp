/*
 * Gives each logger test its own directory and points the process environment at it, so a logger
 * built afterwards reads its settings and finds its bridge there. SetUp makes the directory and
 * exports the paths, helpers copy a bridge library in or write the shared directory value, and
 * LogLines reads back what was logged. The environment belongs to the whole process, so two of
 * these tests can't run at once in one process.
 */
#include "bridge_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "logging/bridge_api.h"
#include "platform/dynamic_library.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace logging_test {

namespace {

constexpr const char* kEnvironment[] = {"MURAVEL_REGISTRY", "MURAVEL_COMMON_FILES",
                                        "MURAVEL_LOG_FILE", "MURAVEL_LOG_LEVEL"};

fs::path FreshDirectory() {
    std::random_device random;
    // A directory that already has the drawn name makes create_directory return false and leads to
    // another draw. Other failures throw, so they can't loop forever.
    for (;;) {
        fs::path dir = fs::temp_directory_path() / ("muravel-logging-" + std::to_string(random()));
        if (fs::create_directory(dir)) return dir;
    }
}

}  // namespace

fs::path BuiltBridge() {
    const char* binDir = std::getenv("MURAVEL_BIN_DIR");
    EXPECT_TRUE(binDir) << "MURAVEL_BIN_DIR must name the build's bin directory";
    // EXPECT_TRUE records the failure but carries on, and fs::path must not be built from a null
    // pointer, hence the fallback.
    return fs::path(binDir ? binDir : ".") /
           platform::SharedLibraryFileName(logger::bridge::kLibraryBaseName);
}

fs::path BridgeWithoutLevelEnabled() { return MURAVEL_BRIDGE_WITHOUT_LEVEL_ENABLED; }

fs::path InstallBridge(const fs::path& directory, const fs::path& library) {
    const fs::path target =
        directory / "Dll" / platform::SharedLibraryFileName(logger::bridge::kLibraryBaseName);
    fs::create_directories(target.parent_path());
    fs::copy_file(library, target, fs::copy_options::overwrite_existing);
    return target;
}

bool IsMapped(const fs::path& file) {
#ifdef _WIN32
    // A module is found by its full path while it is loaded.
    return ::GetModuleHandleW(fs::canonical(file).make_preferred().c_str()) != nullptr;
#else
    // The maps file lists resolved paths, so links must be resolved before comparing. canonical
    // throws when the file is gone, so ask before deleting the library.
    const std::string wanted = fs::canonical(file).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // The path is the last field of a maps line, so only the tail is compared. The length test
        // comes first because the subtraction would wrap on a shorter line.
        if (line.size() >= wanted.size() &&
            line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
    }
    return false;
#endif
}

void BridgeFixture::SetUp() {
    m_dir = FreshDirectory();
    m_commonFiles = m_dir / "common";
    fs::create_directory(m_commonFiles);
    m_logFile = m_dir / "log.txt";
    setenv("MURAVEL_REGISTRY", (m_dir / "registry").c_str(), 1);
    setenv("MURAVEL_COMMON_FILES", m_commonFiles.c_str(), 1);
    setenv("MURAVEL_LOG_FILE", m_logFile.c_str(), 1);
    SetBridgeLevel(4);
}

void BridgeFixture::TearDown() {
    for (const char* name : kEnvironment) unsetenv(name);
    // With an error code, remove_all reports failure instead of throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
}

void BridgeFixture::SetSharedDir(const std::wstring& value) {
    platform::Registry registry(m_dir / "registry");
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(registry.WriteString(platform::RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick\\",
                                   L"SharedDir", value),
              platform::RegistryStatus::Ok);
}

void BridgeFixture::SetBridgeLevel(int level) {
    setenv("MURAVEL_LOG_LEVEL", std::to_string(level).c_str(), 1);
}

std::unique_ptr<logger::CLoggerImpl> BridgeFixture::ConnectedLogger() {
    // The copy must be in place before the logger is constructed, and level 0 is what a logger
    // without a bridge reports.
    InstallBridge(m_commonFiles, BuiltBridge());
    auto logger = std::make_unique<logger::CLoggerImpl>();
    EXPECT_NE(logger->GetLevel(), 0) << "the bridge was not bound";
    return logger;
}

std::vector<std::wstring> BridgeFixture::LogLines() const {
    std::ifstream file(m_logFile, std::ios::binary);
    // The content is kept whole because getline would hide a missing final line end. A file that
    // can't be opened yields no content and so no lines.
    const std::string content{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::wstring> lines;
    std::istringstream stream(content);
    for (std::string line; std::getline(stream, line);) {
        auto wide = platform::Utf8ToWide(line);
        EXPECT_TRUE(wide) << "the log holds invalid UTF-8";
        lines.push_back(wide.value_or(L""));
    }
    EXPECT_TRUE(content.empty() || content.back() == '\n') << "the last line is unfinished";
    return lines;
}

}  // namespace logging_test
