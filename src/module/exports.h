// The module's exported entry points, as a host finds them by name.
#pragma once

#include "com/interfaces.h"

#if defined(_WIN32)
#define MURAVEL_EXPORT  // Muravel.def names every export
#else
#define MURAVEL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT STDMETHODCALLTYPE DllCanUnloadNow();
HRESULT STDMETHODCALLTYPE DllRegisterServer();
HRESULT STDMETHODCALLTYPE DllUnregisterServer();
}

// Signatures for hosts that bind the entry points at run time.
using DllGetClassObjectFunction = HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, void**);
using DllCanUnloadNowFunction = HRESULT STDMETHODCALLTYPE();
using DllRegisterServerFunction = HRESULT STDMETHODCALLTYPE();
using DllUnregisterServerFunction = HRESULT STDMETHODCALLTYPE();
