// The calling convention of a C++ virtual method without one of its own, for tests that call a
// slot of a table as a plain function taking the object first: the object in ECX on 32-bit
// Windows (__thiscall), the first argument elsewhere.
#pragma once

#if defined(_WIN32) && defined(__i386__)
#define MURAVEL_TEST_METHOD_CALL __attribute__((thiscall))
#else
#define MURAVEL_TEST_METHOD_CALL
#endif
