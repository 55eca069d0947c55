// File names of the MP3 road: the converter's names as paths of the platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "com/bstr.h"
#include "platform/text.h"

namespace audio {

inline std::wstring Wide(const com::CBstr& text) { return platform::Utf16ToWideLossy(text.View()); }

inline std::filesystem::path FilePath(std::wstring_view name) {
    return platform::WideToUtf8Lossy(name);
}

inline std::filesystem::path FilePath(const com::CBstr& name) { return FilePath(Wide(name)); }

inline std::wstring WideName(const std::filesystem::path& path) {
    return platform::AnsiToWide(path.native());
}

}  // namespace audio
