/*
 * Loads the built module, resolves its four entry points and gives each test a registry file in a
 * temporary directory. The file's path travels through MURAVEL_REGISTRY, so it has to be set
 * before an entry point is called. For comparison, the registry is flattened into sorted lines of
 * text.
 */
#include "module_host.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <variant>

#include "platform/environment.h"

namespace fs = std::filesystem;

namespace module_test {

fs::path BuiltModule() {
    const char* dir = std::getenv("MURAVEL_BIN_DIR");
    return fs::path(dir ? dir : ".") / platform::SharedLibraryFileName("Muravel");
}

TModule LoadModule(const fs::path& file) {
    TModule module;
    std::string error;
    module.library = platform::DynamicLibrary::Load(file, &error);
    EXPECT_TRUE(module.library) << file << ": " << error;
    // EXPECT_TRUE records the failure but does not stop the caller, who gets null entry points and
    // must check library before using them.
    if (!module.library) return module;
    module.getClassObject = module.library->Lookup<DllGetClassObjectFunction>("DllGetClassObject");
    module.canUnloadNow = module.library->Lookup<DllCanUnloadNowFunction>("DllCanUnloadNow");
    module.registerServer = module.library->Lookup<DllRegisterServerFunction>("DllRegisterServer");
    module.unregisterServer =
        module.library->Lookup<DllUnregisterServerFunction>("DllUnregisterServer");
    EXPECT_TRUE(module.getClassObject && module.canUnloadNow && module.registerServer &&
                module.unregisterServer);
    return module;
}

CTempDirectory::CTempDirectory() {
    std::random_device random;
    m_path = fs::temp_directory_path() /
             ("muravel-module-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(m_path);
}

CTempDirectory::~CTempDirectory() {
    // The overload with an error code does not throw on a failed removal, which would end the
    // program from a destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void PrivateRegistryTest::SetUp() { UseRegistryFile(m_directory.Path() / "registry"); }

void PrivateRegistryTest::UseRegistryFile(const fs::path& file) {
    // The member serves Registry() and the variable serves the module; both must name the same
    // file, or a test would inspect a registry the module never wrote.
    m_registryFile = file;
    ASSERT_TRUE(platform::SetEnvironmentVariable("MURAVEL_REGISTRY", file.string()));
}

namespace {

void CollectLines(const platform::RegistryTree& tree, const std::wstring& path,
                  std::vector<std::wstring>& lines) {
    constexpr auto root = platform::RegistryRoot::ClassesRoot;
    // The empty path is the root itself and gets no line, though its values and subkeys are still
    // visited.
    if (!path.empty()) lines.push_back(path);
    for (const std::wstring& name : tree.ValueNames(root, path)) {
        const auto value = tree.GetValue(root, path, name);
        const auto* text = value ? std::get_if<std::wstring>(&*value) : nullptr;
        lines.push_back(path + L"|" + name + L"=" +
                        (text ? *text : std::wstring(L"<not a string>")));
    }
    for (const std::wstring& name : tree.SubkeyNames(root, path))
        CollectLines(tree, path.empty() ? name : path + L"\\" + name, lines);
}

}  // namespace

std::vector<std::wstring> ClassesRootLines(const platform::Registry& registry) {
    platform::RegistryTree tree;
    EXPECT_EQ(registry.Read(tree), platform::RegistryStatus::Ok);
    std::vector<std::wstring> lines;
    CollectLines(tree, L"", lines);
    // Sorting makes the result independent of the order in which keys are enumerated.
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace module_test
