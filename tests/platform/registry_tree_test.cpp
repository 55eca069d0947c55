/*
 * Tests RegistryTree as an in-memory tree and through its text form. Trees are filled with
 * SetValue and CreateKey, written by Serialize and read by Parse, and the Dump helpers flatten a
 * tree to lines so that two of them can be compared as a whole. Other tests feed Parse
 * hand-written and malformed text, the latter expecting nullopt and a reason that starts with the
 * line number. The rest cover the rules of lookup: case, separators, deletion and copying.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/registry.h"

namespace platform {
namespace {

using namespace std::string_literals;

// Dump walks these roots, so a key that lands under the wrong one shows up as a difference.
constexpr RegistryRoot kAllRoots[] = {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser,
                                      RegistryRoot::LocalMachine, RegistryRoot::Users,
                                      RegistryRoot::CurrentConfig};

// Every key and value of the tree, recursively, as comparable text.
void Dump(const RegistryTree& tree, RegistryRoot root, const std::wstring& path,
          std::vector<std::wstring>& out) {
    out.push_back(L"key " + path);
    for (const std::wstring& name : tree.ValueNames(root, path)) {
        // The name comes from ValueNames of the same tree and key, so a value is expected and is
        // dereferenced below without a test.
        const std::optional<RegistryValue> value = tree.GetValue(root, path, name);
        // The brackets make blanks at either end of a name visible in a failed comparison, and
        // show an empty name as [].
        std::wstring text = L"value [" + name + L"] = ";
        // get_if gives null when the value holds a number. The sz and dword tags keep the text
        // "10" apart from the number 10.
        if (const auto* string = std::get_if<std::wstring>(&*value)) {
            text += L"sz [" + *string + L"]";
        } else {
            text += L"dword " + std::to_wstring(std::get<std::uint32_t>(*value));
        }
        out.push_back(text);
    }
    for (const std::wstring& name : tree.SubkeyNames(root, path)) {
        // The root has an empty path, so its children get no leading separator: "SOFTWARE", then
        // "SOFTWARE\Tarnwick".
        Dump(tree, root, path.empty() ? name : path + L'\\' + name, out);
    }
}

std::vector<std::wstring> Dump(const RegistryTree& tree) {
    std::vector<std::wstring> out;
    for (RegistryRoot root : kAllRoots) {
        // Marks where a root begins; without it the same key under two different roots would look
        // alike.
        out.push_back(L"root " + std::to_wstring(static_cast<int>(root)));
        Dump(tree, root, L"", out);
    }
    return out;
}

TEST(RegistryTreeTest, TrickyNamesAndValuesSurviveTheTextForm) {
    // The s suffix keeps the length of the literal. As a plain pointer it would end at the
    // embedded NUL, leaving "nul".
    const std::wstring controls = L"nul\0bell\a esc\x1B del\x7F"s;
    // Units that are no Unicode scalar value: a lone surrogate and, where wchar_t has 32 bits, two
    // numbers above the last code point 0x10FFFF. They have no valid UTF-8 form, yet must come
    // back unchanged; the angle brackets show that their neighbours survive as well.
    const std::wstring notScalars{L'<', wchar_t(0xD800), wchar_t(0x110000), wchar_t(-2), L'>'};

    RegistryTree tree;
    // Ends in a backslash, which in the text stands right before the closing quote and must not be
    // read as escaping it.
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"SharedDir",
                  L"C:\\Program Files\\\"Tarnwick\"\\");
    // The empty name is the default value, written as a bare @. The value really named "@" below
    // must stay distinct from it.
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"", L"default");
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"@", L"named at");
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"Empty", L"");
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"lines",
                  L"one\ntwo\r\nthree\ttab");
    // The name itself looks like an entry, with quotes, an equals sign and a final backslash.
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"a \"quoted\" = name\\",
                  std::uint32_t{0});
    // All 32 bits set, 4294967295, the largest number a value can hold.
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"max", std::uint32_t{~0u});
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"ten", std::uint32_t{10});
    tree.SetValue(RegistryRoot::CurrentUser, L"Юникод\\日本\\\U0001F600", L"Ключ", L"Значение 🎵");
    // The key name is made of characters with a meaning in the text form: brackets, a percent
    // sign, quotes and both comment signs.
    tree.SetValue(RegistryRoot::CurrentUser, L"odd [key] %41 \"q\" ; # @", controls, controls);
    // The reader drops blanks around a line and around the equals sign, but blanks inside the
    // brackets or quotes belong to the name or value.
    tree.SetValue(RegistryRoot::CurrentUser, L"  spaced  \\ x ", L" v ", L"  padded  ");
    tree.SetValue(RegistryRoot::Users, L"line\nbreak\rkey", notScalars, notScalars);
    tree.SetValue(RegistryRoot::ClassesRoot, L"", L"root value", L"at the top");
    // Keys without values need a line of their own in the text, or they would be lost.
    tree.CreateKey(RegistryRoot::CurrentConfig, L"Empty\\Key\\Chain");
    tree.CreateKey(RegistryRoot::ClassesRoot, L"CLSID\\{2CB8D922-FCB6-4C3D-BF17-EA2FBD98C7D2}");

    const std::string text = tree.Serialize();
    std::string reason;
    const std::optional<RegistryTree> parsed = RegistryTree::Parse(text, &reason);
    ASSERT_TRUE(parsed) << reason << "\n" << text;
    EXPECT_EQ(Dump(*parsed), Dump(tree)) << text;
    // Writing the parsed tree gives the same bytes, so loading and saving without a change does
    // not alter the file.
    EXPECT_EQ(parsed->Serialize(), text);
    EXPECT_TRUE(parsed->KeyExists(RegistryRoot::CurrentConfig, L"Empty\\Key\\Chain"));

    // Human readable: the common entries read as themselves.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick]\n"), std::string::npos) << text;
    // Backslashes are doubled and quotes get one in front, so the backslash and quote before
    // Tarnwick become three backslashes and a quote.
    EXPECT_NE(text.find("\"SharedDir\"=\"C:\\\\Program Files\\\\\\\"Tarnwick\\\"\\\\\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n@=\"default\"\n"), std::string::npos) << text;
    // Numbers are written as eight lower-case hex digits, so 10 becomes 0000000a.
    EXPECT_NE(text.find("\"ten\"=dword:0000000a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Ключ\"=\"Значение 🎵\""), std::string::npos) << text;
}

TEST(RegistryTreeTest, HandWrittenFileIsRead) {
    // Holds what an editor or a person may produce: a UTF-8 byte order mark, CRLF mixed with LF,
    // both comment signs, a blank line, blanks around a header and an equals sign, other letter
    // case, a short dword, and no newline at the end.
    const std::string text =
        "\xEF\xBB\xBF; a comment\r\n"
        "# another\r\n"
        "\r\n"
        "  [hkey_local_machine\\SOFTWARE\\Tarnwick]  \r\n"
        "\"SharedDir\" = \"/opt/tarnwick\"\r\n"
        "@=\"def\"\r\n"
        "\"Count\"=DWORD:FF\r\n"
        "[HKEY_CLASSES_ROOT\\a%{25}b%{a}c]\n"
        "\"u\"=\"\\u{1f600}\\u{0}\"";
    std::string reason;
    const std::optional<RegistryTree> tree = RegistryTree::Parse(text, &reason);
    ASSERT_TRUE(tree) << reason;
    const RegistryRoot hklm = RegistryRoot::LocalMachine;
    EXPECT_EQ(tree->GetValue(hklm, L"SOFTWARE\\Tarnwick", L"SharedDir"),
              RegistryValue(L"/opt/tarnwick"));
    EXPECT_EQ(tree->GetValue(hklm, L"SOFTWARE\\Tarnwick", L""), RegistryValue(L"def"));
    // FF is read as hex without padding, giving 255, and "count" finds "Count".
    EXPECT_EQ(tree->GetValue(hklm, L"SOFTWARE\\Tarnwick", L"count"),
              RegistryValue(std::uint32_t{255}));
    // Key names escape with a percent sign and strings with a backslash, both with hex digits in
    // braces: %{25} is the percent sign and %{a} a newline. The NUL is added as a character
    // because a literal converted from a pointer would stop before it.
    EXPECT_EQ(tree->GetValue(RegistryRoot::ClassesRoot, L"a%b\nc", L"u"),
              RegistryValue(std::wstring(L"\U0001F600") + L'\0'));
    EXPECT_TRUE(RegistryTree::Parse(""));
}

TEST(RegistryTreeTest, MalformedTextIsRejectedWithTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"unknown root", "[HKEY_NOWHERE\\x]\n", "line 1: "},
        {"value before any key", "; c\n\"a\"=\"b\"\n", "line 2: "},
        {"missing bracket", "[HKEY_USERS\\x\n", "line 1: "},
        {"empty key name", "[HKEY_USERS\\a\\\\b]\n", "line 1: "},
        {"trailing separator", "[HKEY_USERS\\a\\]\n", "line 1: "},
        {"bad percent escape", "[HKEY_USERS\\100%]\n", "line 1: "},
        {"unterminated name", "[HKEY_USERS]\n\"abc=\"x\"\n", "line 2: "},
        {"unterminated value", "[HKEY_USERS]\n\"a\"=\"x\n", "line 2: "},
        {"unknown escape", "[HKEY_USERS]\n\"a\"=\"\\q\"\n", "line 2: "},
        {"bad unicode escape", "[HKEY_USERS]\n\"a\"=\"\\u{zz}\"\n", "line 2: "},
        {"no equals", "[HKEY_USERS]\n\"a\" \"b\"\n", "line 2: "},
        {"text after value", "[HKEY_USERS]\n\"a\"=\"b\" junk\n", "line 2: "},
        {"dword too long", "[HKEY_USERS]\n\"a\"=dword:123456789\n", "line 2: "},
        {"dword not hex", "[HKEY_USERS]\n\"a\"=dword:12g4\n", "line 2: "},
        {"dword empty", "[HKEY_USERS]\n\"a\"=dword:\n", "line 2: "},
        {"other type", "[HKEY_USERS]\n\"a\"=hex:00,01\n", "line 2: "},
        {"duplicate value", "[HKEY_USERS\\k]\n\"A\"=\"1\"\n[HKEY_USERS\\K]\n\"a\"=\"2\"\n",
         "line 4: "},
        {"invalid UTF-8", "[HKEY_USERS]\n\"a\"=\"\xC0\xAF\"\n", "line 2: "},
        {"stray text", "[HKEY_USERS]\nSharedDir=x\n", "line 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(RegistryTree::Parse(c.text, &reason), std::nullopt);
        // rfind with position 0 can match at the very start or not at all, which makes it a test
        // for the prefix.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        // Something must follow the prefix: a line number alone does not explain the error.
        EXPECT_GT(reason.size(), c.reason.size()) << reason;
    }
}

TEST(RegistryTreeTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    RegistryTree tree;
    tree.SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick", L"SharedDir", L"one");
    // Same key and value in another case: this replaces the data and adds no second entry.
    tree.SetValue(RegistryRoot::LocalMachine, L"software\\TARNWICK", L"SHAREDDIR", L"two");
    // Case must also be ignored beyond ASCII, which the Cyrillic lookup below checks.
    tree.SetValue(RegistryRoot::LocalMachine, L"Software\\Ключ", L"Ёлка", L"ель");

    EXPECT_EQ(tree.GetValue(RegistryRoot::LocalMachine, L"sOfTwArE\\tarnwick", L"shareddir"),
              RegistryValue(L"two"));
    EXPECT_EQ(tree.GetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\КЛЮЧ", L"ёЛКА"),
              RegistryValue(L"ель"));
    // Three spellings of this key were used; the first one is kept.
    EXPECT_EQ(tree.SubkeyNames(RegistryRoot::LocalMachine, L""),
              std::vector<std::wstring>{L"SOFTWARE"});
    EXPECT_EQ(tree.SubkeyNames(RegistryRoot::LocalMachine, L"software"),
              (std::vector<std::wstring>{L"Tarnwick", L"Ключ"}));
    EXPECT_EQ(tree.ValueNames(RegistryRoot::LocalMachine, L"SOFTWARE\\Tarnwick"),
              std::vector<std::wstring>{L"SharedDir"});
    // The roots are separate trees.
    EXPECT_FALSE(tree.KeyExists(RegistryRoot::CurrentUser, L"SOFTWARE"));
}

TEST(RegistryTreeTest, PathsIgnoreOuterAndDoubledSeparators) {
    RegistryTree tree;
    tree.SetValue(RegistryRoot::Users, L"\\a\\b\\", L"v", std::uint32_t{7});
    EXPECT_TRUE(tree.KeyExists(RegistryRoot::Users, L"a\\b"));
    // Calls are more lenient than the text form here: Parse rejects a doubled or trailing
    // separator in a key header.
    EXPECT_TRUE(tree.KeyExists(RegistryRoot::Users, L"a\\\\b\\\\"));
    EXPECT_EQ(tree.GetValue(RegistryRoot::Users, L"a\\b", L"v"), RegistryValue(std::uint32_t{7}));
    // The empty path is the root itself, which exists without being created.
    EXPECT_TRUE(tree.KeyExists(RegistryRoot::Users, L""));
    EXPECT_FALSE(tree.KeyExists(RegistryRoot::Users, L"a\\c"));
}

TEST(RegistryTreeTest, DeleteTreeTakesTheWholeSubtreeAndNothingElse) {
    RegistryTree tree;
    tree.SetValue(RegistryRoot::ClassesRoot, L"CLSID\\{X}\\InprocServer32", L"", L"/lib/x.so");
    tree.SetValue(RegistryRoot::ClassesRoot, L"CLSID\\{X}", L"", L"Object");
    // Shares the text "CLSID\{X}" with the key deleted below but is a sibling, so deletion has to
    // go by whole path parts and not by a common prefix.
    tree.SetValue(RegistryRoot::ClassesRoot, L"CLSID\\{X}2", L"", L"sibling");
    tree.SetValue(RegistryRoot::ClassesRoot, L"CLSID", L"keep", L"parent value");

    EXPECT_TRUE(tree.DeleteTree(RegistryRoot::ClassesRoot, L"clsid\\{x}"));
    EXPECT_FALSE(tree.KeyExists(RegistryRoot::ClassesRoot, L"CLSID\\{X}"));
    EXPECT_FALSE(tree.KeyExists(RegistryRoot::ClassesRoot, L"CLSID\\{X}\\InprocServer32"));
    EXPECT_TRUE(tree.KeyExists(RegistryRoot::ClassesRoot, L"CLSID\\{X}2"));
    EXPECT_EQ(tree.GetValue(RegistryRoot::ClassesRoot, L"CLSID", L"keep"),
              RegistryValue(L"parent value"));
    // Already deleted, and below a parent that never existed: both report false and do nothing.
    EXPECT_FALSE(tree.DeleteTree(RegistryRoot::ClassesRoot, L"CLSID\\{X}"));
    EXPECT_FALSE(tree.DeleteTree(RegistryRoot::ClassesRoot, L"Nowhere\\{X}"));

    EXPECT_TRUE(tree.DeleteValue(RegistryRoot::ClassesRoot, L"CLSID", L"KEEP"));
    EXPECT_FALSE(tree.DeleteValue(RegistryRoot::ClassesRoot, L"CLSID", L"keep"));
    EXPECT_FALSE(tree.DeleteValue(RegistryRoot::ClassesRoot, L"Nowhere", L"keep"));

    // A root cannot go, but it can be emptied.
    EXPECT_TRUE(tree.DeleteTree(RegistryRoot::ClassesRoot, L""));
    EXPECT_TRUE(tree.SubkeyNames(RegistryRoot::ClassesRoot, L"").empty());
    EXPECT_TRUE(tree.KeyExists(RegistryRoot::ClassesRoot, L""));
}

TEST(RegistryTreeTest, CopiesAreIndependent) {
    RegistryTree tree;
    tree.SetValue(RegistryRoot::Users, L"a\\b", L"v", L"1");
    RegistryTree copy = tree;
    copy.SetValue(RegistryRoot::Users, L"a\\b", L"v", L"2");
    // Removes the key from the copy alone; the original must still return its first value.
    copy.DeleteTree(RegistryRoot::Users, L"a");
    EXPECT_EQ(tree.GetValue(RegistryRoot::Users, L"a\\b", L"v"), RegistryValue(L"1"));
    // Assignment replaces the whole content, so the key that the copy had lost is gone here too.
    tree = copy;
    EXPECT_FALSE(tree.KeyExists(RegistryRoot::Users, L"a"));
}

}  // namespace
}  // namespace platform
