// The calling thread's Win32 locale (SetThreadLocale), which the system's calls on the thread
// use. The C runtime this toolchain links (msvcrt) has no locale of a thread's own: its
// setlocale would change every thread, so it is left alone.
#include "platform/thread_locale.h"

#include <windows.h>

#include <string>

#include "platform/text.h"

namespace platform {

namespace {

// A scope's locale and the one it found, kept in the scope's pointers.
void* AsPointer(LCID locale) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(locale));
}
LCID AsLocale(void* pointer) {
    return static_cast<LCID>(reinterpret_cast<std::uintptr_t>(pointer));
}

// "C" is the invariant locale; other names are the system's ("de-DE").
LCID LocaleFromName(const char* name) {
    if (!name) return 0;
    if (std::string_view(name) == "C") return LOCALE_INVARIANT;
    const std::optional<std::wstring> wide = Utf8ToWide(name);
    return wide ? ::LocaleNameToLCID(wide->c_str(), 0) : 0;
}

void Enter(LCID locale, void*& active, void*& previous) {
    const LCID before = ::GetThreadLocale();
    if (locale == 0 || !::SetThreadLocale(locale)) return;
    active = AsPointer(locale);
    previous = AsPointer(before);
}

}  // namespace

CThreadLocaleScope::CThreadLocaleScope() { Enter(::GetSystemDefaultLCID(), m_locale, m_previous); }

CThreadLocaleScope::CThreadLocaleScope(const char* localeName) {
    Enter(LocaleFromName(localeName), m_locale, m_previous);
}

CThreadLocaleScope::~CThreadLocaleScope() {
    if (m_locale) ::SetThreadLocale(AsLocale(m_previous));
}

std::string ThreadLocaleName() {
    const LCID locale = ::GetThreadLocale();
    if (locale == LOCALE_INVARIANT) return "C";
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return "";
    return WideToUtf8Lossy(name);
}

}  // namespace platform
