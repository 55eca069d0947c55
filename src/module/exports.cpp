// The module's exported entry points.
#include "module/exports.h"

#include "converter/video_converter.h"
#include "module/class_factory.h"
#include "muravel/guids.h"

extern "C" {

MURAVEL_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                           void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == CLSID_CVideoConverter)) return CLASS_E_CLASSNOTAVAILABLE;
    return CVideoConverterFactory::Instance().QueryInterface(riid, ppv);
}

MURAVEL_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return CVideoConverter::LiveObjectCount() == 0 && CVideoConverterFactory::LockCount() == 0
               ? S_OK
               : S_FALSE;
}

}  // extern "C"
