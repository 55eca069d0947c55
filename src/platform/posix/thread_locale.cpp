/*
 * Switches the calling thread to a named locale, "C" by default, and back again when the scope
 * ends. Other threads are unaffected, so a scope must be destroyed on the thread that created it,
 * and nested scopes in reverse order.
 */
#include "platform/thread_locale.h"

#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {
// The locale the system stands for when no user or thread setting applies.
constexpr const char* kSystemDefaultLocale = "C";
}  // namespace

CThreadLocaleScope::CThreadLocaleScope() : CThreadLocaleScope(kSystemDefaultLocale) {}

CThreadLocaleScope::CThreadLocaleScope(const char* localeName) {
    locale_t locale = newlocale(LC_ALL_MASK, localeName, static_cast<locale_t>(nullptr));
    // When either call fails, the thread keeps its locale and the destructor finds nothing to
    // undo.
    if (locale == static_cast<locale_t>(nullptr)) return;
    locale_t previous = uselocale(locale);
    if (previous == static_cast<locale_t>(nullptr)) {
        freelocale(locale);
        return;
    }
    m_locale = locale;
    m_previous = previous;
}

CThreadLocaleScope::~CThreadLocaleScope() {
    if (!m_locale) return;
    // The thread must leave the locale before it is freed.
    uselocale(static_cast<locale_t>(m_previous));
    freelocale(static_cast<locale_t>(m_locale));
}

std::string ThreadLocaleName() {
#if defined(_NL_LOCALE_NAME)
    const char* name = nl_langinfo(_NL_LOCALE_NAME(LC_CTYPE));
#else
    // Without that glibc item, this gives the name of the character encoding instead of the
    // locale's.
    const char* name = nl_langinfo(CODESET);
#endif
    return name ? name : "";
}

}  // namespace platform
