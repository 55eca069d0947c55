/*
 * Resolves a ProgID to a CLSID, and a CLSID to a class object or instance, from registry keys
 * under ClassesRoot. CoCreateInstance builds on CoGetClassObject, which reads the module path and
 * leaves loading and calling the module to the server table. An absent entry gives a "not
 * registered" kind of error, while other read failures give REGDB_E_READREGDB. Output parameters
 * are cleared before the registry is read.
 */
#include "host/activation.h"

#include <optional>
#include <string>

#include "host/server_table.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using platform::RegistryRoot;
using platform::RegistryStatus;

// The registry form of a CLSID read as a GUID; nullopt when it is not one.
std::optional<GUID> ParseClsid(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) {
        // Wider characters are refused, not cut down to a char: U+0141 would become 0x41, the hex
        // digit 'A', and a malformed CLSID could pass.
        if (c <= 0 || c > 0x7F) return std::nullopt;
        narrow += static_cast<char>(c);
    }
    GUID guid{};
    if (!com::ParseGuid(narrow, guid)) return std::nullopt;
    return guid;
}

std::wstring GuidText(const GUID& guid) {
    const std::string text = com::GuidToString(guid);
    return std::wstring(text.begin(), text.end());
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    *clsid = GUID_NULL;
    const auto name = platform::Utf16ToWide(progId);
    if (!name || name->empty()) return CO_E_CLASSSTRING;
    const platform::Registry registry = platform::Registry::Default();

    // A version-independent ProgID names its current version.
    std::wstring progIdKey = *name;
    std::wstring current;
    RegistryStatus status =
        registry.ReadString(RegistryRoot::ClassesRoot, progIdKey + L"\\CurVer", L"", current);
    // Only one step is followed: if "App.Doc" has CurVer "App.Doc.2", the CLSID is read from
    // "App.Doc.2\CLSID", whatever CurVer that key may have. A missing or empty CurVer keeps the
    // given ProgID.
    if (status == RegistryStatus::Ok && !current.empty())
        progIdKey = current;
    else if (status != RegistryStatus::NotFound && status != RegistryStatus::InvalidArgument)
        return REGDB_E_READREGDB;

    std::wstring text;
    status = registry.ReadString(RegistryRoot::ClassesRoot, progIdKey + L"\\CLSID", L"", text);
    if (status == RegistryStatus::NotFound || status == RegistryStatus::InvalidArgument)
        return CO_E_CLASSSTRING;
    if (status != RegistryStatus::Ok) return REGDB_E_READREGDB;
    const auto guid = ParseClsid(text);
    if (!guid) return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* serverInfo, REFIID iid,
                         void** ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (serverInfo) return E_INVALIDARG;
    // Tests the one bit, so CLSCTX_ALL (0x17) passes and CLSCTX_LOCAL_SERVER (0x4) alone does not.
    if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const platform::Registry registry = platform::Registry::Default();
    std::wstring modulePath;
    const RegistryStatus status =
        registry.ReadString(RegistryRoot::ClassesRoot,
                            L"CLSID\\" + GuidText(clsid) + L"\\InprocServer32", L"", modulePath);
    // An InprocServer32 key with an empty default value counts as unregistered, so an empty path
    // never reaches the module loader.
    if (status == RegistryStatus::NotFound || status == RegistryStatus::InvalidArgument ||
        (status == RegistryStatus::Ok && modulePath.empty()))
        return REGDB_E_CLASSNOTREG;
    if (status != RegistryStatus::Ok) return REGDB_E_READREGDB;
    return host::GetServerClassObject(modulePath, clsid, iid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID iid,
                         void** ppv) {
    // A null ppv gives E_POINTER here but E_INVALIDARG in CoGetClassObject, hence the test before
    // that call.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* factory = nullptr;
    const HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, &factory);
    if (FAILED(hr)) return hr;
    auto* classFactory = static_cast<IClassFactory*>(factory);
    const HRESULT created = classFactory->CreateInstance(outer, iid, ppv);
    // The factory reference is ours and is dropped whether or not creation succeeded; a created
    // instance holds its own.
    classFactory->Release();
    return created;
}

void CoFreeUnusedLibraries() { host::FreeUnusedServers(); }
