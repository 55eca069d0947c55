// Loading shared libraries and looking functions up in them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class DynamicLibrary {
  public:
    // Loads the library at `path`. A bare file name (no directory part) is looked for in the
    // library search directory first (see SetLibrarySearchDirectory), then along the system's
    // usual search path. Returns null on failure and, when `error` is given, the loader's reason.
    static std::unique_ptr<DynamicLibrary> Load(const std::filesystem::path& path,
                                                std::string* error = nullptr);

    // Loads a library of the operating system's own by its bare file name, from the system's
    // directory only (System32 on Windows; the loader's default path elsewhere): never from the
    // library search directory, the program's or the current directory, where a file of the
    // same name could have been put. A name with a directory part is refused.
    static std::unique_ptr<DynamicLibrary> LoadSystem(const std::filesystem::path& fileName,
                                                      std::string* error = nullptr);

    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Address of an exported symbol, null when it is not there.
    void* Symbol(const char* name) const;

    template <typename Function>
    Function* Lookup(const char* name) const {
        return reinterpret_cast<Function*>(Symbol(name));
    }

    // Full file name of the loaded image.
    const std::filesystem::path& FilePath() const { return m_filePath; }

  private:
    DynamicLibrary(void* handle, std::filesystem::path filePath);
    void* m_handle;
    std::filesystem::path m_filePath;
};

// The process-wide directory searched first for libraries loaded by bare file name; empty to
// search only the system's path.
void SetLibrarySearchDirectory(const std::filesystem::path& directory);
std::filesystem::path LibrarySearchDirectory();

// The platform's file name for a shared library of the given base name: "Name" -> "libName.so".
std::string SharedLibraryFileName(std::string_view baseName);

// The file name of a library with its major version in it, as FFmpeg names its libraries:
// "avformat", 59 -> "libavformat.so.59" (POSIX) or "avformat-59.dll" (Windows).
std::string VersionedLibraryFileName(std::string_view baseName, unsigned major);

}  // namespace platform
