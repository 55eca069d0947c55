// The registry file's text form, in the spirit of a .reg export:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick]
//   @="default value"
//   "SharedDir"="/opt/tarnwick/shared"
//   "Count"=dword:0000000a
//
// Every key has a section. In quoted names and values \\ \" \n \r \t stand for themselves and
// \u{hex} for any other control character or code unit that is not a Unicode scalar value; in
// section headers, where the backslash separates key names, '%', control characters and such
// code units are written %{hex}. Lines starting with ';' or '#' are comments. Serializing and
// parsing back gives exactly the same tree.
#include <array>
#include <cstdint>

#include "platform/registry.h"
#include "platform/text.h"

namespace platform {
namespace {

struct RootName {
    RegistryRoot root;
    std::wstring_view name;
};

// Serialize writes the roots in this order. ParseHeader accepts the names in either letter case.
constexpr std::array<RootName, 5> kRootNames{{
    {RegistryRoot::ClassesRoot, L"HKEY_CLASSES_ROOT"},
    {RegistryRoot::CurrentUser, L"HKEY_CURRENT_USER"},
    {RegistryRoot::LocalMachine, L"HKEY_LOCAL_MACHINE"},
    {RegistryRoot::Users, L"HKEY_USERS"},
    {RegistryRoot::CurrentConfig, L"HKEY_CURRENT_CONFIG"},
}};

bool NeedsEscape(wchar_t c) {
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): wchar_t, not char; every value is kept
    const auto u = static_cast<std::uint32_t>(c);
    // The upper limit matters where wchar_t has 32 bits and can hold values beyond Unicode.
    // Surrogates are included, so callers must test IsPairAt first or they would escape both
    // halves of a good pair.
    return u < 0x20 || u == 0x7F || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF);
}

// Where wide characters are UTF-16, a well-formed surrogate pair is one character, written as
// it is; a surrogate alone is escaped like any other code unit that is no scalar value.
bool IsPairAt(std::wstring_view text, std::size_t i) {
    // With a wider wchar_t no two units form one character, so surrogates there are escaped one by
    // one and come back as separate units.
    if constexpr (sizeof(wchar_t) == 2) {
        return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    }
    return false;
}

// Appends the code point or code unit an escape names; false when wide text cannot hold it.
bool AppendEscaped(std::wstring& out, std::uint32_t value) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (value > 0x10FFFF) return false;
        // A code point beyond 16 bits is split into a surrogate pair: 0x1F600 less 0x10000 is
        // 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (value >= 0x10000) {
            value -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (value >> 10));
            out += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
            return true;
        }
    }
    // A lone surrogate is stored as it is and not refused, because AppendQuoted and AppendKeyName
    // write such units as escapes and they must survive the round trip.
    out += static_cast<wchar_t>(value);
    return true;
}

// Digits are collected lowest first and then written out in reverse. Eight places hold any 32-bit
// value, so minDigits must not exceed 8: 10 with minDigits 8 gives 0000000a, and 0 with minDigits
// 1 gives 0.
void AppendHex(std::wstring& out, std::uint32_t value, int minDigits) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    wchar_t buffer[8];
    int count = 0;
    do {
        buffer[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 || count < minDigits);
    while (count > 0) out += buffer[--count];
}

// The counterpart of ParseQuoted: an escape added here must be understood there. Line feeds must
// not appear raw, since Parse cuts the text into lines before it looks at quotes.
void AppendQuoted(std::wstring& out, std::wstring_view text) {
    out += L'"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsPairAt(text, i)) {
            out += c;
            out += text[++i];
            continue;
        }
        switch (c) {
            case L'\\':
                out += L"\\\\";
                break;
            case L'"':
                out += L"\\\"";
                break;
            case L'\n':
                out += L"\\n";
                break;
            case L'\r':
                out += L"\\r";
                break;
            case L'\t':
                out += L"\\t";
                break;
            default:
                if (NeedsEscape(c)) {
                    out += L"\\u{";
                    AppendHex(out, static_cast<std::uint32_t>(c), 1);
                    out += L'}';
                } else {
                    out += c;
                }
        }
    }
    out += L'"';
}

// A percent sign is escaped as %{25}, since ParseHeader takes every bare one for the start of an
// escape. A closing bracket needs none: Parse takes the header up to the last character of the
// line, not up to the first bracket.
void AppendKeyName(std::wstring& out, std::wstring_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (IsPairAt(name, i)) {
            out += c;
            out += name[++i];
        } else if (c == L'%' || NeedsEscape(c)) {
            out += L"%{";
            AppendHex(out, static_cast<std::uint32_t>(c), 1);
            out += L'}';
        } else {
            out += c;
        }
    }
}

// `path` holds the plain key names for looking up in the tree; `header` is the same place with its
// names already escaped, and is written unchanged.
void AppendSection(std::wstring& out, const RegistryTree& tree, RegistryRoot root,
                   std::wstring_view path, std::wstring_view header) {
    out += L"\n[";
    out += header;
    out += L"]\n";
    for (const std::wstring& name : tree.ValueNames(root, path)) {
        // The key's default value has the empty name and is written as a bare @, which
        // ParseValueLine turns back into an empty name.
        if (name.empty()) {
            out += L'@';
        } else {
            AppendQuoted(out, name);
        }
        out += L'=';
        // The name has just come from the same unchanged tree, so the value is there to be
        // dereferenced.
        const std::optional<RegistryValue> value = tree.GetValue(root, path, name);
        if (const auto* text = std::get_if<std::wstring>(&*value)) {
            AppendQuoted(out, *text);
        } else {
            out += L"dword:";
            AppendHex(out, std::get<std::uint32_t>(*value), 8);
        }
        out += L'\n';
    }
}

// Walks depth first, writing a key's own section before those of its subkeys. The plain path and
// the escaped header grow side by side, one name per level.
void AppendSubkeys(std::wstring& out, const RegistryTree& tree, RegistryRoot root,
                   const std::wstring& path, const std::wstring& header) {
    for (const std::wstring& name : tree.SubkeyNames(root, path)) {
        // Directly below a root the path is empty, and joining it would put a stray backslash in
        // front of the first name.
        const std::wstring childPath = path.empty() ? name : path + L'\\' + name;
        std::wstring childHeader = header + L'\\';
        AppendKeyName(childHeader, name);
        // The section is written even for a key without values; otherwise an empty key would be
        // lost when the text is parsed.
        AppendSection(out, tree, root, childPath, childHeader);
        AppendSubkeys(out, tree, root, childPath, childHeader);
    }
}

// ---- parsing ----

bool ParseHex(std::wstring_view digits, std::uint32_t& value) {
    // More than eight digits would push the upper ones out of the 32-bit value unnoticed. Leading
    // zeros count towards the eight.
    if (digits.empty() || digits.size() > 8) return false;
    value = 0;
    for (wchar_t c : digits) {
        int digit;
        if (c >= L'0' && c <= L'9') {
            digit = c - L'0';
        } else if (c >= L'a' && c <= L'f') {
            digit = c - L'a' + 10;
        } else if (c >= L'A' && c <= L'F') {
            digit = c - L'A' + 10;
        } else {
            return false;
        }
        // Each digit moves the earlier ones up by four bits: "1F" goes from 1 to 16 + 15 = 31.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Reads "{hex}" at `pos` (just after the escape character) and appends what it names to `out`.
bool ParseBracedHex(std::wstring_view line, std::size_t& pos, std::wstring& out) {
    // On failure `pos` and `out` stay as they were; only a complete, valid escape moves past the
    // closing brace.
    if (pos >= line.size() || line[pos] != L'{') return false;
    const std::size_t close = line.find(L'}', pos);
    std::uint32_t value = 0;
    if (close == std::wstring_view::npos ||
        !ParseHex(line.substr(pos + 1, close - pos - 1), value) || !AppendEscaped(out, value)) {
        return false;
    }
    pos = close + 1;
    return true;
}

// Reads a quoted string starting at `pos` (on the opening quote) and leaves `pos` after it.
bool ParseQuoted(std::wstring_view line, std::size_t& pos, std::wstring& text, std::string& error) {
    // Characters are appended to `text`, so the caller passes an empty string. On failure it may
    // hold the part read so far.
    ++pos;
    while (pos < line.size()) {
        wchar_t c = line[pos++];
        if (c == L'"') return true;
        if (c == L'\\') {
            // A backslash at the very end of the line leaves the loop and is reported as an
            // unterminated string.
            if (pos >= line.size()) break;
            switch (line[pos++]) {
                case L'\\':
                    c = L'\\';
                    break;
                case L'"':
                    c = L'"';
                    break;
                case L'n':
                    c = L'\n';
                    break;
                case L'r':
                    c = L'\r';
                    break;
                case L't':
                    c = L'\t';
                    break;
                case L'u':
                    if (!ParseBracedHex(line, pos, text)) {
                        error = "bad \\u{...} escape";
                        return false;
                    }
                    // ParseBracedHex has already appended the character, possibly as two units, so
                    // the append at the end of the loop must be skipped.
                    continue;
                default:
                    error = "unknown escape sequence";
                    return false;
            }
        }
        text += c;
    }
    error = "unterminated string";
    return false;
}

// Folds A to Z alone, independent of the locale, which is enough for the root names and the dword
// prefix.
bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool ParseHeader(std::wstring_view inner, RegistryRoot& root, std::wstring& path,
                 std::string& error) {
    // Without a backslash `end` is npos, so the root name is the whole text and the path stays
    // empty: the section is the root itself.
    const std::size_t end = inner.find(L'\\');
    const std::wstring_view rootName = inner.substr(0, end);
    bool known = false;
    for (const RootName& candidate : kRootNames) {
        if (EqualsAsciiNoCase(rootName, candidate.name)) {
            root = candidate.root;
            known = true;
        }
    }
    if (!known) {
        error = "unknown root key";
        return false;
    }
    path.clear();
    if (end == std::wstring_view::npos) return true;
    std::size_t pos = end + 1;
    std::wstring name;
    while (true) {
        // The end of the text counts as a separator, so the last name is stored by the same code
        // as the others. Two backslashes in a row, or one at the end, leave an empty name and are
        // refused.
        if (pos >= inner.size() || inner[pos] == L'\\') {
            if (name.empty()) {
                error = "empty key name";
                return false;
            }
            if (!path.empty()) path += L'\\';
            path += name;
            name.clear();
            // The test uses the position before the increment: at the end of the text the path is
            // complete, at a backslash the next name begins behind it.
            if (pos++ >= inner.size()) return true;
            continue;
        }
        const wchar_t c = inner[pos++];
        if (c != L'%') {
            name += c;
        } else if (!ParseBracedHex(inner, pos, name)) {
            error = "bad %{...} escape in key name";
            return false;
        }
    }
}

bool ParseValueLine(std::wstring_view line, std::wstring& name, RegistryValue& value,
                    std::string& error) {
    std::size_t pos = 0;
    // Parse calls this for lines that begin with @ or a quote, so line[0] exists, and what is not
    // @ is the opening quote ParseQuoted expects. For @ the name stays empty, the default value's
    // name.
    if (line[0] == L'@') {
        pos = 1;
    } else if (!ParseQuoted(line, pos, name, error)) {
        return false;
    }
    auto skipBlanks = [&] {
        while (pos < line.size() && (line[pos] == L' ' || line[pos] == L'\t')) ++pos;
    };
    skipBlanks();
    if (pos >= line.size() || line[pos] != L'=') {
        error = "'=' expected after the value name";
        return false;
    }
    ++pos;
    skipBlanks();
    const std::wstring_view rest = line.substr(pos);
    if (!rest.empty() && rest[0] == L'"') {
        std::wstring text;
        if (!ParseQuoted(line, pos, text, error)) return false;
        // Parse has trimmed the line, so blanks after the closing quote are gone by now and
        // whatever remains is an error.
        if (pos != line.size()) {
            error = "unexpected text after the value";
            return false;
        }
        value = std::move(text);
        return true;
    }
    constexpr std::wstring_view kDword = L"dword:";
    std::uint32_t number = 0;
    // At least one digit must follow the prefix. Fewer than eight are accepted, so dword:a reads
    // as 10, but a blank after the colon is not.
    if (rest.size() > kDword.size() && EqualsAsciiNoCase(rest.substr(0, kDword.size()), kDword) &&
        ParseHex(rest.substr(kDword.size()), number)) {
        value = number;
        return true;
    }
    error = "a quoted string or dword:<hex> expected";
    return false;
}

std::wstring_view Trim(std::wstring_view line) {
    // The carriage return is included so that files with CRLF line ends parse as well; one that
    // belongs to a value is written as an escape and is not touched here.
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace

std::string RegistryTree::Serialize() const {
    // The leading semicolon makes this line a comment, which Parse skips.
    std::wstring out = L"; Muravel registry: UTF-8 text, names compare without regard to case.\n";
    for (const RootName& root : kRootNames) {
        // A root gets a section of its own only when it holds values. Its subkeys do not depend on
        // it, as each header names the root in full.
        if (!ValueNames(root.root, {}).empty()) AppendSection(out, *this, root.root, {}, root.name);
        AppendSubkeys(out, *this, root.root, {}, std::wstring(root.name));
    }
    // Everything that is not a scalar value was escaped, so this is exact.
    return WideToUtf8Lossy(out);
}

// Stops at the first bad line and returns no partial tree. `reason` may be null, and is left
// untouched when the parse succeeds.
std::optional<RegistryTree> RegistryTree::Parse(std::string_view text, std::string* reason) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());

    RegistryTree tree;
    std::optional<std::pair<RegistryRoot, std::wstring>> section;
    std::string error;
    // Every line that is accepted or skipped ends in a continue, so reaching the bottom of the
    // loop means that `error` was set. Counting starts at 1 for the message.
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack its line feed; then everything left is taken, and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        // Decoding line by line lets a bad byte be reported with its line number. Cutting at line
        // feeds first is sound, since that byte never occurs inside a longer UTF-8 sequence.
        const std::optional<std::wstring> decoded = Utf8ToWide(raw);
        if (!decoded) {
            error = "not valid UTF-8";
        } else if (const std::wstring_view line = Trim(*decoded);
                   line.empty() || line[0] == L';' || line[0] == L'#') {
            continue;
        } else if (line[0] == L'[') {
            RegistryRoot root{};
            std::wstring path;
            if (line.size() < 2 || line.back() != L']') {
                error = "']' expected at the end of the key";
            } else if (ParseHeader(line.substr(1, line.size() - 2), root, path, error)) {
                tree.CreateKey(root, path);
                // The values that follow belong to this key until the next header replaces it.
                section.emplace(root, std::move(path));
                continue;
            }
        } else if (line[0] == L'@' || line[0] == L'"') {
            std::wstring name;
            RegistryValue value;
            if (!section) {
                error = "value outside a key";
            } else if (ParseValueLine(line, name, value, error)) {
                // The tree itself is asked for the name, so a repeated value ends the parse
                // instead of silently replacing the first. As @ and "" both give the empty name,
                // using both under one key is a repetition too.
                if (!tree.GetValue(section->first, section->second, name)) {
                    tree.SetValue(section->first, section->second, name, std::move(value));
                    continue;
                }
                error = "value given twice";
            }
        } else {
            error = "a [key], a value or a comment expected";
        }
        if (reason) *reason = "line " + std::to_string(number) + ": " + error;
        return std::nullopt;
    }
    return tree;
}

}  // namespace platform
