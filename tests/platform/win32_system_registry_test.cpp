// The system's own registry, the default on Windows: written through the same transactions as
// the file, read back through the system and through a fresh object.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/registry.h"
#include "platform/scratch.h"

namespace platform {
namespace {

// Runs Registry with no backing file against a scratch key under HKEY_CURRENT_USER. The fixture
// clears that key before and after each test and offers a direct system read that bypasses
// Registry. Each test changes values through WriteString or Update, then checks the result with
// that direct read, a plain Win32 call or a new Registry::Default(), so state held in the writing
// object can't hide a lost write.
constexpr RegistryRoot kHkcu = RegistryRoot::CurrentUser;

class SystemRegistryTest : public ::testing::Test {
  protected:
    // The result is ignored because the key is normally absent here; leftovers exist only if an
    // earlier process with the same id was cut short.
    void SetUp() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str());
    }

    // What the system itself reads there; nullopt when there is no such value.
    std::optional<std::wstring> SystemString(const std::wstring& subkey, const wchar_t* name) {
        wchar_t buffer[512];
        DWORD size = sizeof buffer;
        // The size goes in as bytes, not characters. The type filter makes a value that isn't a
        // string fail too, so nullopt covers any failed read, including text too long for the
        // buffer.
        if (::RegGetValueW(HKEY_CURRENT_USER, (m_key + subkey).c_str(), name, RRF_RT_REG_SZ,
                           nullptr, buffer, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(buffer);
    }

    // The process id keeps test processes running at the same time out of each other's keys.
    const std::wstring m_key =
        L"Software\\MuravelPlatformTest" + std::to_wstring(platform_test::OwnProcessId());
    platform_test::ScopedEnv m_noFile{"MURAVEL_REGISTRY", nullptr};
};

TEST_F(SystemRegistryTest, WritesReachTheSystemAndReadBack) {
    Registry registry = Registry::Default();
    // Stops the test before its first write if a file is in use.
    ASSERT_EQ(registry.File(), std::filesystem::path());
    ASSERT_EQ(registry.WriteString(kHkcu, m_key + L"\\Sub", L"Name", L"Wert ü 🎵"),
              RegistryStatus::Ok)
        << registry.LastErrorText();
    EXPECT_EQ(SystemString(L"\\Sub", L"Name"), L"Wert ü 🎵");
    std::wstring value;
    // Key and value name differ in case from what was written: lookups must ignore case.
    EXPECT_EQ(Registry::Default().ReadString(kHkcu, m_key + L"\\sub", L"name", value),
              RegistryStatus::Ok);
    EXPECT_EQ(value, L"Wert ü 🎵");
    EXPECT_EQ(Registry::Default().ReadString(kHkcu, m_key + L"\\Sub", L"Absent", value),
              RegistryStatus::NotFound);

    ASSERT_EQ(registry.Update([&](RegistryTree& tree) {
        tree.SetValue(kHkcu, m_key + L"\\Sub", L"Count", std::uint32_t{42});
        return RegistryStatus::Ok;
    }),
              RegistryStatus::Ok);
    // A value of the wrong type is told apart from an absent one, which gives NotFound.
    EXPECT_EQ(Registry::Default().ReadString(kHkcu, m_key + L"\\Sub", L"Count", value),
              RegistryStatus::InvalidArgument)
        << "a number";
    RegistryTree tree;
    ASSERT_EQ(Registry::Default().Read(tree), RegistryStatus::Ok);
    EXPECT_EQ(tree.GetValue(kHkcu, m_key + L"\\Sub", L"Count"), RegistryValue(std::uint32_t{42}));
}

TEST_F(SystemRegistryTest, AFailedChangeWritesNothingAndDeleteTreeTakesTheSubtree) {
    Registry registry = Registry::Default();
    // The empty name is the key's default value; writing it also creates the parent A.
    ASSERT_EQ(registry.WriteString(kHkcu, m_key + L"\\A\\B", L"", L"deep"), RegistryStatus::Ok);
    EXPECT_EQ(registry.Update([&](RegistryTree& tree) {
        tree.SetValue(kHkcu, m_key + L"\\A", L"Half", std::wstring(L"x"));
        // The callback's failure status discards the edit already made to the tree and becomes
        // Update's own result.
        return RegistryStatus::InvalidArgument;
    }),
              RegistryStatus::InvalidArgument);
    EXPECT_EQ(SystemString(L"\\A", L"Half"), std::nullopt);

    ASSERT_EQ(registry.Update([&](RegistryTree& tree) {
        EXPECT_EQ(tree.SubkeyNames(kHkcu, m_key), std::vector<std::wstring>{L"A"});
        EXPECT_TRUE(tree.DeleteTree(kHkcu, m_key + L"\\A"));
        // The tree shows the deletion within the same callback, before Update has written
        // anything.
        EXPECT_FALSE(tree.KeyExists(kHkcu, m_key + L"\\A\\B"));
        return RegistryStatus::Ok;
    }),
              RegistryStatus::Ok);
    HKEY key = nullptr;
    EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, (m_key + L"\\A").c_str(), 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // A whole root of the system's registry is never deleted.
    EXPECT_EQ(registry.Update([](RegistryTree& tree) {
        // The callback still returns Ok, so the refusal has to come from Update.
        tree.DeleteTree(kHkcu, L"");
        return RegistryStatus::Ok;
    }),
              RegistryStatus::InvalidArgument);
}

}  // namespace
}  // namespace platform
