// The built module among the system's COM and OLE Automation (Windows): registered in the
// system's registry, its type library found by LIBID, its strings and variants freed by the
// system's oleaut32, late binding through the registered type library.
#include <gtest/gtest.h>

#include <string>

#include "com/bstr.h"
#include "com/system_type_library.h"
#include "com/variant.h"
#include "media_fixtures.h"
#include "module_host.h"
#include "muravel/guids.h"
#include "muravel/interfaces.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"

namespace fs = std::filesystem;
using platform::RegistryRoot;
using platform::RegistryStatus;

namespace {

// The text of a GUID is plain ASCII, so each char can be widened one for one. The result serves
// both as part of a registry key and as an expected value.
std::wstring Text(const GUID& guid) {
    const std::string text = com::GuidToString(guid);
    return std::wstring(text.begin(), text.end());
}

// The system's own oleaut32 functions, looked up by name: the other side of every hand-over.
struct TSystemAutomation {
    // Must stay the first member: the initializers below run in order of declaration and look
    // their functions up in it. The pointers are valid while this object keeps the library loaded.
    std::unique_ptr<platform::DynamicLibrary> library =
        platform::DynamicLibrary::Load("oleaut32.dll", nullptr);
    using TAlloc = BSTR __stdcall(const OLECHAR*);
    using TFree = void __stdcall(BSTR);
    using TLen = UINT __stdcall(BSTR);
    using TClear = HRESULT __stdcall(VARIANT*);
    // A library that did not load or a name it does not export leaves a null pointer, which SetUp
    // checks before a test body can call it.
    TAlloc* allocString = library ? library->Lookup<TAlloc>("SysAllocString") : nullptr;
    TFree* freeString = library ? library->Lookup<TFree>("SysFreeString") : nullptr;
    TLen* stringLength = library ? library->Lookup<TLen>("SysStringLen") : nullptr;
    TClear* clear = library ? library->Lookup<TClear>("VariantClear") : nullptr;
};

class SystemComTest : public ::testing::Test {
  protected:
    // The variable is set before the module is loaded, so no code of the module runs under an
    // earlier setting. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        // The system's registry, not a file.
        ASSERT_TRUE(platform::SetEnvironmentVariable("MURAVEL_REGISTRY", ""));
        m_module = module_test::LoadModule(module_test::BuiltModule());
        ASSERT_TRUE(m_module.library);
        ASSERT_TRUE(m_system.library && m_system.allocString && m_system.freeString &&
                    m_system.stringLength && m_system.clear);
    }

    // Makes a converter the way COM does, through the class factory, and hands the caller one
    // reference to release. Face must be the interface that iid names or a base of it, since the
    // pointer passes through void* unchecked. Failures are recorded with EXPECT because ASSERT
    // needs a function returning void; the callers then assert that the result is not null.
    template <typename Face>
    Face* Create(REFIID iid) {
        void* factory = nullptr;
        EXPECT_EQ(m_module.getClassObject(CLSID_CVideoConverter, IID_IClassFactory, &factory),
                  S_OK);
        if (!factory) return nullptr;
        void* face = nullptr;
        EXPECT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, iid, &face), S_OK);
        // The object holds its own reference, so the factory can go whether or not the creation
        // succeeded.
        static_cast<IClassFactory*>(factory)->Release();
        return static_cast<Face*>(face);
    }

    // An empty name reads the key's default value. Every status but Ok gives the marker "<key
    // missing>", so a failed comparison names the key, and the check after unregistration can
    // expect the marker itself.
    static std::wstring Read(const std::wstring& key, const std::wstring& name = L"") {
        std::wstring value;
        const RegistryStatus status =
            platform::Registry(fs::path{}).ReadString(RegistryRoot::ClassesRoot, key, name, value);
        return status == RegistryStatus::Ok ? value : L"<" + key + L" missing>";
    }

    module_test::TModule m_module;
    TSystemAutomation m_system;
};

TEST_F(SystemComTest, RegistrationWritesTheClassAndTheTypeLibraryAndUnregistrationRemovesThem) {
    // The build's path may hold forward slashes; make_preferred turns them into backslashes, the
    // form in which registration is expected to store it.
    const std::wstring module = fs::path(module_test::BuiltModule()).make_preferred().wstring();
    const std::wstring clsid = L"CLSID\\" + Text(CLSID_CVideoConverter);
    // The "1.0" subkey is the version, the same major 1 and minor 0 that LoadRegTypeLib is asked
    // for below.
    const std::wstring library = L"TypeLib\\" + Text(LIBID_Muravel) + L"\\1.0";
    ASSERT_EQ(m_module.registerServer(), S_OK);

    struct Case {
        std::wstring key, name, expected;
    };
    const Case cases[] = {
        {clsid + L"\\InprocServer32", L"", module},
        {clsid + L"\\InprocServer32", L"ThreadingModel", L"apartment"},
        {clsid + L"\\ProgID", L"", L"Muravel.VideoConverter.1"},
        {clsid + L"\\VersionIndependentProgID", L"", L"Muravel.VideoConverter"},
        {L"Muravel.VideoConverter\\CurVer", L"", L"Muravel.VideoConverter.1"},
        {L"Muravel.VideoConverter.1\\CLSID", L"", Text(CLSID_CVideoConverter)},
        {L"AppID\\Muravel.DLL", L"AppID", Text(LIBID_Muravel)},
        {library, L"", L"Muravel 1.0 Type Library"},
        {L"Interface\\" + Text(IID_IVideoConverter4) + L"\\TypeLib", L"", Text(LIBID_Muravel)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.key, c.name), c.expected) << std::string(c.key.begin(), c.key.end());
    // The system found the library's file by what registration wrote.
    ITypeLib* registered = nullptr;
    // LoadRegTypeLib takes no path, only the LIBID, version and locale, so it succeeds only if the
    // registry leads it to a library it can load.
    ASSERT_EQ(LoadRegTypeLib(LIBID_Muravel, 1, 0, 0, &registered), S_OK);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(registered->GetTypeInfoOfGuid(IID_IVideoConverter6, &info), S_OK);
    if (info) info->Release();
    registered->Release();

    ASSERT_EQ(m_module.unregisterServer(), S_OK);
    // These are the parent keys of most entries read above, so the marker is expected for the
    // class, both program names, the library version and the interface.
    for (const std::wstring& key :
         {clsid, std::wstring(L"Muravel.VideoConverter"), std::wstring(L"Muravel.VideoConverter.1"),
          library, L"Interface\\" + Text(IID_IVideoConverter4)})
        EXPECT_EQ(Read(key), L"<" + key + L" missing>");
    // The old pointer was released above; it is cleared so that a failed load cannot lead to a
    // second release.
    registered = nullptr;
    EXPECT_NE(LoadRegTypeLib(LIBID_Muravel, 1, 0, 0, &registered), S_OK);
    if (registered) registered->Release();
    // A second unregistration finds nothing to remove and is no error.
    EXPECT_EQ(m_module.unregisterServer(), S_OK);
}

// Memory allocated on one side is freed on the other, which works only if the module's strings
// come from the same allocator as the system's.
TEST_F(SystemComTest, StringsAndVariantsCrossBetweenTheModuleAndTheSystemInBothDirections) {
    IVideoConverter3* converter = Create<IVideoConverter3>(IID_IVideoConverter3);
    ASSERT_NE(converter, nullptr);
    // In: a string the system allocated, kept by the module.
    BSTR given = m_system.allocString(u"Título de prueba");
    ASSERT_EQ(converter->put_Title(given), S_OK);
    // Freed before the title is read back: the module must have made its own copy, or get_Title
    // would read released memory.
    m_system.freeString(given);
    // Out: the module's copy, freed by the system.
    BSTR title = nullptr;
    ASSERT_EQ(converter->get_Title(&title), S_OK);
    ASSERT_NE(title, nullptr);
    // The length counts UTF-16 units, not bytes: 6 for the first word, 2 and 6 for the others and
    // 2 spaces make 16, with the accented letter as one unit.
    EXPECT_EQ(m_system.stringLength(title), 16u);
    EXPECT_EQ(std::u16string(title, m_system.stringLength(title)), u"Título de prueba");
    m_system.freeString(title);

    // A VARIANT the module's Invoke filled, cleared by the system.
    std::u16string name = u"Title";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(converter->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(
        converter->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    // Checked with ASSERT because bstrVal has a meaning only when the type is VT_BSTR.
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal, m_system.stringLength(result.bstrVal)),
              u"Título de prueba");
    EXPECT_EQ(m_system.clear(&result), S_OK);
    converter->Release();
}

// Does what a script host does: finds the interface in the registered library, turns names into
// DISPIDs and calls through IDispatch alone.
TEST_F(SystemComTest, ALateBoundHostInvokesByNameThroughTheRegisteredTypeLibrary) {
    // Two seconds at 25 frames a second, which is the duration of 2.0 expected at the end.
    const fs::path clip = fixtures::Media("system_com_clip.mp4",
                                          "-f lavfi -i testsrc=size=320x240:rate=25:d=2 "
                                          "-pix_fmt yuv420p -c:v libx264");
    ASSERT_EQ(m_module.registerServer(), S_OK);
    ITypeLib* registered = nullptr;
    ASSERT_EQ(LoadRegTypeLib(LIBID_Muravel, 1, 0, 0, &registered), S_OK);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(registered->GetTypeInfoOfGuid(IID_IVideoConverter4, &info), S_OK);
    // The type information keeps its containing library alive, so the library's own reference is
    // not needed any more.
    registered->Release();

    // Asked for by the IID of IVideoConverter4 but used as IDispatch, so the calls go through that
    // interface's own Invoke.
    IDispatch* converter = Create<IDispatch>(IID_IVideoConverter4);
    ASSERT_NE(converter, nullptr);
    struct Case {
        const char16_t* name;
        WORD flags;
        bool withFile;
        VARTYPE resultType;
    };
    // The order matters: all cases run on one converter, and Duration can be that of the clip only
    // after Open has taken it.
    const Case cases[] = {
        {u"Open", DISPATCH_METHOD, true, VT_EMPTY},
        {u"Duration", DISPATCH_PROPERTYGET, false, VT_R8},
        {u"Title", DISPATCH_PROPERTYGET, false, VT_BSTR},
    };
    double duration = 0;
    for (const Case& c : cases) {
        std::u16string name = c.name;
        LPOLESTR names[] = {name.data()};
        DISPID fromLibrary = DISPID_UNKNOWN, fromObject = DISPID_UNKNOWN;
        ASSERT_EQ(info->GetIDsOfNames(names, 1, &fromLibrary), S_OK);
        ASSERT_EQ(converter->GetIDsOfNames(IID_NULL, names, 1, 0, &fromObject), S_OK);
        // A host may take the DISPID from the library and call the object with it, so both must
        // number the members alike.
        EXPECT_EQ(fromObject, fromLibrary);
        VARIANT argument;
        VariantInit(&argument);
        const std::wstring path = clip.wstring();
        if (c.withFile) {
            argument.vt = VT_BSTR;
            // The path is copied unit by unit from wchar_t to char16_t, which loses nothing on
            // Windows, where both have 16 bits.
            argument.bstrVal =
                m_system.allocString(std::u16string(path.begin(), path.end()).c_str());
        }
        // For the property reads the count is 0, so the empty argument behind the pointer is not
        // part of the call.
        DISPPARAMS params{&argument, nullptr, c.withFile ? 1u : 0u, 0};
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(
            converter->Invoke(fromObject, IID_NULL, 0, c.flags, &params, &result, nullptr, nullptr),
            S_OK);
        EXPECT_EQ(result.vt, c.resultType);
        if (result.vt == VT_R8) duration = result.dblVal;
        // The caller owns its arguments, so the BSTR allocated above is freed here; for a property
        // read the variant is still VT_EMPTY and there is nothing to free.
        m_system.clear(&argument);
        m_system.clear(&result);
    }
    EXPECT_NEAR(duration, 2.0, 0.1);
    converter->Release();
    info->Release();
    EXPECT_EQ(m_module.unregisterServer(), S_OK);
}

TEST_F(SystemComTest, AFailingMemberReportsByTheRulesOfItsInterfacesDispatch) {
    // Open of a file that is not there, by DISPID 2 on each kind of dispatch: the system's
    // type-information Invoke reports the member's failure as an exception (what a script's
    // Err shows), a fixed table returns the member's HRESULT itself.
    struct Case {
        const IID* iid;
        bool asException;
    };
    const Case cases[] = {
        {&IID_IVideoConverter, false},
        {&IID_IVideoConverter3, false},
        {&IID_IVideoConverter4, true},
    };
    // A direct call supplies the HRESULT to expect, so the test depends on no particular error
    // code, only on all routes reporting the same one.
    IVideoConverter3* direct = Create<IVideoConverter3>(IID_IVideoConverter3);
    ASSERT_NE(direct, nullptr);
    BSTR missing = m_system.allocString(u"Z:\\no\\such\\clip.mp4");
    const HRESULT failure = direct->Open(missing);
    ASSERT_TRUE(FAILED(failure));
    direct->Release();
    for (const Case& c : cases) {
        IDispatch* converter = Create<IDispatch>(*c.iid);
        ASSERT_NE(converter, nullptr);
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_BSTR;
        // The one string serves every case, so the variant is never cleared; the string is freed
        // once, after the loop.
        argument.bstrVal = missing;  // lent
        DISPPARAMS params{&argument, nullptr, 1, 0};
        // Zeroed so that the three strings are null when Invoke fills in nothing; SysFreeString
        // accepts null.
        EXCEPINFO exception{};
        const HRESULT hr = converter->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                             &exception, nullptr);
        if (c.asException) {
            // The general code only says that an exception was filled in; the member's own failure
            // is in scode.
            EXPECT_EQ(hr, DISP_E_EXCEPTION);
            EXPECT_EQ(exception.scode, failure);
        } else {
            EXPECT_EQ(hr, failure);
        }
        // The strings of a filled EXCEPINFO belong to the caller.
        m_system.freeString(exception.bstrSource);
        m_system.freeString(exception.bstrDescription);
        m_system.freeString(exception.bstrHelpFile);
        converter->Release();
    }
    m_system.freeString(missing);
}

}  // namespace
