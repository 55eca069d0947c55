#include "platform/module_path.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Internal linkage keeps the address inside whichever image this copy of the code was linked
// into, even when the program and a library loaded into it both carry the platform code.
const char kAnchor = 0;

fs::path Canonical(const fs::path& path) {
    std::error_code code;
    fs::path canonical = fs::canonical(path, code);
    if (!code) return canonical;
    canonical = fs::absolute(path, code);
    return code ? path : canonical.lexically_normal();
}

}  // namespace

fs::path ModuleFilePath() {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(&kAnchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 && map &&
        map->l_name && map->l_name[0] != '\0') {
        return Canonical(map->l_name);
    }
    // The main program's link map has no name (and dladdr would report argv[0]).
    return HostExecutablePath();
}

fs::path ModuleDirectory() { return ModuleFilePath().parent_path(); }

fs::path HostExecutablePath() {
    std::error_code code;
    fs::path path = fs::read_symlink("/proc/self/exe", code);
    return code ? fs::path() : path;
}

fs::path CommonFilesDirectory() {
    const char* dir = std::getenv("MURAVEL_COMMON_FILES");
    return dir && *dir ? fs::path(dir) : fs::path("/usr/local/lib");
}

}  // namespace platform
