// Test helpers: a temporary directory removed afterwards, and an environment variable set for
// the length of a scope.
#pragma once

#include <cstdlib>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace platform_test {

// Owns a new directory from construction to destruction. Declare it before the objects that use
// its files, so that it is destroyed after them. It cannot be copied, since the first copy to go
// would delete the directory under the other.
class ScratchDir {
  public:
    ScratchDir() {
        std::random_device random;
        // Two random numbers make it unlikely that test processes running at once share a
        // directory.
        m_path = std::filesystem::temp_directory_path() /
                 ("muravel-platform-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir() {
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // Copied before Set, which may invalidate the pointer from getenv. An empty m_old means
        // the variable was not set, so the destructor removes it.
        if (const char* old = std::getenv(name)) m_old = old;
        Set(name, value);
    }
    ~ScopedEnv() { Set(m_name.c_str(), m_old ? m_old->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    static void Set(const char* name, const char* value) {
#ifdef _WIN32
        // An empty value removes the variable.
        ::_putenv_s(name, value ? value : "");
#else
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
#endif
    }

    std::string m_name;
    std::optional<std::string> m_old;
};

// This process's id, as the names of its temporary files show it.
inline unsigned long OwnProcessId() {
#ifdef _WIN32
    return static_cast<unsigned long>(::_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

inline std::string ReadAll(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored, so comparisons are exact. A file that cannot be
    // opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, std::string_view text) {
    // The temporary stream closes at the end of the statement, so the text is written out on
    // return.
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace platform_test
