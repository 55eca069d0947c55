// A small registry of keys and values, in the manner of the Windows registry, kept in one
// human-readable text file. The file's path comes from $MURAVEL_REGISTRY, by default
// $XDG_CONFIG_HOME/muravel/registry (~/.config/muravel/registry). On Windows the default (no
// $MURAVEL_REGISTRY) is the system's own registry, and so is a Registry made with an empty path.
//
// Keys form a tree under a few named roots; names of keys and values compare without regard to
// case; a key may hold a default value (empty name) and named string or 32-bit values. Every
// change is one transaction: the file is locked against other processes, read, changed in memory
// and replaced atomically (a temporary file renamed over it), so concurrent writers never lose
// or corrupt each other's work. A malformed file is reported and never rewritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// The Windows error codes the callers know these outcomes by.
enum class RegistryStatus : std::uint32_t {
    Ok = 0,                // ERROR_SUCCESS
    NotFound = 2,          // ERROR_FILE_NOT_FOUND: no such key or value
    AccessDenied = 5,      // ERROR_ACCESS_DENIED: the file cannot be written
    Malformed = 13,        // ERROR_INVALID_DATA: the file is not a registry we can read
    InvalidArgument = 87,  // ERROR_INVALID_PARAMETER
    IoError = 1117,        // ERROR_IO_DEVICE
};

using RegistryValue = std::variant<std::wstring, std::uint32_t>;

// One change made to a tree over a store (below), as the store is to repeat it.
struct RegistryChange {
    enum class TKind { kCreateKey, kDeleteTree, kSetValue, kDeleteValue };
    TKind kind = TKind::kCreateKey;
    RegistryRoot root = RegistryRoot::ClassesRoot;
    std::wstring keyPath;
    std::wstring valueName;
    RegistryValue value;
};

// A store too large to read whole, such as the system's registry: a tree over it reads a key's
// values, or the names of its subkeys, when a call first needs them.
class RegistryStore {
  public:
    using TValues = std::vector<std::pair<std::wstring, RegistryValue>>;
    virtual ~RegistryStore() = default;
    // Nullopt when there is no such key (or it cannot be read); values of other kinds are left
    // out.
    virtual std::optional<TValues> ReadValues(RegistryRoot root,
                                              std::wstring_view keyPath) const = 0;
    virtual std::vector<std::wstring> ReadSubkeyNames(RegistryRoot root,
                                                      std::wstring_view keyPath) const = 0;
};

// The in-memory tree a transaction works on. Paths use backslashes between key names
// ("SOFTWARE\\Tarnwick"); leading and trailing backslashes are ignored.
class RegistryTree {
  public:
    bool KeyExists(RegistryRoot root, std::wstring_view keyPath) const;
    void CreateKey(RegistryRoot root, std::wstring_view keyPath);  // with missing parents
    // Removes the key with all its subkeys and values; false when it did not exist.
    bool DeleteTree(RegistryRoot root, std::wstring_view keyPath);
    std::optional<RegistryValue> GetValue(RegistryRoot root, std::wstring_view keyPath,
                                          std::wstring_view valueName) const;
    // Creates the key when needed.
    void SetValue(RegistryRoot root, std::wstring_view keyPath, std::wstring_view valueName,
                  RegistryValue value);
    bool DeleteValue(RegistryRoot root, std::wstring_view keyPath, std::wstring_view valueName);
    std::vector<std::wstring> SubkeyNames(RegistryRoot root, std::wstring_view keyPath) const;
    std::vector<std::wstring> ValueNames(RegistryRoot root, std::wstring_view keyPath) const;

    // The text form of the file, and reading it back (nullopt and a reason when malformed).
    std::string Serialize() const;
    static std::optional<RegistryTree> Parse(std::string_view text, std::string* reason = nullptr);

    struct Key;

    RegistryTree();
    // A tree over `store`: it reads each key when a call first reaches it, and keeps every
    // change in order in Changes(), for the store to repeat. (Serialize would read it all.)
    explicit RegistryTree(std::shared_ptr<const RegistryStore> store);
    const std::vector<RegistryChange>& Changes() const { return m_changes; }

    ~RegistryTree();
    RegistryTree(const RegistryTree&);
    RegistryTree& operator=(const RegistryTree&);
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;

  private:
    // Reads fill in the keys of a store as they reach them.
    mutable std::map<RegistryRoot, std::unique_ptr<Key>> m_roots;
    std::shared_ptr<const RegistryStore> m_store;
    std::vector<RegistryChange> m_changes;
};

class Registry {
  public:
    explicit Registry(std::filesystem::path file);
    // The registry at $MURAVEL_REGISTRY or the default path.
    static Registry Default();

    const std::filesystem::path& File() const { return m_file; }

    // A missing file reads as an empty registry. ReadString gives NotFound for a missing key or
    // value and InvalidArgument when the value is a 32-bit number.
    RegistryStatus ReadString(RegistryRoot root, std::wstring_view keyPath,
                              std::wstring_view valueName, std::wstring& value) const;
    RegistryStatus Read(RegistryTree& tree) const;

    // Runs `change` on the current tree under the cross-process lock; when it returns Ok the
    // changed tree replaces the file atomically, otherwise nothing is written. Returns the
    // change's status or the first failure to lock, read or write.
    RegistryStatus Update(const std::function<RegistryStatus(RegistryTree&)>& change);

    RegistryStatus WriteString(RegistryRoot root, std::wstring_view keyPath,
                               std::wstring_view valueName, std::wstring_view value);

    // Reason for the last Malformed or I/O status on this object, for messages.
    const std::string& LastErrorText() const { return m_lastErrorText; }

  private:
    std::filesystem::path m_file;
    mutable std::string m_lastErrorText;
};

}  // namespace platform
