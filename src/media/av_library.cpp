#include "media/av_library.h"

#include <string>

#include "media/av_exception.h"
#include "platform/dynamic_library.h"
#include "platform/module_path.h"
#include "platform/text.h"

namespace media {

namespace {

std::wstring Wide(const std::string& text) { return platform::AnsiToWide(text); }

// FFmpeg packs its versions as major << 16 | minor << 8 | micro.
std::wstring VersionText(unsigned version) {
    return std::to_wstring(version >> 16) + L"." + std::to_wstring((version >> 8) & 0xFF) + L"." +
           std::to_wstring(version & 0xFF);
}

}  // namespace

CAVLibrary::CAVLibrary(const std::string& fileName, const char* versionFunction,
                       unsigned expectedMajor)
    : m_hModule(platform::DynamicLibrary::Load(fileName)) {
    // Without a library there is no module to name; like the system's own lookup of a null
    // module, the error then names the host's executable.
    if (!m_hModule)
        throw AVException(Wide(versionFunction), Wide(platform::HostExecutablePath().string()));
    const auto version = Bind<unsigned (*)()>(versionFunction)();
    if ((version >> 16) != expectedMajor) {
        const std::wstring module = Wide(FilePath().string());
        throw AVException(Wide(versionFunction), module,
                          L"Module " + module + L": version " + VersionText(version) +
                              L" does not match major version " + std::to_wstring(expectedMajor) +
                              L" the component was built for");
    }
}

CAVLibrary::~CAVLibrary() = default;

void* CAVLibrary::Address(const char* name) const {
    if (void* address = m_hModule->Symbol(name)) return address;
    throw AVException(Wide(name), Wide(FilePath().string()));
}

const std::filesystem::path& CAVLibrary::FilePath() const { return m_hModule->FilePath(); }

}  // namespace media
