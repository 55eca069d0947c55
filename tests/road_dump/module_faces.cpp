/*
 * Loads a module at run time and takes two objects from it: the converter, through its COM class
 * factory, and a transcoder, through a pair of exported create and free functions. The constructor
 * obtains both or throws, and the destructor gives both back while the library is still held.
 */
#include "road_dump/module_faces.h"

#include <stdexcept>
#include <string>

#include "muravel/guids.h"
#include "platform/dynamic_library.h"

namespace road_dump {

namespace {

using TDllGetClassObject = HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, void**);

IAVInformationExtractor2* CreateCatalogue(const platform::DynamicLibrary& module) {
    auto* getClassObject = module.Lookup<TDllGetClassObject>("DllGetClassObject");
    if (!getClassObject) throw std::runtime_error("the module exports no DllGetClassObject");
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(CLSID_CVideoConverter, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory))))
        throw std::runtime_error("the module has no converter class");
    void* face = nullptr;
    const HRESULT created = factory->CreateInstance(nullptr, IID_IAVInformationExtractor2, &face);
    // Released before the result is checked, so the throw below does not leak the factory.
    factory->Release();
    if (FAILED(created)) throw std::runtime_error("the converter could not be created");
    return static_cast<IAVInformationExtractor2*>(face);
}

}  // namespace

CModuleFaces::CModuleFaces(const std::filesystem::path& module) {
    std::string error;
    m_module = platform::DynamicLibrary::Load(module, &error);
    if (!m_module) throw std::runtime_error("cannot load " + module.string() + ": " + error);
    m_catalogue = CreateCatalogue(*m_module);
    auto* create = m_module->Lookup<CreateMediaTranscoderFunction>("CreateMediaTranscoder");
    m_freeDirect = m_module->Lookup<FreeMediaTranscoderFunction>("FreeMediaTranscoder");
    // The free function is checked before create runs, so no transcoder is made without a way to
    // free it. The destructor does not run after a throw here, hence the explicit Release.
    if (!create || !m_freeDirect || !create(&m_direct) || !m_direct) {
        m_catalogue->Release();
        throw std::runtime_error("the module's direct entry gives no transcoder");
    }
}

CModuleFaces::~CModuleFaces() {
    m_freeDirect(m_direct);
    m_catalogue->Release();
}

}  // namespace road_dump
