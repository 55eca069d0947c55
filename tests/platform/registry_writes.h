// One writer's transaction in the concurrency tests: bump a shared counter (a lost update shows
// as a short count) and add a value of its own (a lost write shows as a missing value).
#pragma once

#include <string>

#include "platform/registry.h"

namespace platform_test {

inline constexpr wchar_t kSharedKey[] = L"SOFTWARE\\Muravel Test";

inline std::wstring WriterKey(int writer) {
    return std::wstring(kSharedKey) + L"\\Writer " + std::to_wstring(writer);
}

inline std::wstring RoundName(int round) { return L"Round " + std::to_wstring(round); }

inline platform::RegistryStatus WriteRound(platform::Registry& registry, int writer, int round) {
    using platform::RegistryRoot;
    return registry.Update([&](platform::RegistryTree& tree) {
        const auto counter = tree.GetValue(RegistryRoot::LocalMachine, kSharedKey, L"Counter");
        const std::uint32_t count = counter ? std::get<std::uint32_t>(*counter) : 0;
        tree.SetValue(RegistryRoot::LocalMachine, kSharedKey, L"Counter", count + 1);
        tree.SetValue(RegistryRoot::LocalMachine, WriterKey(writer), RoundName(round),
                      L"\"written\"\n" + std::to_wstring(writer));
        return platform::RegistryStatus::Ok;
    });
}

}  // namespace platform_test
