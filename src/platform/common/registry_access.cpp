// The registry's single-value calls, built on its transactions the same way on every platform.
#include "platform/registry.h"

namespace platform {

// Loads the whole tree to get one value. The output is assigned in the Ok case alone, so a
// caller's default survives a failure.
RegistryStatus Registry::ReadString(RegistryRoot root, std::wstring_view keyPath,
                                    std::wstring_view valueName, std::wstring& value) const {
    RegistryTree tree;
    if (const RegistryStatus status = Read(tree); status != RegistryStatus::Ok) return status;
    const std::optional<RegistryValue> found = tree.GetValue(root, keyPath, valueName);
    if (!found) return RegistryStatus::NotFound;
    const auto* text = std::get_if<std::wstring>(&*found);
    // The value exists but holds a number, not text.
    if (!text) return RegistryStatus::InvalidArgument;
    value = *text;
    return RegistryStatus::Ok;
}

RegistryStatus Registry::WriteString(RegistryRoot root, std::wstring_view keyPath,
                                     std::wstring_view valueName, std::wstring_view value) {
    // The Ok returned by the callback is what lets Update keep the change.
    return Update([&](RegistryTree& tree) {
        tree.SetValue(root, keyPath, valueName, std::wstring(value));
        return RegistryStatus::Ok;
    });
}

}  // namespace platform
