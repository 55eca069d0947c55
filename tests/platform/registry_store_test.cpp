// A tree over a store too large to read whole: it reads only what the calls reach, sees the
// changes made to it, and lists them in order for the store to repeat.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <set>
#include <string>

#include "platform/registry.h"

namespace platform {
namespace {

using TKind = RegistryChange::TKind;
// The fixture's keys live under this root; the store answers for other roots as if they were
// empty.
constexpr RegistryRoot kHkcr = RegistryRoot::ClassesRoot;

// A store of a few keys that counts what is asked of it.
class CCountingStore : public RegistryStore {
  public:
    // A flat map from full path to values. Each parent needs an entry of its own, since a lookup
    // matches whole paths and does not infer a key from its children; the empty path is the root.
    std::map<std::wstring, TValues> keys = {
        {L"", {}},
        {L"CLSID", {}},
        {L"CLSID\\{A}", {{L"", std::wstring(L"first")}}},
        {L"CLSID\\{A}\\InprocServer32", {{L"", std::wstring(L"C:\\a.dll")}}},
        {L"CLSID\\{B}", {{L"Count", std::uint32_t{7}}}},
        {L"Other", {}},
    };
    // Multisets, so that asking twice for the same path shows as two entries. They hold the path
    // as the caller spelled it, and are mutable because the read methods are const.
    mutable std::multiset<std::wstring> valuesAsked;
    mutable std::multiset<std::wstring> subkeysAsked;

    // Names compare without regard to case, as in the system's registry.
    static bool SameName(std::wstring_view a, std::wstring_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::towlower(a[i]) != std::towlower(b[i])) return false;
        return true;
    }

    // Tells a missing key from one without values: "Other" gives an empty TValues, while an
    // unknown path or another root gives nullopt.
    std::optional<TValues> ReadValues(RegistryRoot root, std::wstring_view path) const override {
        valuesAsked.insert(std::wstring(path));
        std::optional<TValues> found;
        for (const auto& entry : keys)
            if (root == kHkcr && SameName(entry.first, path)) found.emplace(entry.second);
        return found;
    }
    std::vector<std::wstring> ReadSubkeyNames(RegistryRoot root,
                                              std::wstring_view path) const override {
        subkeysAsked.insert(std::wstring(path));
        std::vector<std::wstring> names;
        if (root != kHkcr) return names;
        // Length of the parent path plus its separator, to be cut off the front of a key. For
        // "CLSID" it is 6: "CLSID\{A}" leaves "{A}", which is listed, and
        // "CLSID\{A}\InprocServer32" leaves "{A}\InprocServer32", which still holds a separator
        // and is no direct child.
        const std::size_t skip = path.empty() ? 0 : path.size() + 1;
        for (const auto& [key, values] : keys) {
            // The length test must come first: it keeps key[path.size()] in range and also drops
            // the parent itself. The separator test keeps out a key that merely begins with the
            // same letters.
            if (key.size() <= skip ||
                (skip > 0 && (!SameName(std::wstring_view(key).substr(0, path.size()), path) ||
                              key[path.size()] != L'\\')))
                continue;
            const std::wstring rest = key.substr(skip);
            if (!rest.empty() && rest.find(L'\\') == std::wstring::npos) names.push_back(rest);
        }
        return names;
    }
};

TEST(RegistryStoreTest, OnlyTheKeysOnTheWayAreRead) {
    // Shared with the tree, so the test can still look at the counters after the tree's calls.
    auto store = std::make_shared<CCountingStore>();
    const RegistryTree tree(store);
    // The first lookup uses lower case and the second the stored spelling. The second must be
    // answered from what the tree already holds, so the store sees three requests, all in the
    // first spelling.
    EXPECT_EQ(tree.GetValue(kHkcr, L"clsid\\{a}\\InprocServer32", L""),
              RegistryValue(std::wstring(L"C:\\a.dll")));
    EXPECT_EQ(tree.GetValue(kHkcr, L"CLSID\\{A}\\InprocServer32", L""),
              RegistryValue(std::wstring(L"C:\\a.dll")));
    // Each key on the way once, and no list of subkeys (the roots' are long).
    EXPECT_EQ(store->valuesAsked, (std::multiset<std::wstring>{L"clsid", L"clsid\\{a}",
                                                               L"clsid\\{a}\\InprocServer32"}));
    EXPECT_TRUE(store->subkeysAsked.empty());
    EXPECT_FALSE(tree.KeyExists(kHkcr, L"CLSID\\{C}"));
    EXPECT_EQ(tree.SubkeyNames(kHkcr, L"CLSID").size(), 2u);
    EXPECT_TRUE(tree.Changes().empty());
}

TEST(RegistryStoreTest, ChangesAreSeenAndListedInOrder) {
    auto store = std::make_shared<CCountingStore>();
    RegistryTree tree(store);
    EXPECT_TRUE(tree.DeleteTree(kHkcr, L"CLSID\\{A}"));
    EXPECT_FALSE(tree.DeleteTree(kHkcr, L"CLSID\\{Z}")) << "not there: nothing to repeat";
    // Gone here although the store still has it.
    EXPECT_FALSE(tree.KeyExists(kHkcr, L"CLSID\\{A}"));
    // A key below the deleted one is gone too, although it was not named in the call.
    EXPECT_EQ(tree.GetValue(kHkcr, L"CLSID\\{A}\\InprocServer32", L""), std::nullopt);
    // The list is what the store has, less what was deleted in the tree.
    EXPECT_EQ(tree.SubkeyNames(kHkcr, L"CLSID"), std::vector<std::wstring>{L"{B}"});
    tree.SetValue(kHkcr, L"CLSID\\{A}", L"", std::wstring(L"second"));
    EXPECT_EQ(tree.ValueNames(kHkcr, L"CLSID\\{A}"), std::vector<std::wstring>{L""})
        << "made anew, without the old values";
    // The store spells this value "Count". The deletion matches regardless of case, and the change
    // keeps the spelling of the call, "count".
    EXPECT_TRUE(tree.DeleteValue(kHkcr, L"CLSID\\{B}", L"count"));
    EXPECT_FALSE(tree.DeleteValue(kHkcr, L"CLSID\\{B}", L"count"));
    // Neither part of the path exists, yet it is listed as one change with the full path.
    tree.CreateKey(kHkcr, L"New\\Deep");

    struct Expected {
        TKind kind;
        std::wstring key, value;
    };
    // Four changes from six modifying calls: the two deletions that returned false leave no entry.
    const Expected expected[] = {
        {TKind::kDeleteTree, L"CLSID\\{A}", L""},
        {TKind::kSetValue, L"CLSID\\{A}", L""},
        {TKind::kDeleteValue, L"CLSID\\{B}", L"count"},
        {TKind::kCreateKey, L"New\\Deep", L""},
    };
    const std::vector<RegistryChange>& changes = tree.Changes();
    // Fatal on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(changes.size(), std::size(expected));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].kind, expected[i].kind);
        EXPECT_EQ(changes[i].root, kHkcr);
        EXPECT_EQ(changes[i].keyPath, expected[i].key);
        EXPECT_EQ(changes[i].valueName, expected[i].value);
    }
    // Expected has no field for the data, so that of the one SetValue is compared here.
    EXPECT_EQ(changes[1].value, RegistryValue(std::wstring(L"second")));
}

TEST(RegistryStoreTest, ATreeWithoutAStoreListsNoChanges) {
    RegistryTree tree;
    tree.SetValue(kHkcr, L"A", L"", std::wstring(L"x"));
    tree.DeleteTree(kHkcr, L"A");
    EXPECT_TRUE(tree.Changes().empty());
}

}  // namespace
}  // namespace platform
