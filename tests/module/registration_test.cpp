// DllRegisterServer and DllUnregisterServer of the built module, into a private registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "com/types.h"
#include "module_host.h"
#include "muravel/guids.h"
#include "platform/thread_locale.h"

namespace fs = std::filesystem;
using module_test::ClassesRootLines;
using platform::RegistryRoot;

namespace {

// A locale other than the one the program starts in, by the platform's own name for it; German
// writes numbers with a decimal comma.
#if defined(_WIN32)
constexpr const char* kOtherLocale = "de-DE";
#else
constexpr const char* kOtherLocale = "C.UTF-8";
#endif

// Widening char by char is enough because the text of a GUID is plain ASCII.
std::wstring Text(const GUID& guid) {
    const std::string text = com::GuidToString(guid);
    return std::wstring(text.begin(), text.end());
}

// These are spelled out instead of being made from the GUID constants, so a changed constant
// cannot silently change the expected text. kLibid serves both as the type library's ID and as the
// AppID.
const std::wstring kClsid = L"{2CB8D922-FCB6-4C3D-BF17-EA2FBD98C7D2}";
const std::wstring kLibid = L"{41CF46F3-3AF0-4566-B53A-C293E121D380}";
const std::wstring kMarshaler = L"{00020424-0000-0000-C000-000000000046}";

struct TInterfaceName {
    const wchar_t* name;
    const IID* iid;
};
// The comparison with the registry is exact, so an interface that registration gains or loses
// needs a matching change here. The order of the rows is free, since the lines are sorted later.
const TInterfaceName kInterfaces[] = {
    {L"IVideoConverter", &IID_IVideoConverter},
    {L"IVideoConverter2", &IID_IVideoConverter2},
    {L"IVideoConverter3", &IID_IVideoConverter3},
    {L"IVideoConverter4", &IID_IVideoConverter4},
    {L"IVideoConverter5", &IID_IVideoConverter5},
    {L"IVideoConverter6", &IID_IVideoConverter6},
    {L"IAudioTrackExtractor", &IID_IAudioTrackExtractor},
    {L"IAVInformationExtractor", &IID_IAVInformationExtractor},
    {L"IAVInformationExtractor2", &IID_IAVInformationExtractor2},
    {L"IOrvIntegrator", &IID_IOrvIntegrator},
};

// What registration of the module at `module` writes under HKEY_CLASSES_ROOT, in the form of
// ClassesRootLines.
std::vector<std::wstring> ExpectedLines(const fs::path& module) {
    const std::wstring cls = L"CLSID\\" + kClsid;
    const std::wstring lib = L"TypeLib\\" + kLibid;
    // Every key needs a line of its own, even one that only holds subkeys, such as CLSID, or
    // nothing at all, such as Programmable. A default value shows as "|=": the ProgID key gives
    // one line for itself and one ending in "\\ProgID|=Muravel.VideoConverter.1".
    std::vector<std::wstring> lines = {
        L"AppID",
        L"AppID\\" + kLibid,
        L"AppID\\" + kLibid + L"|=Muravel",
        L"AppID\\Muravel.DLL",
        L"AppID\\Muravel.DLL|AppID=" + kLibid,
        L"Muravel.VideoConverter.1",
        L"Muravel.VideoConverter.1|=CVideoConverter Object",
        L"Muravel.VideoConverter.1\\CLSID",
        L"Muravel.VideoConverter.1\\CLSID|=" + kClsid,
        L"Muravel.VideoConverter",
        L"Muravel.VideoConverter|=CVideoConverter Object",
        L"Muravel.VideoConverter\\CLSID",
        L"Muravel.VideoConverter\\CLSID|=" + kClsid,
        L"Muravel.VideoConverter\\CurVer",
        L"Muravel.VideoConverter\\CurVer|=Muravel.VideoConverter.1",
        L"CLSID",
        cls,
        cls + L"|=CVideoConverter Object",
        cls + L"|AppID=" + kLibid,
        cls + L"\\ProgID",
        cls + L"\\ProgID|=Muravel.VideoConverter.1",
        cls + L"\\VersionIndependentProgID",
        cls + L"\\VersionIndependentProgID|=Muravel.VideoConverter",
        cls + L"\\Programmable",
        cls + L"\\InprocServer32",
        cls + L"\\InprocServer32|=" + module.wstring(),
        cls + L"\\InprocServer32|ThreadingModel=apartment",
        cls + L"\\TypeLib",
        cls + L"\\TypeLib|=" + kLibid,
        L"TypeLib",
        lib,
        lib + L"\\1.0",
        lib + L"\\1.0|=Muravel 1.0 Type Library",
        lib + L"\\1.0\\0",
        lib + L"\\1.0\\0\\win32",
        lib + L"\\1.0\\0\\win32|=" + module.wstring(),
        lib + L"\\1.0\\FLAGS",
        lib + L"\\1.0\\FLAGS|=0",
        lib + L"\\1.0\\HELPDIR",
        lib + L"\\1.0\\HELPDIR|=" + module.parent_path().wstring(),
        L"Interface",
    };
    // Nine lines for each interface: with ten interfaces that is 90, on top of the 41 above, so
    // 131 in all.
    for (const TInterfaceName& face : kInterfaces) {
        const std::wstring key = L"Interface\\" + Text(*face.iid);
        for (const std::wstring& line : {
                 key,
                 key + L"|=" + face.name,
                 key + L"\\ProxyStubClsid",
                 key + L"\\ProxyStubClsid|=" + kMarshaler,
                 key + L"\\ProxyStubClsid32",
                 key + L"\\ProxyStubClsid32|=" + kMarshaler,
                 key + L"\\TypeLib",
                 key + L"\\TypeLib|=" + kLibid,
                 key + L"\\TypeLib|Version=1.0",
             })
            lines.push_back(line);
    }
    // Vectors compare position by position, so this list needs the same order as the one from
    // ClassesRootLines.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Loads the module but leaves registering to each test, so the tests start from an empty registry
// and control when each entry point runs.
class RegistrationTest : public module_test::PrivateRegistryTest {
  protected:
    void SetUp() override {
        PrivateRegistryTest::SetUp();
        m_module = module_test::LoadModule(module_test::BuiltModule());
        ASSERT_TRUE(m_module.library);
    }
    // The path as the loaded library reports it, which is the text expected in InprocServer32 and
    // win32. It may be spelled differently from BuiltModule(), for instance when that is relative.
    fs::path ModulePath() const { return m_module.library->FilePath(); }

    module_test::TModule m_module;
};

TEST_F(RegistrationTest, WritesExactlyTheClassAppIdAndTypeLibraryEntries) {
    ASSERT_EQ(m_module.registerServer(), S_OK);
    EXPECT_EQ(ClassesRootLines(Registry()), ExpectedLines(ModulePath()));
    // Compares the files themselves, not the spelling of their paths, to show that the path
    // registered leads to the module that was built.
    EXPECT_TRUE(fs::equivalent(ModulePath(), module_test::BuiltModule()));
}

TEST_F(RegistrationTest, RegisteringAgainRecreatesTheClassKeyAndChangesNothingElse) {
    ASSERT_EQ(m_module.registerServer(), S_OK);
    // Leftovers of an older registration inside the class key go; the rest is rewritten.
    ASSERT_EQ(Registry().WriteString(RegistryRoot::ClassesRoot, L"CLSID\\" + kClsid + L"\\Stale",
                                     L"", L"old"),
              platform::RegistryStatus::Ok);
    // A second leftover one level deeper, below a key that registration itself writes. Clearing
    // only the unknown direct children of the class key would miss it.
    ASSERT_EQ(Registry().WriteString(RegistryRoot::ClassesRoot,
                                     L"CLSID\\" + kClsid + L"\\Programmable\\Stale", L"", L"old"),
              platform::RegistryStatus::Ok);
    ASSERT_EQ(m_module.registerServer(), S_OK);
    EXPECT_EQ(ClassesRootLines(Registry()), ExpectedLines(ModulePath()));
}

TEST_F(RegistrationTest, UnregistrationLeavesAppIdAndClsidAndWhatOthersRegistered) {
    // Another server's entries, beside and below ours.
    const std::vector<std::wstring> foreign = {
        L"AppID\\{11111111-2222-3333-4444-555555555555}",
        L"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32",
        L"Interface\\{11111111-2222-3333-4444-555555555555}\\TypeLib",
        L"TypeLib\\{11111111-2222-3333-4444-555555555555}\\2.0",
    };
    // The foreign keys lie below all four shared parents, so the snapshot taken next already holds
    // AppID, CLSID, Interface and TypeLib. The final comparison can therefore be exact although
    // unregistration leaves those parents behind.
    for (const std::wstring& key : foreign)
        ASSERT_EQ(Registry().WriteString(RegistryRoot::ClassesRoot, key, L"", L"other"),
                  platform::RegistryStatus::Ok);
    const auto before = ClassesRootLines(Registry());

    ASSERT_EQ(m_module.registerServer(), S_OK);
    ASSERT_EQ(m_module.unregisterServer(), S_OK);
    EXPECT_EQ(ClassesRootLines(Registry()), before);
}

// "Interface" and "TypeLib" are the system's, like "AppID" and "CLSID".
TEST_F(RegistrationTest, UnregistrationOfAnEmptyRegistryLeavesOnlyTheSharedKeys) {
    // Listed in sorted order to match ClassesRootLines. No subkey appears, so the module's own
    // entries below AppID and CLSID must be gone too; only the parents stay.
    const std::vector<std::wstring> kShared = {L"AppID", L"CLSID", L"Interface", L"TypeLib"};
    ASSERT_EQ(m_module.registerServer(), S_OK);
    ASSERT_EQ(m_module.unregisterServer(), S_OK);
    EXPECT_EQ(ClassesRootLines(Registry()), kShared);
    // Nothing left to remove is no failure.
    EXPECT_EQ(m_module.unregisterServer(), S_OK);
    EXPECT_EQ(ClassesRootLines(Registry()), kShared);
}

TEST_F(RegistrationTest, AnInterfaceNowRegisteredByAnotherLibraryStaysOnUnregistration) {
    ASSERT_EQ(m_module.registerServer(), S_OK);
    const std::wstring key = L"Interface\\" + Text(IID_IOrvIntegrator) + L"\\TypeLib";
    const std::wstring other = L"{11111111-2222-3333-4444-555555555555}";
    // The default value of this key says which type library the interface belongs to. Registration
    // has just put kLibid there, and overwriting it makes the interface look taken over by another
    // library.
    ASSERT_EQ(Registry().WriteString(RegistryRoot::ClassesRoot, key, L"", other),
              platform::RegistryStatus::Ok);
    ASSERT_EQ(m_module.unregisterServer(), S_OK);
    std::wstring owner;
    EXPECT_EQ(Registry().ReadString(RegistryRoot::ClassesRoot, key, L"", owner),
              platform::RegistryStatus::Ok);
    EXPECT_EQ(owner, other);
    // The counterpart: IVideoConverter still named our library, so its key must be gone. Here
    // owner only receives the output, its value having been compared already.
    EXPECT_FALSE(Registry().ReadString(RegistryRoot::ClassesRoot,
                                       L"Interface\\" + Text(IID_IVideoConverter), L"",
                                       owner) == platform::RegistryStatus::Ok);
}

TEST_F(RegistrationTest, ThreadLocaleIsRestoredAndDoesNotChangeTheKeys) {
    ASSERT_EQ(m_module.registerServer(), S_OK);
    // The reference state, taken in the locale the test starts in. Unregistering afterwards
    // removes the module's entries, so the later comparison sees what the second registration
    // wrote and not remains of the first.
    const auto underDefault = ClassesRootLines(Registry());
    ASSERT_EQ(m_module.unregisterServer(), S_OK);

    // Lasts to the end of the test, so the remaining calls into the module run under the other
    // locale.
    const platform::CThreadLocaleScope utf8(kOtherLocale);
    // Without this check a missing locale would leave the thread as it was, and the test would
    // compare two registrations made under the same locale.
    ASSERT_TRUE(utf8.Active()) << "the other locale is missing";
    ASSERT_EQ(platform::ThreadLocaleName(), kOtherLocale);
    EXPECT_EQ(m_module.registerServer(), S_OK);
    // The locale to be restored is the caller's, not the program's default, so the name must still
    // be the one set above.
    EXPECT_EQ(platform::ThreadLocaleName(), kOtherLocale);
    EXPECT_EQ(ClassesRootLines(Registry()), underDefault);
    EXPECT_EQ(m_module.unregisterServer(), S_OK);
    EXPECT_EQ(platform::ThreadLocaleName(), kOtherLocale);
}

// A registry that cannot be written or read: both entry points return the first failure, as
// the Win32 error in an HRESULT, leave the file as it was and give the thread its locale back.
TEST_F(RegistrationTest, TheFirstFailureIsReturnedAndTheLocaleRestored) {
    const fs::path notADirectory = m_directory.Path() / "plain-file";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the module looks at the file.
    std::ofstream(notADirectory) << "x";
    const fs::path malformed = m_directory.Path() / "malformed";
    std::ofstream(malformed) << "this is not a registry\n[[[\n";
    struct TCase {
        fs::path file;
        HRESULT expected;
    };
    // The first path lies below a plain file, so it can be neither opened nor created. The second
    // file exists but its content is no registry. HRESULT_FROM_WIN32 puts the code in the low 16
    // bits: 1117 is 0x45D and gives 0x8007045D, 13 gives 0x8007000D.
    const TCase cases[] = {
        {notADirectory / "registry", HRESULT_FROM_WIN32(1117)},  // ERROR_IO_DEVICE
        {malformed, HRESULT_FROM_WIN32(13)},                     // ERROR_INVALID_DATA
    };
    const platform::CThreadLocaleScope utf8(kOtherLocale);
    ASSERT_TRUE(utf8.Active());
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.file.string());
        // The module was loaded in SetUp, before this change, so the expected errors can only
        // appear if the entry points look at MURAVEL_REGISTRY when they are called and not once at
        // loading.
        UseRegistryFile(test.file);
        EXPECT_EQ(m_module.registerServer(), test.expected);
        EXPECT_EQ(platform::ThreadLocaleName(), kOtherLocale);
        // Runs although registration has just failed: unregistration must meet the same error by
        // itself, and not take an unreadable registry for one with nothing to remove.
        EXPECT_EQ(m_module.unregisterServer(), test.expected);
        EXPECT_EQ(platform::ThreadLocaleName(), kOtherLocale);
    }
    // Shows that neither call replaced the unreadable file with a new registry. Only the first of
    // its two lines is compared; if the file had vanished, the string would stay empty and the
    // check would fail as well.
    std::ifstream text(malformed);
    std::string first;
    std::getline(text, first);
    EXPECT_EQ(first, "this is not a registry");
}

}  // namespace
