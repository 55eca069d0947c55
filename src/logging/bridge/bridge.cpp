// The logging bridge library: the six C functions the component's logger binds at run time.
//
// Its configuration is read each time a logger starts it (InitLogger):
//   MURAVEL_LOG_LEVEL  the level, a decimal integer: lines at this level or below are kept.
//                      Unset or not a number: the bridge stays stopped (level 0, nothing is
//                      written), so logging costs nothing unless asked for.
//   MURAVEL_LOG_FILE   the file each line is appended to as "<level> <tag> <text>\n" in UTF-8;
//                      unset or empty: standard error.
// The bridge is started while at least one logger holds it (InitLogger not yet matched by
// FreeLogger). Every function may be called from several threads at once.
//
// Built with ORV_BRIDGE_OMIT_LEVEL_ENABLED it lacks IsLoggerLevelEnabled, which a logger must
// refuse; the tests use that variant.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>

#include "logging/bridge_api.h"

#if defined(_WIN32)
#define ORV_BRIDGE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORV_BRIDGE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

std::mutex g_lock;       // guards everything below and the output
int g_nOpenLoggers = 0;  // InitLogger calls not yet matched by FreeLogger
bool g_bConfigured = false;
std::string g_logFile;
std::atomic<int> g_nLevel{0};  // the level reported, 0 while stopped

// The configured level, or false when the variable is unset or not an integer.
bool ReadLevel(int& level) {
    const char* text = std::getenv("MURAVEL_LOG_LEVEL");
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    level = static_cast<int>(value);
    return true;
}

void AppendUtf8(std::string& out, const wchar_t* text) {
    for (; text && *text; ++text) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): wchar_t, not char; every value is kept
        auto c = static_cast<std::uint32_t>(*text);
        // A 16-bit wchar_t (Windows) is UTF-16: a surrogate pair is one character.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 &&
            text[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(text[1]) - 0xDC00);
            ++text;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

// Called with g_lock held. The file is opened per line so that readers always see whole lines
// and the file may be moved away between lines.
void Output(const std::string& line) {
    if (g_logFile.empty()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return;
    }
    if (std::FILE* file = std::fopen(g_logFile.c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

}  // namespace

ORV_BRIDGE_EXPORT int InitLogger() {
    std::lock_guard lock(g_lock);
    ++g_nOpenLoggers;
    int level = 0;
    g_bConfigured = ReadLevel(level);
    const char* file = std::getenv("MURAVEL_LOG_FILE");
    g_logFile = file ? file : "";
    g_nLevel = g_bConfigured ? level : 0;
    return 0;
}

ORV_BRIDGE_EXPORT int FreeLogger() {
    std::lock_guard lock(g_lock);
    if (g_nOpenLoggers > 0 && --g_nOpenLoggers == 0) {
        g_bConfigured = false;
        g_nLevel = 0;
    }
    return 0;
}

ORV_BRIDGE_EXPORT int GetLoggerLevel() { return g_nLevel; }

#ifndef ORV_BRIDGE_OMIT_LEVEL_ENABLED
ORV_BRIDGE_EXPORT bool IsLoggerLevelEnabled(int level) { return g_nLevel >= level; }
#endif

ORV_BRIDGE_EXPORT bool IsLoggerStarted() {
    std::lock_guard lock(g_lock);
    return g_nOpenLoggers > 0 && g_bConfigured;
}

ORV_BRIDGE_EXPORT int WriteLoggerLine(int level, const wchar_t* tag, const wchar_t* text,
                                      int /*reserved*/) {
    // snprintf, not std::to_string: that one's digit table is a unique symbol, which would make
    // the library impossible to unload.
    char number[16];
    std::snprintf(number, sizeof number, "%d ", level);
    std::string line = number;
    AppendUtf8(line, tag);
    line += ' ';
    AppendUtf8(line, text);
    line += '\n';
    std::lock_guard lock(g_lock);
    if (g_nOpenLoggers == 0 || !g_bConfigured) return 1;
    Output(line);
    return 0;
}

namespace bridge = logger::bridge;
static_assert(std::is_same_v<decltype(InitLogger), bridge::InitLoggerFn>);
static_assert(std::is_same_v<decltype(FreeLogger), bridge::FreeLoggerFn>);
static_assert(std::is_same_v<decltype(GetLoggerLevel), bridge::GetLoggerLevelFn>);
#ifndef ORV_BRIDGE_OMIT_LEVEL_ENABLED
static_assert(std::is_same_v<decltype(IsLoggerLevelEnabled), bridge::IsLoggerLevelEnabledFn>);
#endif
static_assert(std::is_same_v<decltype(IsLoggerStarted), bridge::IsLoggerStartedFn>);
static_assert(std::is_same_v<decltype(WriteLoggerLine), bridge::WriteLoggerLineFn>);
