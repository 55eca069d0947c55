// The process-wide directory searched first for libraries loaded by bare name.
#include <mutex>

#include "platform/dynamic_library.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

struct SearchDirectory {
    std::mutex mutex;
    fs::path directory;
};

SearchDirectory& TheSearchDirectory() {
    static SearchDirectory instance;
    return instance;
}

}  // namespace

void SetLibrarySearchDirectory(const fs::path& directory) {
    SearchDirectory& search = TheSearchDirectory();
    std::lock_guard lock(search.mutex);
    search.directory = directory;
}

fs::path LibrarySearchDirectory() {
    SearchDirectory& search = TheSearchDirectory();
    std::lock_guard lock(search.mutex);
    return search.directory;
}

}  // namespace platform
