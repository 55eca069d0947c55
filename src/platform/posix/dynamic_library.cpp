/*
 * Opens shared libraries through the system loader and ties each handle to an object that closes
 * it on destruction. Load takes a path, or a bare name that it tries in LibrarySearchDirectory
 * first; LoadSystem takes bare names only and leaves the search to the loader. Both record the
 * file that was mapped, so the stored path may differ from the requested one.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// dlerror() is per thread; it is read at once after the failing call.
std::string LoaderError(const char* fallback) {
    const char* text = ::dlerror();
    return text ? std::string(text) : std::string(fallback);
}

// The file the loader actually mapped; the requested name is only a guess (a bare name may have
// been found anywhere along the system's path).
fs::path LoadedFilePath(void* handle, const fs::path& requested) {
    link_map* map = nullptr;
    fs::path path = requested;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0]) {
        path = map->l_name;
    }
    std::error_code code;
    // Follows symbolic links, so a name such as libx.so may come back as libx.so.1.2; a path that
    // cannot be resolved is kept as it was.
    fs::path canonical = fs::canonical(path, code);
    return code ? path : canonical;
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const fs::path& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty library path";
        return nullptr;
    }
    fs::path target = path;
    // Only a bare name is redirected, and only if that file exists in the directory; otherwise
    // dlopen gets it unchanged and searches its own path.
    if (!path.has_parent_path()) {
        const fs::path directory = LibrarySearchDirectory();
        std::error_code code;
        if (!directory.empty() && fs::is_regular_file(directory / path, code)) {
            target = directory / path;
        }
    }
    ::dlerror();
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call; RTLD_LOCAL keeps the symbols from resolving references in libraries loaded later.
    void* handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = LoaderError("cannot load library");
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(
        new DynamicLibrary(handle, LoadedFilePath(handle, target)));
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::LoadSystem(const fs::path& fileName,
                                                           std::string* error) {
    if (fileName.empty() || fileName.has_parent_path() || fileName != fileName.filename()) {
        if (error) *error = "not a bare library file name: \"" + fileName.string() + "\"";
        return nullptr;
    }
    // A name without a slash is looked for only along the loader's own path.
    ::dlerror();
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) *error = LoaderError("cannot load library");
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(
        new DynamicLibrary(handle, LoadedFilePath(handle, fileName)));
}

DynamicLibrary::DynamicLibrary(void* handle, fs::path filePath)
    : m_handle(handle), m_filePath(std::move(filePath)) {}

// Pointers obtained from Symbol must not be used after this, as the loader may unmap the image.
DynamicLibrary::~DynamicLibrary() { ::dlclose(m_handle); }

// The search also covers the libraries this one depends on, so a result may come from one of them.
void* DynamicLibrary::Symbol(const char* name) const {
    if (!name) return nullptr;
    return ::dlsym(m_handle, name);
}

std::string SharedLibraryFileName(std::string_view baseName) {
    std::string name = "lib";
    name += baseName;
    name += ".so";
    return name;
}

// For example, "x" and 2 give "libx.so.2".
std::string VersionedLibraryFileName(std::string_view baseName, unsigned major) {
    return SharedLibraryFileName(baseName) + "." + std::to_string(major);
}

}  // namespace platform
