// The calling thread's own locale (the one number formatting and text conversion use on it).
#pragma once

#include <string>

namespace platform {

// Gives the calling thread the system's default locale for the life of the scope and then puts
// back the locale the thread had, whatever happens in between. Scopes nest; each restores what
// it found. Changes no other thread.
class CThreadLocaleScope {
  public:
    CThreadLocaleScope();
    // The named locale instead of the system default ("C.UTF-8"); when it does not exist the
    // thread keeps its locale and Active() is false.
    explicit CThreadLocaleScope(const char* localeName);
    ~CThreadLocaleScope();
    CThreadLocaleScope(const CThreadLocaleScope&) = delete;
    CThreadLocaleScope& operator=(const CThreadLocaleScope&) = delete;

    bool Active() const { return m_locale != nullptr; }

  private:
    void* m_locale = nullptr;    // the locale set by this scope
    void* m_previous = nullptr;  // what the thread had before
};

// The name of the calling thread's locale (for its character classes), e.g. "C" or "C.UTF-8".
std::string ThreadLocaleName();

}  // namespace platform
