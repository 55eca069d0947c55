/*
 * Loads the Muravel shared library and makes converter objects through its COM class factory. The
 * constructor finds and loads the module or throws, so the other methods can use m_module without
 * checking it. CreateConverter goes from the exported DllGetClassObject to the factory, then to
 * one object, and collects five interfaces of that object. Failures on the way are thrown as
 * std::runtime_error.
 */
#include "component.h"

#include <stdexcept>

#include "host/program_support.h"
#include "muravel/guids.h"

namespace muravel_cli {

namespace {

using TDllGetClassObject = HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, void**);

// QueryInterface hands back a pointer with a reference already added, so none is added here before
// CFacePtr receives it. `Face` must be the interface that `iid` names, since the cast from void*
// checks nothing.
template <typename Face>
CFacePtr<Face> Query(IUnknown* object, REFIID iid) {
    void* face = nullptr;
    if (FAILED(object->QueryInterface(iid, &face)))
        throw std::runtime_error("the converter lacks one of its interfaces");
    return CFacePtr<Face>(static_cast<Face*>(face));
}

}  // namespace

CComponent::CComponent() {
    // Next to this program in the build tree; in lib/muravel/ beside bin/ when installed.
    const std::string file = host::SharedLibraryFileName("Muravel");
    const std::filesystem::path here = host::ModuleDirectory();
    std::filesystem::path path = here / file;
    std::error_code ignored;
    // The installed path is taken only if it exists. With neither file present, `path` still
    // points beside the program, and the load error names that place. A program in /opt/bin looks
    // second in /opt/lib/muravel.
    if (!std::filesystem::exists(path, ignored)) {
        const std::filesystem::path installed = here.parent_path() / "lib" / "muravel" / file;
        if (std::filesystem::exists(installed, ignored)) path = installed;
    }
    std::string error;
    m_module = host::DynamicLibrary::Load(path, &error);
    if (!m_module) throw std::runtime_error("cannot load " + host::PathUtf8(path) + ": " + error);
}

CComponent::~CComponent() = default;

void* CComponent::Function(const char* name) const { return m_module->Symbol(name); }

const std::filesystem::path& CComponent::ModulePath() const { return m_module->FilePath(); }

CComponent::TConverter CComponent::CreateConverter() const {
    auto* getClassObject = m_module->Lookup<TDllGetClassObject>("DllGetClassObject");
    if (!getClassObject) throw std::runtime_error("the module exports no DllGetClassObject");
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(CLSID_CVideoConverter, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory))))
        throw std::runtime_error("the module has no converter class");
    CFacePtr<IClassFactory> factoryRef(factory);
    void* object = nullptr;
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IUnknown, &object);
    if (FAILED(hr))
        throw std::runtime_error(
            "the converter could not be created (are the FFmpeg libraries installed?)");
    // The five queries below go to this one object, so the members of `converter` are different
    // faces of the same conversion. If one is missing, Query throws and no partly filled converter
    // is returned.
    CFacePtr<IUnknown> unknown(static_cast<IUnknown*>(object));
    TConverter converter;
    converter.streams = Query<IVideoConverter4>(unknown.Get(), IID_IVideoConverter4);
    converter.progress = Query<IVideoConverter5>(unknown.Get(), IID_IVideoConverter5);
    converter.options = Query<IVideoConverter6>(unknown.Get(), IID_IVideoConverter6);
    converter.info = Query<IAVInformationExtractor2>(unknown.Get(), IID_IAVInformationExtractor2);
    converter.integrator = Query<IOrvIntegrator>(unknown.Get(), IID_IOrvIntegrator);
    return converter;
}

}  // namespace muravel_cli
