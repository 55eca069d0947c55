// A host that only knows the ProgID: registration, then activation through the registry.
#include "host/activation.h"

#include <gtest/gtest.h>

#include <string>

#include "com/bstr.h"
#include "media_fixtures.h"
#include "module_host.h"
#include "muravel/guids.h"
#include "muravel/interfaces.h"

namespace fs = std::filesystem;
using platform::RegistryRoot;
using platform::RegistryStatus;

namespace {

const std::wstring kClsidKey = L"CLSID\\{2CB8D922-FCB6-4C3D-BF17-EA2FBD98C7D2}";

// Each test starts with the module already registered in a private registry and must end with no
// server left loaded. The tests then go through the host's COM functions alone and find the module
// by what the registry says.
class ActivationTest : public module_test::PrivateRegistryTest {
  protected:
    void SetUp() override {
        // The base runs first because it points MURAVEL_REGISTRY at the private file. Registering
        // before that would write to whatever registry the variable named until then.
        PrivateRegistryTest::SetUp();
        // Registered the way an installer does it: the module loaded, registered, let go.
        module_test::TModule module = module_test::LoadModule(module_test::BuiltModule());
        // A fatal check: without the library the entry points are null, and the next line calls
        // one of them.
        ASSERT_TRUE(module.library);
        ASSERT_EQ(module.registerServer(), S_OK);
    }
    // The sweep comes before the count, so a module that is merely idle does not fail the test. A
    // count above zero here means a test still holds an object or a factory.
    void TearDown() override {
        CoFreeUnusedLibraries();
        EXPECT_EQ(host::LoadedServerCount(), 0u);
    }
};

TEST_F(ActivationTest, CreatesTheConverterByProgIdAndOpensAClip) {
    // One second of 64x48 video with a tone. The checks below rest on these numbers: a width of
    // exactly 64 and a duration from 0.9 to 1.1, since the container need not report exactly one
    // second.
    const fs::path clip = fixtures::Media(
        "module_clip.mp4",
        "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 "
        "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=1 -c:v mpeg4 -c:a aac");

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Muravel.VideoConverter", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CVideoConverter);

    void* face = nullptr;
    // IVideoConverter3 is requested directly, so the untyped pointer already is that interface and
    // the static_cast below is valid. A pointer obtained for another IID would need QueryInterface
    // instead.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoConverter3, &face),
              S_OK);
    ASSERT_NE(face, nullptr);
    auto* converter = static_cast<IVideoConverter3*>(face);
    const std::u16string name = clip.u16string();
    const com::CBstr fileName(name);
    EXPECT_EQ(converter->Open(fileName.Get()), S_OK);
    double duration = 0.0;
    EXPECT_EQ(converter->get_Duration(&duration), S_OK);
    EXPECT_NEAR(duration, 1.0, 0.1);
    LONG width = 0;
    EXPECT_EQ(converter->get_OriginalVideoWidth(&width), S_OK);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(host::LoadedServerCount(), 1u);

    // While the object lives the module stays; once it has gone the module may go.
    CoFreeUnusedLibraries();
    EXPECT_EQ(host::LoadedServerCount(), 1u);
    // The last reference has to go before the second sweep, or the module would still be in use
    // and the count would stay at 1.
    converter->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(host::LoadedServerCount(), 0u);
}

TEST_F(ActivationTest, TheVersionIndependentProgIdFollowsCurVer) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Muravel.VideoConverter.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CVideoConverter);

    // CurVer names the current version, whatever the version-independent key says itself.
    const std::wstring other = L"{11111111-2222-3333-4444-555555555555}";
    ASSERT_EQ(Registry().WriteString(RegistryRoot::ClassesRoot, L"Muravel.VideoConverter.2\\CLSID",
                                     L"", other),
              RegistryStatus::Ok);
    // Replaces the CurVer value that registration wrote. The CLSID key directly below
    // Muravel.VideoConverter still names the converter, so a lookup that ignored CurVer would
    // return CLSID_CVideoConverter and fail the last check.
    ASSERT_EQ(Registry().WriteString(RegistryRoot::ClassesRoot, L"Muravel.VideoConverter\\CurVer",
                                     L"", L"Muravel.VideoConverter.2"),
              RegistryStatus::Ok);
    ASSERT_EQ(CLSIDFromProgID(u"Muravel.VideoConverter", &clsid), S_OK);
    EXPECT_EQ(clsid, com::Guid("{11111111-2222-3333-4444-555555555555}"));
}

TEST_F(ActivationTest, WhatCannotBeActivatedSaysWhy) {
    const std::wstring missingModule = (m_directory.Path() / "libMissing.so").wstring();
    ASSERT_EQ(Registry().WriteString(RegistryRoot::ClassesRoot, L"Bad.ClassId\\CLSID", L"",
                                     L"{not-a-guid}"),
              RegistryStatus::Ok);
    // Two well-formed entries that fail at different stages: the class starting with 1 names a
    // file that does not exist, the one starting with 2 names the real module, which does not
    // serve that class.
    ASSERT_EQ(
        Registry().WriteString(RegistryRoot::ClassesRoot,
                               L"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
                               L"", missingModule),
        RegistryStatus::Ok);
    ASSERT_EQ(
        Registry().WriteString(RegistryRoot::ClassesRoot,
                               L"CLSID\\{22222222-2222-3333-4444-555555555555}\\InprocServer32",
                               L"", module_test::BuiltModule().wstring()),
        RegistryStatus::Ok);

    struct TProgIdCase {
        const char16_t* progId;
        HRESULT expected;
    };
    for (const TProgIdCase& test :
         {TProgIdCase{u"No.Such.ProgId", CO_E_CLASSSTRING},
          TProgIdCase{u"Bad.ClassId", CO_E_CLASSSTRING}, TProgIdCase{u"", CO_E_CLASSSTRING}}) {
        // Starts from a real class ID, so finding GUID_NULL afterwards shows that the failed
        // lookup cleared the result.
        CLSID clsid = CLSID_CVideoConverter;
        EXPECT_EQ(CLSIDFromProgID(test.progId, &clsid), test.expected);
        EXPECT_EQ(clsid, GUID_NULL);
    }

    struct TCreateCase {
        const char* what;
        CLSID clsid;
        DWORD context;
        HRESULT expected;
    };
    // The class starting with 3 is never written to the registry. The local server row uses the
    // properly registered converter, so only the context can make it fail. CLSCTX_ALL includes the
    // in-process context, so the last two rows get as far as the module.
    const TCreateCase cases[] = {
        {"class not registered", com::Guid("{33333333-2222-3333-4444-555555555555}"),
         CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {"no in-process context", CLSID_CVideoConverter, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
        {"module missing", com::Guid("{11111111-2222-3333-4444-555555555555}"), CLSCTX_ALL,
         CO_E_DLLNOTFOUND},
        {"module serves another class", com::Guid("{22222222-2222-3333-4444-555555555555}"),
         CLSCTX_ALL, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const TCreateCase& test : cases) {
        SCOPED_TRACE(test.what);
        // A non-null marker that is never dereferenced; it shows that a failed creation sets the
        // result to null.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(test.clsid, nullptr, test.context, IID_IUnknown, &object),
                  test.expected);
        EXPECT_EQ(object, nullptr);
    }
}

TEST_F(ActivationTest, TheClassObjectIsOneCachedFactoryAndKeepsTheModuleWhileHeld) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_CVideoConverter, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, &first),
              S_OK);
    // Asks for another interface than the first call, yet the same address is expected, which
    // holds only if both calls reach one factory.
    ASSERT_EQ(CoGetClassObject(CLSID_CVideoConverter, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                               &second),
              S_OK);
    EXPECT_EQ(first, second);
    // Gives back one of the two references. The other still holds the factory, so the sweep must
    // leave the module loaded; the last Release lets TearDown count zero.
    static_cast<IUnknown*>(second)->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(host::LoadedServerCount(), 1u);
    static_cast<IUnknown*>(first)->Release();
}

}  // namespace
