// The C runtime's locale, made the calling thread's own (_configthreadlocale), together with the
// thread's Win32 locale.
#include "platform/thread_locale.h"

#include <locale.h>
#include <windows.h>

#include <string>

namespace platform {

namespace {

// What a scope put in place and what it found.
struct TLocaleState {
    int threadMode = 0;  // the thread's _configthreadlocale setting
    std::string crtName;
    LCID threadLocale = 0;
};

}  // namespace

CThreadLocaleScope::CThreadLocaleScope() : CThreadLocaleScope("C") {}

CThreadLocaleScope::CThreadLocaleScope(const char* localeName) {
    auto previous = new TLocaleState;
    previous->threadMode = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char* current = ::setlocale(LC_ALL, nullptr);
    previous->crtName = current ? current : "C";
    previous->threadLocale = ::GetThreadLocale();
    if (!localeName || !::setlocale(LC_ALL, localeName)) {
        ::_configthreadlocale(previous->threadMode);
        delete previous;
        return;
    }
    // "C" stands for the system's default in the Win32 sense as well.
    ::SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    m_previous = previous;
    m_locale = previous;  // Active(): non-null
}

CThreadLocaleScope::~CThreadLocaleScope() {
    if (!m_previous) return;
    auto previous = static_cast<TLocaleState*>(m_previous);
    ::setlocale(LC_ALL, previous->crtName.c_str());
    ::SetThreadLocale(previous->threadLocale);
    ::_configthreadlocale(previous->threadMode);
    delete previous;
}

std::string ThreadLocaleName() {
    const char* name = ::setlocale(LC_CTYPE, nullptr);
    return name ? name : "";
}

}  // namespace platform
