// How the automation functions (SysAllocString, VariantClear, ...) are declared. On Windows they
// are the system's, imported from oleaut32: a client hands us strings and variants the system
// allocated and frees with the system what we return, so there must be one allocator. Their
// declarations use our own types, which have the system's sizes and layouts; with C linkage and
// the standard call the import names are the system's. Elsewhere they are our own functions.
#pragma once

#if defined(_WIN32)
#define MURAVEL_AUTOMATION_API extern "C" __declspec(dllimport)
#define MURAVEL_AUTOMATION_CALL __stdcall
#else
#define MURAVEL_AUTOMATION_API
#define MURAVEL_AUTOMATION_CALL
#endif
