#include "conversion/muxer_tag_limits.h"

#include <algorithm>
#include <array>
#include <cwctype>

#include "conversion/text_clip.h"

namespace conversion {

namespace {

enum class EUnit { kUtf8Bytes, kUtf16Units };

struct TLimit {
    std::wstring_view muxer;
    std::string_view key;  // empty: every key
    std::size_t limit;
    EUnit unit;
};

// Each from the muxer's length fields. MPEG-TS writes the title as the service name into a
// service descriptor whose 8-bit length also holds the service type, the provider ("FFmpeg")
// and a length byte and UTF-8 marker for each name: a longer one wraps it and readers lose the
// service's names. Elsewhere 16-bit lengths; ASF and the PSP's title count UTF-16 bytes with the
// terminator (and the PSP's with its atom's 10 bytes).
constexpr std::array kLimits = {
    TLimit{L"mpegts", "title", 245, EUnit::kUtf8Bytes},
    TLimit{L"mov", "", 65535, EUnit::kUtf8Bytes},
    TLimit{L"flv", "", 65535, EUnit::kUtf8Bytes},
    TLimit{L"asf", "", 32766, EUnit::kUtf16Units},
    TLimit{L"psp", "title", 32761, EUnit::kUtf16Units},
};

struct TExtensionMuxer {
    std::wstring_view extension;
    std::wstring_view muxer;
};

constexpr std::array kExtensionMuxers = {
    TExtensionMuxer{L"ts", L"mpegts"},  TExtensionMuxer{L"m2ts", L"mpegts"},
    TExtensionMuxer{L"mts", L"mpegts"}, TExtensionMuxer{L"mov", L"mov"},
    TExtensionMuxer{L"flv", L"flv"},    TExtensionMuxer{L"asf", L"asf"},
    TExtensionMuxer{L"wma", L"asf"},    TExtensionMuxer{L"wmv", L"asf"},
};

std::string_view Clipped(std::string_view text, const TLimit& limit) {
    return limit.unit == EUnit::kUtf8Bytes ? Utf8Prefix(text, limit.limit)
                                           : Utf16UnitsPrefix(text, limit.limit);
}

}  // namespace

std::vector<TClippedTag> ClipToMuxerLimits(std::vector<TMetadataEntry>& entries,
                                           std::wstring_view muxer) {
    std::vector<TClippedTag> clipped;
    for (const TLimit& limit : kLimits) {
        if (limit.muxer != muxer) continue;
        for (TMetadataEntry& entry : entries) {
            if (!limit.key.empty() && entry.key != limit.key) continue;
            const std::string_view kept = Clipped(entry.value, limit);
            if (kept.size() == entry.value.size()) continue;
            entry.value.resize(kept.size());
            clipped.push_back({entry.key, limit.limit,
                               limit.unit == EUnit::kUtf8Bytes ? "bytes" : "UTF-16 units"});
        }
    }
    return clipped;
}

std::wstring ToolMuxer(std::wstring_view format, std::wstring_view outputFileName) {
    if (!format.empty()) return std::wstring(format.substr(0, format.find(L',')));
    const std::size_t dot = outputFileName.rfind(L'.');
    if (dot == std::wstring_view::npos) return {};
    std::wstring extension(outputFileName.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    for (const TExtensionMuxer& known : kExtensionMuxers)
        if (known.extension == extension) return std::wstring(known.muxer);
    return {};
}

}  // namespace conversion
