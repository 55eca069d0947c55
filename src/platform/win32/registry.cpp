// Two kinds of registry: the system's own (the default), read key by key and changed through
// RegCreateKeyExW & co.; and the text file of $MURAVEL_REGISTRY (or a path given), the same
// file as on other systems, whose transactions lock "<file>.lock" with LockFileEx and replace
// the file by MoveFileExW.
#include "platform/registry.h"

#include <windows.h>

#include <cstring>
#include <system_error>
#include <utility>

#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// ---- The text file. ----

RegistryStatus StatusForError(DWORD error) {
    // A file that another program holds open without sharing counts as denied, like one that
    // rights or a write-protected medium guard; other codes, a full disk for instance, become
    // IoError.
    return (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
            error == ERROR_SHARING_VIOLATION)
               ? RegistryStatus::AccessDenied
               : RegistryStatus::IoError;
}

// Takes the error code as an argument because callers must fetch it before any cleanup call, which
// could overwrite the thread's last error.
RegistryStatus Fail(std::string& errorText, const std::string& what, const fs::path& path,
                    DWORD error) {
    errorText = what + " " + path.string() + ": " + WindowsErrorText(error);
    return StatusForError(error);
}

// Appends to the whole name, so "a.txt" gives "a.txt.lock". The lock needs a file of its own:
// Store replaces the registry file, and a lock on that would stay with the replaced one.
fs::path LockPath(const fs::path& file) { return fs::path(file.native() + L".lock"); }

// With everything shared, an opener of the lock file is not turned away by the sharing mode;
// rivals get their handle and then wait in Lock.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Blocks until the lock is ours; it goes with the handle.
bool Lock(HANDLE file, bool exclusive) {
    // The zeroed structure means offset 0, and the length is 1: every locker must name this same
    // byte. It need not exist, so an empty lock file works. Shared locks coexist; an exclusive one
    // excludes all others.
    OVERLAPPED at{};
    return ::LockFileEx(file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at) != 0;
}

// Windows says "path not found" both for a missing directory (a registry not written yet) and
// for a file where a directory should be (a registry that cannot be there).
bool AFileStandsOnThePath(const fs::path& file) {
    // The nearest ancestor that exists decides. For C:\a\b\r.txt with a file at C:\a, C:\a\b is
    // not found, then C:\a has no directory attribute, so the answer is true.
    for (fs::path directory = file.parent_path(); !directory.empty();
         directory = directory.parent_path()) {
        const DWORD attributes = ::GetFileAttributesW(directory.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        // The parent of a root is the root itself, so a missing drive would loop forever without
        // this. A relative path ends at the empty path instead.
        if (directory == directory.root_path()) break;
    }
    return false;
}

// Takes no lock; that is left to Read and Update. A registry not written yet loads as an empty
// tree with Ok, and on failure `tree` keeps what it held.
RegistryStatus Load(const fs::path& file, RegistryTree& tree, std::string& errorText) {
    // Readers let the writer's rename replace the file under them.
    UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        // Fetched before AFileStandsOnThePath, whose own system calls may change the last error.
        const DWORD error = ::GetLastError();
        // A path blocked by a file is reported as ERROR_DIRECTORY, so the message speaks of a bad
        // directory rather than of a missing path.
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
            AFileStandsOnThePath(file))
            return Fail(errorText, "cannot open", file,
                        error == ERROR_PATH_NOT_FOUND ? ERROR_DIRECTORY : error);
        tree = RegistryTree();
        return RegistryStatus::Ok;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(handle.Get(), buffer, sizeof buffer, &count, nullptr))
            return Fail(errorText, "cannot read", file, ::GetLastError());
        // A successful read of zero bytes is the end of the file. Parsing waits for it, since a
        // block may end in the middle of a line or a character.
        if (count == 0) break;
        text.append(buffer, count);
    }
    std::string reason;
    std::optional<RegistryTree> parsed = RegistryTree::Parse(text, &reason);
    // Text that does not parse is an error, not an empty registry: Update then stops before Store
    // could overwrite the file.
    if (!parsed) {
        errorText = file.string() + ": " + reason;
        return RegistryStatus::Malformed;
    }
    tree = std::move(*parsed);
    return RegistryStatus::Ok;
}

// Writes a complete neighbour file, flushes it and renames it over the old one, so a reader finds
// either the old text or the new. The temporary name is fixed, so the caller must hold the
// exclusive lock.
RegistryStatus Store(const fs::path& file, std::string_view text, std::string& errorText) {
    const fs::path temp(file.native() + L".new");
    ::DeleteFileW(temp.c_str());  // a leftover of a writer that died; we hold the lock
    // CREATE_NEW fails if the leftover could not be deleted, instead of writing into it.
    UniqueHandle handle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) return Fail(errorText, "cannot create", temp, ::GetLastError());
    // WriteFile counts in a DWORD, so the text goes in pieces of at most 1 MiB: 2.5 MiB takes 1, 1
    // and 0.5 if each is written in full. The loop advances by what was really written, and a
    // write of nothing ends it as a failure. Empty text still leaves an empty file.
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1 << 20));
        if (!::WriteFile(handle.Get(), text.data(), chunk, &written, nullptr) || written == 0) {
            // The order matters: the code is saved before other calls change it, and the handle is
            // closed before the delete, which the file's lack of sharing would otherwise refuse.
            const DWORD error = ::GetLastError();
            handle.Reset();
            ::DeleteFileW(temp.c_str());
            return Fail(errorText, "cannot write", temp, error);
        }
        text.remove_prefix(written);
    }
    // Flushed before the rename, or a power failure could leave the registry's name on data that
    // never reached the disk.
    if (!::FlushFileBuffers(handle.Get())) {
        const DWORD error = ::GetLastError();
        handle.Reset();
        ::DeleteFileW(temp.c_str());
        return Fail(errorText, "cannot write", temp, error);
    }
    // The file was opened without sharing, so the rename would fail while this handle is open.
    handle.Reset();
    if (!::MoveFileExW(temp.c_str(), file.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return Fail(errorText, "cannot replace", file, error);
    }
    return RegistryStatus::Ok;
}

// ---- The system's registry. ----

HKEY RootKey(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RegistryRoot::CurrentUser:
            return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine:
            return HKEY_LOCAL_MACHINE;
        case RegistryRoot::Users:
            return HKEY_USERS;
        case RegistryRoot::CurrentConfig:
            return HKEY_CURRENT_CONFIG;
    }
    return HKEY_CLASSES_ROOT;
}

// Our paths ignore outer and doubled separators; the system's calls do not.
std::wstring SystemPath(std::wstring_view path) {
    // Keeps the non-empty parts and joins them with single separators: "\Software\\Foo\" becomes
    // "Software\Foo". A path of separators alone becomes empty, which names the root itself.
    std::wstring result;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos) end = path.size();
        if (end > start) {
            if (!result.empty()) result += L'\\';
            result += path.substr(start, end - start);
        }
        // Steps past the separator. After the last part, start becomes size + 1, which ends the
        // loop.
        start = end + 1;
    }
    return result;
}

// Registry keys are closed by RegCloseKey, not CloseHandle, so UniqueHandle cannot own them. Use
// one object for one open: Out() does not close a key already held, and a second open would lose
// it.
class CSystemKey {
  public:
    CSystemKey() = default;
    ~CSystemKey() {
        if (m_key) ::RegCloseKey(m_key);
    }
    CSystemKey(const CSystemKey&) = delete;
    CSystemKey& operator=(const CSystemKey&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

  private:
    HKEY m_key = nullptr;
};

LSTATUS OpenKey(RegistryRoot root, std::wstring_view path, REGSAM access, CSystemKey& key) {
    return ::RegOpenKeyExW(RootKey(root), SystemPath(path).c_str(), 0, access, key.Out());
}

// Opens the key if it exists, otherwise creates it along with missing parents. Non-volatile keys
// outlive a restart.
LSTATUS CreateKey(RegistryRoot root, std::wstring_view path, CSystemKey& key) {
    return ::RegCreateKeyExW(RootKey(root), SystemPath(path).c_str(), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, key.Out(),
                             nullptr);
}

// Holds no state and caches nothing: each call opens the key afresh and sees the registry as it is
// then.
class CSystemStore : public RegistryStore {
  public:
    // No result means the key could not be opened or queried; a key without values gives an empty
    // list.
    std::optional<TValues> ReadValues(RegistryRoot root, std::wstring_view keyPath) const override {
        CSystemKey key;
        if (OpenKey(root, keyPath, KEY_READ, key) != ERROR_SUCCESS) return std::nullopt;
        DWORD count = 0, longestName = 0, longestData = 0;
        if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &count, &longestName, &longestData, nullptr,
                               nullptr) != ERROR_SUCCESS)
            return std::nullopt;
        TValues values;
        // The system reports the longest name in characters without the terminating null, yet
        // RegEnumValueW needs room for it; the longest data is in bytes.
        std::wstring name(longestName + 1, L'\0');
        std::vector<BYTE> data(longestData + sizeof(wchar_t));
        for (DWORD index = 0; index < count; ++index) {
            // Both sizes go in as capacity and come back as length, so they are set anew each
            // time; otherwise a short value would shrink the room for the next.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = 0;
            // A value that vanished or outgrew the buffers since the query is left out, without
            // failing the whole key.
            if (::RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr, &type,
                                data.data(), &dataSize) != ERROR_SUCCESS)
                continue;
            std::wstring valueName(name.data(), nameLength);
            // Expandable text is returned as stored, with its %NAME% parts unexpanded. Types other
            // than text and DWORD are left out.
            if (type == REG_SZ || type == REG_EXPAND_SZ) {
                // The size is in bytes, and stored text may or may not include its terminating
                // null. "ab" stored in 6 bytes gives 3 units, and the trimming leaves 2.
                std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                                  dataSize / sizeof(wchar_t));
                while (!text.empty() && text.back() == L'\0') text.pop_back();
                values.emplace_back(std::move(valueName), std::move(text));
            } else if (type == REG_DWORD && dataSize == sizeof(DWORD)) {
                DWORD number = 0;
                std::memcpy(&number, data.data(), sizeof number);
                values.emplace_back(std::move(valueName), std::uint32_t(number));
            }
        }
        return values;
    }

    // A key that cannot be opened or queried gives an empty list, just like a key without subkeys.
    std::vector<std::wstring> ReadSubkeyNames(RegistryRoot root,
                                              std::wstring_view keyPath) const override {
        std::vector<std::wstring> names;
        CSystemKey key;
        if (OpenKey(root, keyPath, KEY_READ, key) != ERROR_SUCCESS) return names;
        DWORD count = 0, longest = 0;
        if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &count, &longest, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        std::wstring name(longest + 1, L'\0');
        for (DWORD index = 0; index < count; ++index) {
            DWORD length = static_cast<DWORD>(name.size());
            if (::RegEnumKeyExW(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr,
                                nullptr) == ERROR_SUCCESS)
                names.emplace_back(name.data(), length);
        }
        return names;
    }
};

// Made at first use, which the language makes thread-safe for a local static, and shared by the
// trees that Read and Update build.
std::shared_ptr<const RegistryStore> SystemStore() {
    static const auto store = std::make_shared<const CSystemStore>();
    return store;
}

RegistryStatus StatusForRegistryError(LSTATUS status) {
    switch (status) {
        case ERROR_SUCCESS:
            return RegistryStatus::Ok;
        case ERROR_FILE_NOT_FOUND:
            return RegistryStatus::NotFound;
        case ERROR_ACCESS_DENIED:
            return RegistryStatus::AccessDenied;
        case ERROR_INVALID_PARAMETER:
            return RegistryStatus::InvalidArgument;
        default:
            return RegistryStatus::IoError;
    }
}

// Carries out one recorded change. Deleting what is already absent succeeds, and setting a value
// creates its key, so no separate step is needed for that.
LSTATUS Apply(const RegistryChange& change) {
    using TKind = RegistryChange::TKind;
    switch (change.kind) {
        case TKind::kCreateKey: {
            CSystemKey key;
            return CreateKey(change.root, change.keyPath, key);
        }
        case TKind::kDeleteTree: {
            // Normalised before the check, so that a path such as "\" is also recognised as a
            // root.
            const std::wstring path = SystemPath(change.keyPath);
            // Never a whole root of the system's registry.
            if (path.empty()) return ERROR_INVALID_PARAMETER;
            const LSTATUS status = ::RegDeleteTreeW(RootKey(change.root), path.c_str());
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
            // RegDeleteTreeW empties the key; the key itself goes with RegDeleteKeyW.
            const LSTATUS gone = ::RegDeleteKeyW(RootKey(change.root), path.c_str());
            return gone == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : gone;
        }
        case TKind::kSetValue: {
            CSystemKey key;
            if (const LSTATUS status = CreateKey(change.root, change.keyPath, key);
                status != ERROR_SUCCESS)
                return status;
            if (const auto* text = std::get_if<std::wstring>(&change.value)) {
                // The size is in bytes and includes the terminating null, as REG_SZ expects: "ab"
                // gives (2 + 1) * 2 = 6.
                const DWORD size = static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t));
                return ::RegSetValueExW(key.Get(), change.valueName.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text->c_str()), size);
            }
            const DWORD number = std::get<std::uint32_t>(change.value);
            return ::RegSetValueExW(key.Get(), change.valueName.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number), sizeof number);
        }
        case TKind::kDeleteValue: {
            CSystemKey key;
            // Opened rather than created, so deleting a value does not bring a missing key into
            // being.
            LSTATUS status = OpenKey(change.root, change.keyPath, KEY_SET_VALUE, key);
            if (status == ERROR_SUCCESS)
                status = ::RegDeleteValueW(key.Get(), change.valueName.c_str());
            return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
        }
    }
    return ERROR_INVALID_PARAMETER;
}

// Keeps rival transactions on the system's registry of all our processes apart.
class CSystemRegistryLock {
  public:
    CSystemRegistryLock() : m_mutex(::CreateMutexW(nullptr, FALSE, L"Local\\Muravel.Registry")) {
        if (m_mutex.Valid()) {
            const DWORD result = ::WaitForSingleObject(m_mutex.Get(), INFINITE);
            // An abandoned mutex is ours too: its last owner ended without releasing it. It must
            // be released like any other.
            m_bHeld = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        }
    }
    ~CSystemRegistryLock() {
        // Runs before m_mutex closes the handle, as members are destroyed after this body. The
        // release must come from the thread that waited.
        if (m_bHeld) ::ReleaseMutex(m_mutex.Get());
    }
    CSystemRegistryLock(const CSystemRegistryLock&) = delete;
    CSystemRegistryLock& operator=(const CSystemRegistryLock&) = delete;
    bool Held() const { return m_bHeld; }

  private:
    UniqueHandle m_mutex;
    bool m_bHeld = false;
};

}  // namespace

// An empty path selects the system's registry; Read and Update branch on it.
Registry::Registry(fs::path file) : m_file(std::move(file)) {}

Registry Registry::Default() {
    if (auto file = EnvironmentValue(L"MURAVEL_REGISTRY"); file && !file->empty())
        return Registry(fs::path(*file));
    return Registry(fs::path());
}

RegistryStatus Registry::Read(RegistryTree& tree) const {
    if (m_file.empty()) {
        tree = RegistryTree(SystemStore());
        return RegistryStatus::Ok;
    }
    // A reader does not create the lock file. Without one it reads unlocked, and Store's rename
    // still keeps it from seeing half-written text.
    UniqueHandle lock(::CreateFileW(LockPath(m_file).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (lock.Valid() && !Lock(lock.Get(), false))
        return Fail(m_lastErrorText, "cannot lock", LockPath(m_file), ::GetLastError());
    return Load(m_file, tree, m_lastErrorText);
}

// Loads, lets `change` edit the tree, and writes only if that returns Ok. With a text file the
// exclusive lock is held meanwhile, so `change` must not call Read or Update for the same file: it
// would wait for itself.
RegistryStatus Registry::Update(const std::function<RegistryStatus(RegistryTree&)>& change) {
    if (m_file.empty()) {
        // The system's registry has no transactions here: a rival of ours waits for the lock,
        // and a change that fails writes nothing; a write the system refuses part way leaves
        // what went before it.
        const CSystemRegistryLock lock;
        if (!lock.Held()) {
            m_lastErrorText = "cannot lock the registry: " + WindowsErrorText(::GetLastError());
            return RegistryStatus::IoError;
        }
        RegistryTree tree(SystemStore());
        if (const RegistryStatus status = change(tree); status != RegistryStatus::Ok) return status;
        // `change` has only recorded its edits in the tree; they reach the system here, in order,
        // and the first failure ends the run.
        for (const RegistryChange& step : tree.Changes()) {
            if (const LSTATUS status = Apply(step); status != ERROR_SUCCESS) {
                m_lastErrorText = "cannot change " + WideToUtf8Lossy(step.keyPath) + ": " +
                                  WindowsErrorText(static_cast<DWORD>(status));
                const RegistryStatus result = StatusForRegistryError(status);
                // A step's NotFound goes out as IoError, since here it means a write that failed.
                return result == RegistryStatus::NotFound ? RegistryStatus::IoError : result;
            }
        }
        return RegistryStatus::Ok;
    }
    // The directory must exist before the lock file can be created in it. A bare file name has no
    // parent to create.
    if (m_file.has_parent_path()) {
        std::error_code code;
        fs::create_directories(m_file.parent_path(), code);
        if (code) {
            m_lastErrorText =
                "cannot create " + m_file.parent_path().string() + ": " + code.message();
            return code == std::errc::permission_denied ? RegistryStatus::AccessDenied
                                                        : RegistryStatus::IoError;
        }
    }
    const fs::path lockPath = LockPath(m_file);
    // Created on first use and left in place afterwards. The handle lives until the return, so the
    // load, the change and the store form one unit: a second writer loads what the first stored.
    UniqueHandle lock(::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!lock.Valid()) return Fail(m_lastErrorText, "cannot open", lockPath, ::GetLastError());
    if (!Lock(lock.Get(), true))
        return Fail(m_lastErrorText, "cannot lock", lockPath, ::GetLastError());

    RegistryTree tree;
    if (const RegistryStatus status = Load(m_file, tree, m_lastErrorText);
        status != RegistryStatus::Ok) {
        return status;
    }
    if (const RegistryStatus status = change(tree); status != RegistryStatus::Ok) return status;
    return Store(m_file, tree.Serialize(), m_lastErrorText);
}

}  // namespace platform
