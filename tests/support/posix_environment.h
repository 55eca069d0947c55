// The POSIX environment calls the tests use, for the Windows build, where tests/CMakeLists.txt
// includes this file in every test source. They change the C run-time library's environment,
// which getenv reads and children inherit; a path's own wide text is taken as it is.
#pragma once

#if defined(_WIN32)
#include <cstdlib>
#include <string>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int setenv(const char* name, const wchar_t* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    const std::string narrow(name);
    const std::wstring wideName(narrow.begin(), narrow.end());  // our variables' names are ASCII
    return _wputenv_s(wideName.c_str(), value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
#endif
