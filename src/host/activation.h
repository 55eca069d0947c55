// Activation of in-process COM servers for hosts: a ProgID to its CLSID, and the class object
// or a new instance of a registered class, found through HKEY_CLASSES_ROOT of the registry
// ($MURAVEL_REGISTRY). A server module is loaded once, on first use, and unloaded only by
// CoFreeUnusedLibraries when it says it can be. The BSTR and VARIANT functions come with
// muravel_com, which this library brings along.
#pragma once

#include "com/bstr.h"
#include "com/interfaces.h"
#include "com/types.h"

// Server contexts; only in-process servers are served here.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150u);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);

// The CLSID of `progId`'s class: through "CurVer" when the ProgID names its current version,
// else its "CLSID" key. CO_E_CLASSSTRING when the ProgID is not registered or its CLSID text
// is malformed; REGDB_E_READREGDB when the registry cannot be read.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// The class object of `clsid` from its in-process server (InprocServer32). REGDB_E_CLASSNOTREG
// when the class has no in-process server registered or `clsContext` excludes it;
// E_INVALIDARG when server information (a remote machine) is given; CO_E_DLLNOTFOUND when the
// module cannot be loaded; CO_E_ERRORINDLL when it has no DllGetClassObject; otherwise what
// DllGetClassObject returns.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* serverInfo, REFIID iid,
                         void** ppv);

// A new instance through the class object's IClassFactory::CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID iid, void** ppv);

// Unloads every loaded server whose DllCanUnloadNow returns S_OK.
void CoFreeUnusedLibraries();

namespace host {
// How many server modules are loaded now (for diagnostics).
unsigned LoadedServerCount();
}  // namespace host
