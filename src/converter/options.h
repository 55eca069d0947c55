// Extended options: a locked map from option name to value whose names compare without regard
// to case, and the helpers that read and name them.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Orders option names: a shorter name first; between names of equal length, the first
// character that differs after upper-casing (ctype<wchar_t> of the default locale) decides.
// Names that differ only in case are the same name.
struct COptionsKeyCmp {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
    // True when `a` and `b` are the same name under this order.
    static bool Equivalent(std::wstring_view a, std::wstring_view b);
};

using TOptionsMap = std::map<std::wstring, std::wstring, COptionsKeyCmp>;

namespace coreutil {

// A data item and the lock its users hold for a whole lookup, update or walk.
template <typename T>
class CSafeDataHolder {
  public:
    CSafeDataHolder() = default;
    CSafeDataHolder(const CSafeDataHolder&) = delete;
    CSafeDataHolder& operator=(const CSafeDataHolder&) = delete;
    virtual ~CSafeDataHolder() = default;

    // Runs `use` on the data with the lock held and returns what it returns.
    template <typename Use>
    decltype(auto) With(Use&& use) {
        std::lock_guard lock(m_lock);
        return use(m_data);
    }
    template <typename Use>
    decltype(auto) With(Use&& use) const {
        std::lock_guard lock(m_lock);
        return use(static_cast<const T&>(m_data));
    }

  private:
    mutable std::mutex m_lock;
    T m_data{};
};

}  // namespace coreutil

using COptionsHolder = coreutil::CSafeDataHolder<TOptionsMap>;

// The names of the video options the converter knows.
inline constexpr wchar_t kSameVideoQualityOption[] = L"SAME_VIDEO_QUALITY";
inline constexpr wchar_t kAdditionalCmdLineOption[] = L"FFMPEG_ADDITIONAL_CMD_LINE";
// "classic" or "current": the converter tool's dialect of arguments, when its version misleads.
inline constexpr wchar_t kToolDialectOption[] = L"FFMPEG_DIALECT";

// True for "true", "ok" or "yes" in any case; the value is not trimmed.
bool IsOptionTrue(std::wstring_view value);
// The value of the option `name`, empty when the holder has no such option.
std::wstring OptionValue(const COptionsHolder& options, const wchar_t* name);

// Removes leading and trailing control characters 7 to 13 and blanks.
std::wstring TrimOptionName(std::wstring_view name);

// A copy of the option's value under the holder's lock; empty when the name is not a key.
std::wstring ReadOption(const COptionsHolder& options, const std::wstring& name);

// Empties every value; the keys stay.
void ClearOptionValues(COptionsHolder& options);
