// A recursive-descent reader of the IDL subset a type library of dual interfaces uses, and the
// checks and computations (type kinds, slots, record layouts) done once the whole text is read.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "idl_lexer.h"
#include "idl_model.h"

namespace idl {

namespace {

// One entry of a bracketed list: uuid(...) gives name "uuid" and one token in args, while dual
// gives a name and empty args. The tokens stay raw until OneArg or ParseMember checks them, so a
// malformed argument is reported only for attributes that get looked up.
struct Attribute {
    std::string name;
    std::vector<Token> args;
    int line = 0;
};

using Attributes = std::vector<Attribute>;

// Returns the first attribute of that name, or null. Callers ask by name and nothing walks the
// list for leftovers, so an attribute the parser doesn't know is accepted and ignored.
const Attribute* FindAttribute(const Attributes& attrs, const std::string& name) {
    for (const Attribute& a : attrs)
        if (a.name == name) return &a;
    return nullptr;
}

// Reads the token list once, front to back, into m_library. Names of types and bases are stored as
// written, without lookup, because a definition may come later in the text; Complete resolves them
// afterwards. Every failure leaves by IdlError, and no attempt is made to resume.
class CParser {
  public:
    // The list must not be empty and must end with a kEnd token: Peek takes size() - 1, and AtEnd
    // becomes true only on that token.
    explicit CParser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    Library Parse() {
        bool haveLibrary = false;
        while (!AtEnd()) {
            // An import is checked for form and then dropped. The named file isn't opened, so a
            // type has to be in BaseTypes or be defined in this text.
            if (AcceptWord("import")) {
                Expect(ETokenKind::kString, "a file name after import");
                ExpectPunct(";");
                continue;
            }
            Attributes attrs = ParseAttributesIfAny();
            if (AcceptWord("library")) {
                if (haveLibrary) throw IdlError("a second library", Previous().line);
                haveLibrary = true;
                ParseLibrary(attrs);
            } else {
                // Definitions outside the library block land in the same m_library as those inside
                // it, so where a type stands makes no difference to later lookups.
                ParseDefinition(attrs);
            }
        }
        if (!haveLibrary) throw IdlError("no library block", 0);
        // m_library is a member, so a plain return would copy it. The move empties the parser,
        // which makes Parse good for one call.
        return std::move(m_library);
    }

  private:
    // ---- token access ----
    const Token& Peek(std::size_t ahead = 0) const {
        // Clamped to the last token, so looking ahead near the end gives kEnd again instead of
        // reading past the vector.
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }
    // Valid only once a token has been consumed, since m_pos - 1 wraps at the start. Callers use
    // it right after a successful Accept or Identifier.
    const Token& Previous() const { return m_tokens[m_pos - 1]; }
    bool AtEnd() const { return Peek().kind == ETokenKind::kEnd; }
    const Token& Next() {
        const Token& t = Peek();
        // The end token isn't consumed, so repeated calls at the end keep returning it and m_pos
        // stays within the list.
        if (t.kind != ETokenKind::kEnd) ++m_pos;
        return t;
    }
    bool IsPunct(const char* p) const {
        return Peek().kind == ETokenKind::kPunct && Peek().text == p;
    }
    bool IsWord(const char* w) const {
        return Peek().kind == ETokenKind::kIdentifier && Peek().text == w;
    }
    bool AcceptPunct(const char* p) {
        if (!IsPunct(p)) return false;
        ++m_pos;
        return true;
    }
    bool AcceptWord(const char* w) {
        if (!IsWord(w)) return false;
        ++m_pos;
        return true;
    }
    // Reports the current token without consuming it, so the message and the line belong to the
    // token that didn't fit.
    [[noreturn]] void Fail(const std::string& expected) const {
        const Token& t = Peek();
        const std::string found = t.kind == ETokenKind::kEnd ? "end of file" : "'" + t.text + "'";
        throw IdlError("expected " + expected + ", found " + found, t.line);
    }
    void ExpectPunct(const char* p) {
        if (!AcceptPunct(p)) Fail(std::string("'") + p + "'");
    }
    void ExpectWord(const char* w) {
        if (!AcceptWord(w)) Fail(std::string("'") + w + "'");
    }
    // The reference points into m_tokens, which doesn't change during parsing, so it outlives
    // later calls to Next.
    const Token& Expect(ETokenKind kind, const std::string& what) {
        if (Peek().kind != kind) Fail(what);
        return Next();
    }
    std::string Identifier(const std::string& what) {
        return Expect(ETokenKind::kIdentifier, what).text;
    }

    // ---- attributes ----
    Attributes ParseAttributesIfAny() {
        Attributes attrs;
        // No bracket gives an empty list and consumes nothing, so this can be called wherever
        // attributes are optional. Once a bracket is open, at least one name must follow: "[]" is
        // an error.
        if (!AcceptPunct("[")) return attrs;
        do {
            Attribute a;
            a.line = Peek().line;
            a.name = Identifier("an attribute name");
            if (AcceptPunct("(")) {
                while (!AcceptPunct(")")) {
                    // Next doesn't move past the end token, so without this test an unclosed
                    // parenthesis would be reported as a missing comma or keep the loop from
                    // ending.
                    if (AtEnd()) Fail("')'");
                    if (!a.args.empty()) ExpectPunct(",");
                    a.args.push_back(Next());
                }
            }
            attrs.push_back(std::move(a));
        } while (AcceptPunct(","));
        ExpectPunct("]");
        return attrs;
    }

    // Insists on exactly one argument of the given kind, so uuid("...") with a quoted string fails
    // even if the text inside is a GUID.
    static std::string OneArg(const Attribute& a, ETokenKind kind, const char* what) {
        if (a.args.size() != 1 || a.args[0].kind != kind)
            throw IdlError(a.name + " needs " + what, a.line);
        return a.args[0].text;
    }
    static std::string Uuid(const Attributes& attrs, int line, const std::string& of) {
        const Attribute* a = FindAttribute(attrs, "uuid");
        if (!a) throw IdlError(of + " has no uuid", line);
        return OneArg(*a, ETokenKind::kGuid, "a GUID");
    }
    // A missing helpstring gives nullopt, while helpstring("") gives a present but empty string.
    // One with the wrong kind or number of arguments throws.
    static std::optional<std::string> HelpString(const Attributes& attrs) {
        const Attribute* a = FindAttribute(attrs, "helpstring");
        if (!a) return std::nullopt;
        return OneArg(*a, ETokenKind::kString, "a string");
    }

    // ---- library and its definitions ----
    void ParseLibrary(const Attributes& attrs) {
        // Taken before Identifier advances: Previous() is still the keyword here, and a missing
        // uuid is then reported on the line where the definition begins. The other definitions do
        // the same.
        const int line = Previous().line;
        m_library.name = Identifier("the library's name");
        m_library.uuid = Uuid(attrs, line, "the library");
        m_library.helpString = HelpString(attrs);
        if (const Attribute* v = FindAttribute(attrs, "version")) {
            const std::string text = OneArg(*v, ETokenKind::kNumber, "major.minor");
            // The whole version is one number token, split as text rather than read as a fraction:
            // "1.10" gives major 1 and minor 10, and "2" gives 2 and 0. In "1." the part after the
            // dot is empty, so stoul throws and the catch turns it into an IdlError.
            const auto dot = text.find('.');
            try {
                m_library.majorVersion = static_cast<unsigned>(std::stoul(text.substr(0, dot)));
                m_library.minorVersion =
                    dot == std::string::npos
                        ? 0
                        : static_cast<unsigned>(std::stoul(text.substr(dot + 1)));
            } catch (const std::exception&) {
                throw IdlError("version needs major.minor", v->line);
            }
        }
        ExpectPunct("{");
        while (!AcceptPunct("}")) {
            if (AtEnd()) Fail("'}' closing the library");
            if (AcceptWord("importlib")) {
                ExpectPunct("(");
                m_library.importLibs.push_back(Expect(ETokenKind::kString, "a file name").text);
                ExpectPunct(")");
                ExpectPunct(";");
                continue;
            }
            ParseDefinition(ParseAttributesIfAny());
        }
        ExpectPunct(";");
    }

    void ParseDefinition(const Attributes& attrs) {
        if (AcceptWord("typedef")) {
            // A struct's or enum's attributes stand after the typedef keyword, so they are read
            // here; attrs serves interface and coclass.
            const Attributes typeAttrs = ParseAttributesIfAny();
            if (AcceptWord("struct"))
                ParseRecord(typeAttrs);
            else if (AcceptWord("enum"))
                ParseEnum(typeAttrs);
            else
                Fail("struct or enum");
        } else if (AcceptWord("interface")) {
            ParseInterface(attrs);
        } else if (AcceptWord("coclass")) {
            ParseCoclass(attrs);
        } else {
            Fail("typedef, interface or coclass");
        }
    }

    // The closing "} Name;" of a typedef, which must repeat the tag.
    void ExpectTypedefName(const std::string& tag) {
        const int line = Peek().line;
        const std::string name = Identifier("the typedef's name");
        if (name != tag) throw IdlError("typedef name " + name + " differs from " + tag, line);
        ExpectPunct(";");
    }

    // Fills in name and pointer only; kind keeps its default until ResolveType runs. The two words
    // of "unsigned long" are joined by one space because BaseTypes uses that spelling as its key.
    // "unsigned long*" gives the name "unsigned long" and pointer true.
    Type ParseType() {
        Type type;
        if (AcceptWord("unsigned")) {
            const std::string base = Identifier("a type after unsigned");
            if (base != "long" && base != "int")
                throw IdlError("unsigned " + base, Previous().line);
            type.name = "unsigned " + base;
        } else {
            type.name = Identifier("a type");
        }
        if (AcceptPunct("*")) type.pointer = true;
        if (IsPunct("*")) throw IdlError("pointer to pointer", Peek().line);
        return type;
    }

    void ParseRecord(const Attributes& attrs) {
        Record record;
        record.line = Previous().line;
        record.name = Identifier("the struct's name");
        record.uuid = Uuid(attrs, record.line, record.name);
        record.helpString = HelpString(attrs);
        ExpectPunct("{");
        // No end-of-text test is needed in this loop: each pass consumes a field or throws, and
        // ParseType fails on the end token.
        while (!AcceptPunct("}")) {
            Field field;
            field.type = ParseType();
            field.name = Identifier("a field name");
            ExpectPunct(";");
            record.fields.push_back(std::move(field));
        }
        ExpectTypedefName(record.name);
        m_library.records.push_back(std::move(record));
    }

    void ParseEnum(const Attributes& attrs) {
        Enum e;
        e.line = Previous().line;
        e.name = Identifier("the enum's name");
        e.helpString = HelpString(attrs);
        ExpectPunct("{");
        // An enumerator without a value takes the previous one plus 1, starting at 0: "a, b = 5,
        // c" gives 0, 5 and 6. The counter has 64 bits, so adding 1 to the largest accepted value
        // doesn't overflow.
        std::int64_t next = 0;
        while (!AcceptPunct("}")) {
            EnumMember m;
            m.name = Identifier("an enumerator");
            if (AcceptPunct("=")) {
                const Token& t = Expect(ETokenKind::kNumber, "a value");
                m.value = ParseInteger(t);
            } else {
                m.value = next;
            }
            next = m.value + 1;
            e.members.push_back(std::move(m));
            // After a comma the loop tests for the closing brace again, which allows a trailing
            // comma. Without a comma the brace must follow at once.
            if (!AcceptPunct(",")) {
                ExpectPunct("}");
                break;
            }
        }
        ExpectTypedefName(e.name);
        m_library.enums.push_back(std::move(e));
    }

    // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10. The range joins
    // signed and unsigned 32-bit values, so both -1 and 0xFFFFFFFF fit.
    static std::int64_t ParseInteger(const Token& t) {
        try {
            std::size_t used = 0;
            const std::int64_t v = std::stoll(t.text, &used, 0);
            // stoll stops at the first character it can't use, so the length test is what rejects
            // "12abc". Such text and a value out of range share the throw below with what stoll
            // itself throws.
            if (used == t.text.size() && v >= INT32_MIN && v <= UINT32_MAX) return v;
        } catch (const std::exception&) {
        }
        throw IdlError("'" + t.text + "' is not a 32-bit integer", t.line);
    }

    void ParseInterface(const Attributes& attrs) {
        Interface face;
        face.line = Previous().line;
        face.name = Identifier("the interface's name");
        // Nothing is stored, so a forward declaration doesn't count as a declaration in Complete,
        // neither as a duplicate of the full one nor as a base.
        if (AcceptPunct(";")) {  // a forward declaration
            return;
        }
        face.uuid = Uuid(attrs, face.line, face.name);
        face.helpString = HelpString(attrs);
        face.dual = FindAttribute(attrs, "dual") != nullptr;
        face.oleautomation = FindAttribute(attrs, "oleautomation") != nullptr;
        face.nonextensible = FindAttribute(attrs, "nonextensible") != nullptr;
        if (!FindAttribute(attrs, "object"))
            throw IdlError(face.name + " is not [object]", face.line);
        ExpectPunct(":");
        face.base = Identifier("the base interface");
        ExpectPunct("{");
        while (!AcceptPunct("}")) {
            if (AtEnd()) Fail("'}' closing " + face.name);
            face.members.push_back(ParseMember());
        }
        ExpectPunct(";");
        m_library.interfaces.push_back(std::move(face));
    }

    Member ParseMember() {
        Member m;
        m.line = Peek().line;
        const Attributes attrs = ParseAttributesIfAny();
        const Attribute* id = FindAttribute(attrs, "id");
        if (!id) throw IdlError("member without [id]", m.line);
        if (id->args.size() != 1 || id->args[0].kind != ETokenKind::kNumber)
            throw IdlError("id needs a number", id->line);
        // Where long has 32 bits, an id written as 0xFFFFFFFC wraps to -4, so both spellings name
        // the same DISPID.
        m.dispid = static_cast<long>(ParseInteger(id->args[0]));
        const bool get = FindAttribute(attrs, "propget") != nullptr;
        const bool put = FindAttribute(attrs, "propput") != nullptr;
        if (get && put) throw IdlError("both propget and propput", m.line);
        m.kind = get   ? EMemberKind::kPropertyGet
                 : put ? EMemberKind::kPropertyPut
                       : EMemberKind::kMethod;
        m.helpString = HelpString(attrs);
        const int retLine = Peek().line;
        if (Identifier("the return type") != "HRESULT")
            throw IdlError("members of dual interfaces return HRESULT", retLine);
        m.name = Identifier("the member's name");
        ExpectPunct("(");
        // "(void)" means no parameters. The closing parenthesis is checked too, so the word is
        // skipped only when it stands alone.
        if (IsWord("void") && Peek(1).kind == ETokenKind::kPunct && Peek(1).text == ")") Next();
        while (!AcceptPunct(")")) {
            if (!m.params.empty()) ExpectPunct(",");
            m.params.push_back(ParseParam());
        }
        ExpectPunct(";");
        return m;
    }

    Param ParseParam() {
        Param p;
        const int line = Peek().line;
        const Attributes attrs = ParseAttributesIfAny();
        const bool in = FindAttribute(attrs, "in") != nullptr;
        const bool out = FindAttribute(attrs, "out") != nullptr;
        const bool retval = FindAttribute(attrs, "retval") != nullptr;
        // Equality catches both mistakes in one test: neither attribute given, and both given. An
        // [in, out] parameter is therefore refused.
        if (in == out) throw IdlError("a parameter is either [in] or [out]", line);
        if (retval && !out) throw IdlError("[retval] without [out]", line);
        p.direction = in ? EDirection::kIn : retval ? EDirection::kOutRetval : EDirection::kOut;
        p.type = ParseType();
        p.name = Identifier("a parameter name");
        return p;
    }

    void ParseCoclass(const Attributes& attrs) {
        const int line = Previous().line;
        // The library holds a single coclass, and an empty name marks it as not yet read. This
        // works because Identifier below sets the name before anything else is parsed.
        if (!m_library.coclass.name.empty()) throw IdlError("a second coclass", line);
        Coclass& c = m_library.coclass;
        c.name = Identifier("the coclass's name");
        c.uuid = Uuid(attrs, line, c.name);
        c.helpString = HelpString(attrs);
        ExpectPunct("{");
        while (!AcceptPunct("}")) {
            const Attributes entryAttrs = ParseAttributesIfAny();
            ExpectWord("interface");
            CoclassEntry entry;
            entry.face = Identifier("an interface name");
            entry.isDefault = FindAttribute(entryAttrs, "default") != nullptr;
            ExpectPunct(";");
            c.entries.push_back(std::move(entry));
        }
        ExpectPunct(";");
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    Library m_library;
};

// ---- checks and computations over the whole library ----

struct TBaseType {
    ETypeKind kind;
    std::size_t size;
};

const std::map<std::string, TBaseType>& BaseTypes() {
    static const std::map<std::string, TBaseType> types = {
        {"long", {ETypeKind::kLong, 4}},
        {"int", {ETypeKind::kInt, 4}},
        {"unsigned long", {ETypeKind::kUnsignedLong, 4}},
        {"short", {ETypeKind::kShort, 2}},
        {"float", {ETypeKind::kFloat, 4}},
        {"double", {ETypeKind::kDouble, 8}},
        {"VARIANT_BOOL", {ETypeKind::kBool, 2}},
        {"BSTR", {ETypeKind::kBstr, sizeof(void*)}},
    };
    return types;
}

// Needs the whole library parsed, because it searches the enums and records. Built-in names are
// tried first, then enums, then records. The line is the caller's, as a Type holds none.
void ResolveType(const Library& lib, Type& type, int line) {
    if (auto it = BaseTypes().find(type.name); it != BaseTypes().end())
        type.kind = it->second.kind;
    else if (lib.FindEnum(type.name))
        type.kind = ETypeKind::kEnum;
    else if (lib.FindRecord(type.name))
        type.kind = ETypeKind::kRecord;
    else
        throw IdlError("unknown type " + type.name, line);
}

// Places each field at the next multiple of its own size, then rounds the total up to the largest
// of them. For short, double, long: offsets 0, 8 and 16, end at 20, alignment 8, size 24. A record
// without fields gets size 0 and alignment 1.
void LayOut(const Library& lib, Record& record) {
    std::size_t offset = 0;
    std::size_t alignment = 1;
    for (Field& f : record.fields) {
        ResolveType(lib, f.type, record.line);
        // Must follow ResolveType, which sets kind. What passes is a number, a VARIANT_BOOL or an
        // enum, so the size is either 4 or found in BaseTypes, and at() below doesn't throw.
        if (f.type.pointer || f.type.kind == ETypeKind::kRecord || f.type.kind == ETypeKind::kBstr)
            throw IdlError(record.name + "." + f.name + ": only numbers and enums in records",
                           record.line);
        const std::size_t size =
            f.type.kind == ETypeKind::kEnum ? 4 : BaseTypes().at(f.type.name).size;
        offset = (offset + size - 1) / size * size;
        f.offset = offset;
        offset += size;
        alignment = std::max(alignment, size);
    }
    record.alignment = alignment;
    record.size = (offset + alignment - 1) / alignment * alignment;
}

// Ties direction to the type: [out] needs a pointer and [in] must not have one. As [retval] has to
// be last, a second one can't pass. A propget may take [in] parameters before its [out, retval],
// but a propput takes its value alone.
void CheckMember(const Interface& face, const Member& m) {
    const auto where = face.name + "::" + m.name;
    for (std::size_t i = 0; i < m.params.size(); ++i) {
        const Param& p = m.params[i];
        if (p.direction != EDirection::kIn && !p.type.pointer)
            throw IdlError(where + ": [out] parameter " + p.name + " is not a pointer", m.line);
        if (p.direction == EDirection::kIn && p.type.pointer)
            throw IdlError(where + ": [in] parameter " + p.name + " is a pointer", m.line);
        if (p.direction == EDirection::kOutRetval && i + 1 != m.params.size())
            throw IdlError(where + ": [retval] is not the last parameter", m.line);
    }
    if (m.kind == EMemberKind::kPropertyGet &&
        (m.params.empty() || m.params.back().direction != EDirection::kOutRetval))
        throw IdlError(where + ": propget without an [out, retval] parameter", m.line);
    if (m.kind == EMemberKind::kPropertyPut &&
        (m.params.size() != 1 || m.params[0].direction != EDirection::kIn))
        throw IdlError(where + ": propput takes one [in] parameter", m.line);
}

// Turns the parsed names into a finished library or throws at the first problem. Records are laid
// out before interfaces are checked, and the interfaces' order matters because each one continues
// from its base's slots and DISPIDs.
void Complete(Library& lib) {
    // One set for enums, records and interfaces, so an enum and a record can't share a name.
    // Enumerators are compared only within their own enum.
    std::set<std::string> names;
    auto declare = [&](const std::string& name, int line) {
        if (!names.insert(name).second) throw IdlError(name + " is declared twice", line);
    };
    for (const Enum& e : lib.enums) {
        declare(e.name, e.line);
        std::set<std::string> members;
        for (const EnumMember& m : e.members)
            if (!members.insert(m.name).second)
                throw IdlError(e.name + ": " + m.name + " is declared twice", e.line);
    }
    for (Record& r : lib.records) {
        declare(r.name, r.line);
        LayOut(lib, r);
    }
    // Per interface: its first free slot, and the DISPIDs its dispatch view (bases included)
    // has taken.
    std::map<std::string, unsigned> nextSlot;
    // The pointers lead into the members vectors of lib.interfaces, which must not grow or move
    // while this map is in use.
    std::map<std::string, std::map<long, const Member*>> dispids;
    for (Interface& face : lib.interfaces) {
        declare(face.name, face.line);
        // The first slot after the seven of IDispatch. A base with three members of its own fills
        // 7, 8 and 9, so an interface extending it starts at 10.
        unsigned slot = 7;
        std::map<long, const Member*> byDispid;
        if (face.base != "IDispatch") {
            auto base = nextSlot.find(face.base);
            // An interface enters nextSlot only after its members are done, so this also refuses
            // an interface that names itself as base.
            if (base == nextSlot.end())
                throw IdlError(face.name + ": base " + face.base + " is not declared before it",
                               face.line);
            slot = base->second;
            // A copy of the base's map, so reusing a base member's DISPID is a clash, while the
            // additions made here don't reach other interfaces with the same base.
            byDispid = dispids[face.base];
        }
        for (Member& m : face.members) {
            for (Param& p : m.params) ResolveType(lib, p.type, m.line);
            CheckMember(face, m);
            // emplace leaves an existing entry alone, so on a clash the iterator gives the member
            // that took the DISPID first, which the pair test and the message need.
            auto [it, fresh] = byDispid.emplace(m.dispid, &m);
            const bool accessorPair =
                !fresh && it->second->name == m.name && it->second->kind != m.kind &&
                it->second->kind != EMemberKind::kMethod && m.kind != EMemberKind::kMethod;
            if (!fresh && !accessorPair)
                throw IdlError(face.name + "::" + m.name + ": DISPID " + std::to_string(m.dispid) +
                                   " is taken by " + it->second->name,
                               m.line);
            // Slots follow declaration order, and a property's get and put take one each although
            // they share a DISPID. Moving a member in the IDL therefore changes the vtable.
            m.slot = slot++;
        }
        nextSlot[face.name] = slot;
        dispids[face.name] = std::move(byDispid);
    }
    if (lib.coclass.name.empty()) throw IdlError("no coclass", 0);
    int defaults = 0;
    for (const CoclassEntry& e : lib.coclass.entries) {
        if (!lib.FindInterface(e.face))
            throw IdlError(lib.coclass.name + " lists unknown interface " + e.face, 0);
        defaults += e.isDefault ? 1 : 0;
    }
    if (defaults != 1) throw IdlError(lib.coclass.name + " needs exactly one [default]", 0);
}

// A linear search that returns the first match or null. The pointer goes into the vector itself
// and stays good only until that vector is changed or destroyed.
template <class T>
const T* FindByName(const std::vector<T>& items, const std::string& name) {
    for (const T& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

}  // namespace

const Interface* Library::FindInterface(const std::string& name) const {
    return FindByName(interfaces, name);
}
const Record* Library::FindRecord(const std::string& name) const {
    return FindByName(records, name);
}
const Enum* Library::FindEnum(const std::string& name) const { return FindByName(enums, name); }

// Complete has to run before the result is handed out: straight from the parser, slots, offsets
// and sizes are zero and types have their default kind.
Library ParseIdl(const std::string& text) {
    Library lib = CParser(Tokenize(text)).Parse();
    Complete(lib);
    return lib;
}

Library ParseIdlFile(const std::string& path) {
    // Binary mode hands the text over as stored, line endings included.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw IdlError("cannot read " + path, 0);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseIdl(text.str());
}

// A property's get and put carry the same name in the model, so the prefix is what keeps their C++
// functions apart.
std::string CppMethodName(const Member& member) {
    switch (member.kind) {
        case EMemberKind::kPropertyGet:
            return "get_" + member.name;
        case EMemberKind::kPropertyPut:
            return "put_" + member.name;
        case EMemberKind::kMethod:
            break;
    }
    return member.name;
}

}  // namespace idl
