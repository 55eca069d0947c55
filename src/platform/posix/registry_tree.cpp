// The registry's in-memory tree. Names are stored as created and looked up through a case fold,
// so "SOFTWARE" and "Software" are one key that keeps its first spelling.
#include <utility>

#include "platform/registry.h"

namespace platform {

namespace {

// Upper case for the scripts whose names we are likely to meet (Latin, Greek, Cyrillic); other
// characters compare exactly. Fixed tables, so the result never depends on the locale.
wchar_t FoldChar(wchar_t c) {
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c;
    // These letters lie exactly 0x20 above their capitals: 0xE9 becomes 0xC9 and 0x436 becomes
    // 0x416. The division sign 0xF7 is left out because the subtraction would turn it into the
    // multiplication sign 0xD7, and 0x3C2 because no capital stands 0x20 below it.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F)) {
        return static_cast<wchar_t>(c - 0x20);
    }
    // The capital of this letter lies outside Latin-1, so the 0x20 step does not reach it.
    if (c == 0xFF) return 0x178;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);
    // Latin Extended-A: upper and lower case alternate in pairs.
    const bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Which parity marks the lower case depends on the range: 0x101 is odd and folds to 0x100,
    // while 0x17E is even and folds to 0x17D. Capitals, and characters outside both ranges such as
    // 0x138, are returned unchanged.
    if ((evenUpper && c % 2 == 1) || (oddUpper && c % 2 == 0)) return static_cast<wchar_t>(c - 1);
    return c;
}

std::wstring Fold(std::wstring_view name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) c = FoldChar(c);
    return folded;
}

// Key names between backslashes; empty names (doubled, leading or trailing separators) vanish.
std::vector<std::wstring_view> SplitPath(std::wstring_view path) {
    // The views point into the caller's text and are valid only as long as it is; DeleteTree
    // relies on this to work out an offset.
    std::vector<std::wstring_view> names;
    while (!path.empty()) {
        const std::size_t end = path.find(L'\\');
        const std::wstring_view name = path.substr(0, end);
        if (!name.empty()) names.push_back(name);
        if (end == std::wstring_view::npos) break;
        path.remove_prefix(end + 1);
    }
    return names;
}

}  // namespace

// One node of the tree. The maps are searched by folded name, while `name` keeps the spelling
// given at creation; a root's own name stays empty. A key owns its subkeys, so erasing one entry
// frees the whole branch below it.
struct RegistryTree::Key {
    struct NamedValue {
        std::wstring name;
        RegistryValue value;
    };

    std::wstring name;
    std::map<std::wstring, std::unique_ptr<Key>> subkeys;  // by folded name
    std::map<std::wstring, NamedValue> values;             // by folded name

    // Copies the branch recursively, because the owning pointers in `subkeys` cannot be copied
    // with the map.
    std::unique_ptr<Key> Clone() const {
        auto copy = std::make_unique<Key>();
        copy->name = name;
        copy->values = values;
        for (const auto& [folded, subkey] : subkeys) copy->subkeys.emplace(folded, subkey->Clone());
        return copy;
    }
};

namespace {

using Key = RegistryTree::Key;

// Descends one folded name at a time and gives null at the first one missing, or when the root has
// no entry. A path without names yields the root key itself. The tree keeps ownership, so the
// pointer is good only until that key is erased.
const Key* Find(const std::map<RegistryRoot, std::unique_ptr<Key>>& roots, RegistryRoot root,
                std::wstring_view path) {
    const auto top = roots.find(root);
    if (top == roots.end()) return nullptr;
    const Key* key = top->second.get();
    for (std::wstring_view name : SplitPath(path)) {
        const auto next = key->subkeys.find(Fold(name));
        if (next == key->subkeys.end()) return nullptr;
        key = next->second.get();
    }
    return key;
}

Key* FindMutable(std::map<RegistryRoot, std::unique_ptr<Key>>& roots, RegistryRoot root,
                 std::wstring_view path) {
    // The cast is sound because the map came in as non-const and the keys it owns were not created
    // const.
    return const_cast<Key*>(Find(roots, root, path));
}

}  // namespace

RegistryTree::RegistryTree() {
    for (RegistryRoot root :
         {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser, RegistryRoot::LocalMachine,
          RegistryRoot::Users, RegistryRoot::CurrentConfig}) {
        m_roots.emplace(root, std::make_unique<Key>());
    }
}

// The destructor and the moves are defaulted here because they need the complete Key, which is
// defined only in this source file.
RegistryTree::~RegistryTree() = default;

RegistryTree::RegistryTree(const RegistryTree& other) {
    for (const auto& [root, key] : other.m_roots) m_roots.emplace(root, key->Clone());
}

RegistryTree& RegistryTree::operator=(const RegistryTree& other) {
    // The copy is finished before the move assignment touches this tree, so an exception while
    // cloning leaves the old content in place.
    if (this != &other) *this = RegistryTree(other);
    return *this;
}

RegistryTree::RegistryTree(RegistryTree&&) noexcept = default;
RegistryTree& RegistryTree::operator=(RegistryTree&&) noexcept = default;

bool RegistryTree::KeyExists(RegistryRoot root, std::wstring_view keyPath) const {
    return Find(m_roots, root, keyPath) != nullptr;
}

void RegistryTree::CreateKey(RegistryRoot root, std::wstring_view keyPath) {
    std::unique_ptr<Key>& top = m_roots[root];
    if (!top) top = std::make_unique<Key>();
    Key* key = top.get();
    for (std::wstring_view name : SplitPath(keyPath)) {
        // A name not seen before gets a null slot, which is how a new key is told from an existing
        // one. Only a new key takes the spelling from the path, so creating "SOFTWARE" after
        // "Software" changes nothing.
        std::unique_ptr<Key>& next = key->subkeys[Fold(name)];
        if (!next) {
            next = std::make_unique<Key>();
            next->name = name;
        }
        key = next.get();
    }
}

bool RegistryTree::DeleteTree(RegistryRoot root, std::wstring_view keyPath) {
    std::vector<std::wstring_view> names = SplitPath(keyPath);
    if (names.empty()) {
        // A root itself stays; deleting it empties it.
        Key* top = FindMutable(m_roots, root, {});
        if (!top) return false;
        top->subkeys.clear();
        top->values.clear();
        return true;
    }
    const std::wstring_view last = names.back();
    // The parent's path is whatever precedes the last name in the original text. For "A\B" the
    // last name starts at offset 2, which leaves "A" and its separator, and SplitPath drops that
    // separator.
    const std::wstring_view parentPath =
        keyPath.substr(0, static_cast<std::size_t>(last.data() - keyPath.data()));
    Key* parent = FindMutable(m_roots, root, parentPath);
    return parent && parent->subkeys.erase(Fold(last)) > 0;
}

std::optional<RegistryValue> RegistryTree::GetValue(RegistryRoot root, std::wstring_view keyPath,
                                                    std::wstring_view valueName) const {
    const Key* key = Find(m_roots, root, keyPath);
    if (!key) return std::nullopt;
    const auto found = key->values.find(Fold(valueName));
    if (found == key->values.end()) return std::nullopt;
    return found->second.value;
}

void RegistryTree::SetValue(RegistryRoot root, std::wstring_view keyPath,
                            std::wstring_view valueName, RegistryValue value) {
    // Creating the key first guarantees that the lookup below finds it, so its result needs no
    // null check.
    CreateKey(root, keyPath);
    Key* key = FindMutable(m_roots, root, keyPath);
    // An existing value keeps its first spelling and only its content is replaced.
    const auto [slot, created] = key->values.try_emplace(Fold(valueName));
    if (created) slot->second.name = valueName;
    slot->second.value = std::move(value);
}

bool RegistryTree::DeleteValue(RegistryRoot root, std::wstring_view keyPath,
                               std::wstring_view valueName) {
    Key* key = FindMutable(m_roots, root, keyPath);
    return key && key->values.erase(Fold(valueName)) > 0;
}

std::vector<std::wstring> RegistryTree::SubkeyNames(RegistryRoot root,
                                                    std::wstring_view keyPath) const {
    std::vector<std::wstring> names;
    if (const Key* key = Find(m_roots, root, keyPath)) {
        // The order is that of the folded names, not of creation. A missing key gives the same
        // empty list as a key without subkeys.
        for (const auto& entry : key->subkeys) names.push_back(entry.second->name);
    }
    return names;
}

std::vector<std::wstring> RegistryTree::ValueNames(RegistryRoot root,
                                                   std::wstring_view keyPath) const {
    std::vector<std::wstring> names;
    if (const Key* key = Find(m_roots, root, keyPath)) {
        for (const auto& entry : key->values) names.push_back(entry.second.name);
    }
    return names;
}

}  // namespace platform
