// The registry's in-memory tree. Names are stored as created and looked up through a case fold,
// so "SOFTWARE" and "Software" are one key that keeps its first spelling.
#include <set>
#include <utility>

#include "platform/registry.h"

namespace platform {

namespace {

// Upper case for the scripts whose names we are likely to meet (Latin, Greek, Cyrillic); other
// characters compare exactly. Fixed tables, so the result never depends on the locale.
wchar_t FoldChar(wchar_t c) {
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c;
    // These lower case letters lie 0x20 above their capitals: 0xE9 becomes 0xC9. 0xF7 is the
    // division sign, and 0x3C2 has no capital 0x20 below it, so both are kept out.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F)) {
        return static_cast<wchar_t>(c - 0x20);
    }
    if (c == 0xFF) return 0x178;
    // The range above takes the ordinary sigma 0x3C3 to 0x3A3 as well, so the two forms compare
    // equal.
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);
    // Latin Extended-A: upper and lower case alternate in pairs.
    const bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // Odd capitals: 0x13A becomes 0x139, while in the even ranges 0x101 becomes 0x100. 0x178 lies
    // outside both ranges and must stay as it is, being the capital that 0xFF folds to.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenUpper && c % 2 == 1) || (oddUpper && c % 2 == 0)) return static_cast<wchar_t>(c - 1);
    return c;
}

// The result is the key for both maps and for the deletion marks, so a lookup, insertion or
// erasure that skipped it would miss entries. The spelling to show is kept apart, in `name`.
std::wstring Fold(std::wstring_view name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) c = FoldChar(c);
    return folded;
}

// Key names between backslashes; empty names (doubled, leading or trailing separators) vanish.
std::vector<std::wstring_view> SplitPath(std::wstring_view path) {
    // The views point into the text of `path`, which must outlive them. DeleteTree relies on this
    // to turn a name back into an offset.
    std::vector<std::wstring_view> names;
    while (!path.empty()) {
        const std::size_t end = path.find(L'\\');
        const std::wstring_view name = path.substr(0, end);
        if (!name.empty()) names.push_back(name);
        // With no separator left, `end` is npos and `end + 1` would wrap to zero, so the loop
        // would not end.
        if (end == std::wstring_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return names;
}

}  // namespace

// One key and all that is known below it. In a tree without a store both flags stay true, so
// whatever is absent here does not exist; over a store, a false flag means that absence proves
// nothing yet.
struct RegistryTree::Key {
    struct NamedValue {
        std::wstring name;
        RegistryValue value;
    };

    std::wstring name;
    std::map<std::wstring, std::unique_ptr<Key>> subkeys;  // by folded name
    std::map<std::wstring, NamedValue> values;             // by folded name
    // For a tree over a store: whether the values, and all the subkeys' names, have been read;
    // and the folded names of subkeys deleted here, which the store still has.
    bool valuesRead = true;
    // While this is false, `subkeys` may already hold the few that were asked for by name.
    bool subkeysListed = true;
    // Without these marks, the next lookup or listing would bring a deleted subkey back from the
    // store.
    std::set<std::wstring> deleted;

    // Copies the whole branch by recursion, since the subkeys are held by unique_ptr. The flags
    // and deletion marks go along, so the copy asks the store for just what the original had not
    // read.
    std::unique_ptr<Key> Clone() const {
        auto copy = std::make_unique<Key>();
        copy->name = name;
        copy->values = values;
        copy->valuesRead = valuesRead;
        copy->subkeysListed = subkeysListed;
        copy->deleted = deleted;
        for (const auto& [folded, subkey] : subkeys) copy->subkeys.emplace(folded, subkey->Clone());
        return copy;
    }
};

namespace {

using Key = RegistryTree::Key;
using Roots = std::map<RegistryRoot, std::unique_ptr<Key>>;

// Both constructors fill the tree from this list. A root left out would be made by Find as a plain
// empty key, whose flags keep it from asking the store.
constexpr RegistryRoot kAllRoots[] = {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser,
                                      RegistryRoot::LocalMachine, RegistryRoot::Users,
                                      RegistryRoot::CurrentConfig};

// Makes a key whose contents are still to be read. Such keys arise only in trees that have a
// store, which is why the walker can use `store` without a null check once a flag is false.
std::unique_ptr<Key> StoredKey(std::wstring name) {
    auto key = std::make_unique<Key>();
    key->name = std::move(name);
    key->valuesRead = false;
    key->subkeysListed = false;
    return key;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): a sink; its entries are moved from
void AddValues(Key& key, RegistryStore::TValues values) {
    for (auto& [valueName, value] : values) {
        const auto [slot, created] = key.values.try_emplace(Fold(valueName));
        // Of two names that fold alike the first wins, and a value already in the key is not
        // overwritten by the store's.
        if (!created) continue;
        slot->second.name = std::move(valueName);
        slot->second.value = std::move(value);
    }
}

// A tree and its store, with a key's path kept as the walk goes down.
struct TWalker {
    Roots& roots;
    const RegistryStore* store;
    RegistryRoot root;

    void ReadValues(Key& key, std::wstring_view path) const {
        if (key.valuesRead) return;
        // Set before the result is known: if the store has no such key, the values stay empty and
        // it is not asked again.
        key.valuesRead = true;
        if (auto values = store->ReadValues(root, path)) AddValues(key, std::move(*values));
    }

    void ListSubkeys(Key& key, std::wstring_view path) const {
        if (key.subkeysListed) return;
        key.subkeysListed = true;
        for (std::wstring& name : store->ReadSubkeyNames(root, path)) {
            const std::wstring folded = Fold(name);
            // A subkey already in memory may carry changes, so it must not be replaced by a fresh
            // one; a deleted one must not return.
            if (key.deleted.count(folded) || key.subkeys.count(folded)) continue;
            key.subkeys.emplace(folded, StoredKey(std::move(name)));
        }
    }

    // The subkey `name` of `key` (at `childPath`), asked of the store when it is not known yet.
    Key* Child(Key& key, std::wstring_view name, std::wstring_view childPath) const {
        const std::wstring folded = Fold(name);
        if (auto known = key.subkeys.find(folded); known != key.subkeys.end())
            return known->second.get();
        // After a full listing, a name that is not in the map does not exist, and a deleted one
        // counts as missing whatever the store says.
        if (key.subkeysListed || key.deleted.count(folded)) return nullptr;
        // Reading the values doubles as the test for existence: no result means no key. The values
        // are kept at once, which saves ReadValues a second trip.
        std::optional<RegistryStore::TValues> values = store->ReadValues(root, childPath);
        if (!values) return nullptr;
        std::unique_ptr<Key> child = StoredKey(std::wstring(name));
        AddValues(*child, std::move(*values));
        child->valuesRead = true;
        return key.subkeys.emplace(folded, std::move(child)).first->second.get();
    }

    // The key at `path`; with `create`, missing keys are made. Null when it does not exist (and
    // is not to be made).
    Key* Find(std::wstring_view path, bool create) const {
        // Queries come through here too, so even const methods add to the tree as they walk it.
        std::unique_ptr<Key>& top = roots[root];
        if (!top) top = std::make_unique<Key>();
        Key* key = top.get();
        std::wstring walked;
        for (std::wstring_view name : SplitPath(path)) {
            if (!walked.empty()) walked += L'\\';
            walked += name;
            Key* next = Child(*key, name, walked);
            if (!next) {
                if (!create) return nullptr;
                const std::wstring folded = Fold(name);
                // The new key takes the deleted one's place. It starts with both flags true, so
                // the store's old contents do not show through: after deleting A\B and creating it
                // again, A\B is empty.
                key->deleted.erase(folded);
                auto made = std::make_unique<Key>();
                made->name = name;
                next = key->subkeys.emplace(folded, std::move(made)).first->second.get();
            }
            key = next;
        }
        return key;
    }
};

RegistryChange Change(RegistryChange::TKind kind, RegistryRoot root, std::wstring_view keyPath,
                      std::wstring_view valueName = {}, RegistryValue value = {}) {
    RegistryChange change;
    change.kind = kind;
    change.root = root;
    change.keyPath = keyPath;
    change.valueName = valueName;
    change.value = std::move(value);
    return change;
}

}  // namespace

RegistryTree::RegistryTree() {
    for (RegistryRoot root : kAllRoots) m_roots.emplace(root, std::make_unique<Key>());
}

// A null store gives the same tree as the default constructor: all is known, and no changes are
// recorded.
RegistryTree::RegistryTree(std::shared_ptr<const RegistryStore> store) : m_store(std::move(store)) {
    for (RegistryRoot root : kAllRoots)
        m_roots.emplace(root, m_store ? StoredKey({}) : std::make_unique<Key>());
}

// Defined here because destroying the keys needs the complete Key type; the same holds for the
// moves below.
RegistryTree::~RegistryTree() = default;

// The keys are copied in full but the store is shared, and the copy starts with the changes
// recorded so far.
RegistryTree::RegistryTree(const RegistryTree& other)
    : m_store(other.m_store), m_changes(other.m_changes) {
    for (const auto& [root, key] : other.m_roots) m_roots.emplace(root, key->Clone());
}

RegistryTree& RegistryTree::operator=(const RegistryTree& other) {
    // The copy is finished before anything here is replaced, so an exception while cloning leaves
    // this tree as it was.
    if (this != &other) *this = RegistryTree(other);
    return *this;
}

RegistryTree::RegistryTree(RegistryTree&&) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&&) noexcept = default;

bool RegistryTree::KeyExists(RegistryRoot root, std::wstring_view keyPath) const {
    return TWalker{m_roots, m_store.get(), root}.Find(keyPath, false) != nullptr;
}

// Makes missing parents as well, yet records one change with the full path, even when the key was
// already there.
void RegistryTree::CreateKey(RegistryRoot root, std::wstring_view keyPath) {
    TWalker{m_roots, m_store.get(), root}.Find(keyPath, true);
    if (m_store) m_changes.push_back(Change(RegistryChange::TKind::kCreateKey, root, keyPath));
}

bool RegistryTree::DeleteTree(RegistryRoot root, std::wstring_view keyPath) {
    const TWalker walker{m_roots, m_store.get(), root};
    std::vector<std::wstring_view> names = SplitPath(keyPath);
    bool deleted = false;
    if (names.empty()) {
        // A root itself stays; deleting it empties it.
        Key* top = walker.Find({}, false);
        deleted = top != nullptr;
        if (top) {
            top->subkeys.clear();
            top->values.clear();
            // Marking everything as read keeps the store's contents from filling the emptied root
            // again. No deletion marks are needed, as Child stops at a listed key.
            top->valuesRead = top->subkeysListed = true;
        }
    } else {
        // The parent's path is all that precedes the last name: for A\B, B starts at offset 2 and
        // the parent path is A\, whose trailing separator SplitPath drops.
        const std::wstring_view last = names.back();
        const std::wstring_view parentPath =
            keyPath.substr(0, static_cast<std::size_t>(last.data() - keyPath.data()));
        Key* parent = walker.Find(parentPath, false);
        // The second walk finds keys that only the store knows so far. `parent` stays valid
        // meanwhile, because keys live on the heap and do not move when maps grow.
        if (parent && walker.Find(keyPath, false)) {
            const std::wstring folded = Fold(last);
            parent->subkeys.erase(folded);
            if (m_store) parent->deleted.insert(folded);
            deleted = true;
        }
    }
    if (deleted && m_store)
        m_changes.push_back(Change(RegistryChange::TKind::kDeleteTree, root, keyPath));
    return deleted;
}

std::optional<RegistryValue> RegistryTree::GetValue(RegistryRoot root, std::wstring_view keyPath,
                                                    std::wstring_view valueName) const {
    const TWalker walker{m_roots, m_store.get(), root};
    Key* key = walker.Find(keyPath, false);
    if (!key) return std::nullopt;
    walker.ReadValues(*key, keyPath);
    const auto found = key->values.find(Fold(valueName));
    if (found == key->values.end()) return std::nullopt;
    return found->second.value;
}

void RegistryTree::SetValue(RegistryRoot root, std::wstring_view keyPath,
                            std::wstring_view valueName, RegistryValue value) {
    const TWalker walker{m_roots, m_store.get(), root};
    Key* key = walker.Find(keyPath, true);
    // The stored values must come in before the new one, so that an existing value is found and
    // keeps its spelling.
    walker.ReadValues(*key, keyPath);
    // Recorded before the move below, while `value` still holds its contents. Keys that Find had
    // to make get no change of their own.
    if (m_store)
        m_changes.push_back(
            Change(RegistryChange::TKind::kSetValue, root, keyPath, valueName, value));
    const auto [slot, created] = key->values.try_emplace(Fold(valueName));
    if (created) slot->second.name = valueName;
    slot->second.value = std::move(value);
}

bool RegistryTree::DeleteValue(RegistryRoot root, std::wstring_view keyPath,
                               std::wstring_view valueName) {
    const TWalker walker{m_roots, m_store.get(), root};
    Key* key = walker.Find(keyPath, false);
    // Without this read, a value that only the store knows would not be found, and the deletion
    // would be reported as failed.
    if (key) walker.ReadValues(*key, keyPath);
    const bool deleted = key && key->values.erase(Fold(valueName)) > 0;
    if (deleted && m_store)
        m_changes.push_back(Change(RegistryChange::TKind::kDeleteValue, root, keyPath, valueName));
    return deleted;
}

std::vector<std::wstring> RegistryTree::SubkeyNames(RegistryRoot root,
                                                    std::wstring_view keyPath) const {
    const TWalker walker{m_roots, m_store.get(), root};
    std::vector<std::wstring> names;
    if (Key* key = walker.Find(keyPath, false)) {
        walker.ListSubkeys(*key, keyPath);
        // The map sorts by folded name, so the order ignores case, while the names returned keep
        // their spelling.
        for (const auto& entry : key->subkeys) names.push_back(entry.second->name);
    }
    return names;
}

std::vector<std::wstring> RegistryTree::ValueNames(RegistryRoot root,
                                                   std::wstring_view keyPath) const {
    const TWalker walker{m_roots, m_store.get(), root};
    std::vector<std::wstring> names;
    if (Key* key = walker.Find(keyPath, false)) {
        walker.ReadValues(*key, keyPath);
        for (const auto& entry : key->values) names.push_back(entry.second.name);
    }
    return names;
}

}  // namespace platform
