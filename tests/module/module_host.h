// The module as a host meets it: the built libMuravel.so loaded by path, its entry points, and a
// private registry for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "module/exports.h"
#include "platform/dynamic_library.h"
#include "platform/registry.h"

namespace module_test {

// $MURAVEL_BIN_DIR/libMuravel.so.
std::filesystem::path BuiltModule();

// The module loaded the way a COM runtime loads an in-process server.
struct TModule {
    std::unique_ptr<platform::DynamicLibrary> library;
    DllGetClassObjectFunction* getClassObject = nullptr;
    DllCanUnloadNowFunction* canUnloadNow = nullptr;
    DllRegisterServerFunction* registerServer = nullptr;
    DllRegisterServerFunction* unregisterServer = nullptr;
};
// Fails the calling test when the module or one of its entry points is missing.
TModule LoadModule(const std::filesystem::path& file);

// A fresh directory of its own, removed with the object.
class CTempDirectory {
  public:
    CTempDirectory();
    ~CTempDirectory();
    const std::filesystem::path& Path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// Each test gets an empty registry of its own through $MURAVEL_REGISTRY.
class PrivateRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Points $MURAVEL_REGISTRY elsewhere (a file that cannot be used, say).
    void UseRegistryFile(const std::filesystem::path& file);
    platform::Registry Registry() const { return platform::Registry(m_registryFile); }

    CTempDirectory m_directory;
    std::filesystem::path m_registryFile;
};

// Everything under HKEY_CLASSES_ROOT, one sorted line per key ("Key\\Sub") and per value
// ("Key\\Sub|name=data", the default value's name empty).
std::vector<std::wstring> ClassesRootLines(const platform::Registry& registry);

}  // namespace module_test
