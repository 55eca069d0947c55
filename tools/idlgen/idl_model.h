// The part of MIDL's language that an automation type library uses, as plain data: a library
// with records, enumerations, dual interfaces and one class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace idl {

// A parse or consistency failure, with the line it was found on (1-based; 0 when none).
class IdlError : public std::runtime_error {
  public:
    IdlError(const std::string& message, int line)
        : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message),
          m_line(line) {}
    int Line() const { return m_line; }

  private:
    int m_line;
};

// What a type name stands for once the library has been read.
enum class ETypeKind {
    kLong,
    kInt,
    kUnsignedLong,
    kShort,
    kFloat,
    kDouble,
    kBool,
    kBstr,
    kEnum,
    kRecord
};

struct Type {
    std::string name;  // as written: "long", "unsigned long", "BSTR", "TORVVideoStreamOptions"
    ETypeKind kind = ETypeKind::kLong;
    bool pointer = false;
};

enum class EDirection { kIn, kOut, kOutRetval };

struct Param {
    std::string name;
    Type type;
    EDirection direction = EDirection::kIn;
};

enum class EMemberKind { kMethod, kPropertyGet, kPropertyPut };

struct Member {
    std::string name;  // the property's name for accessors
    long dispid = 0;
    EMemberKind kind = EMemberKind::kMethod;
    std::optional<std::string> helpString;
    std::vector<Param> params;
    unsigned slot = 0;  // vtable slot, counting IUnknown's three and IDispatch's four
    int line = 0;
};

struct Interface {
    std::string name;
    std::string uuid;  // "65944E84-3390-43F2-9FE7-27E29BB4A37B"
    std::string base;  // "IDispatch" or another interface of the library
    std::optional<std::string> helpString;
    bool dual = false;
    bool oleautomation = false;
    bool nonextensible = false;
    std::vector<Member> members;  // its own, in slot order
    int line = 0;
};

struct Field {
    std::string name;
    Type type;
    std::size_t offset = 0;  // natural alignment, 8-byte double
};

struct Record {
    std::string name;
    std::string uuid;
    std::optional<std::string> helpString;
    std::vector<Field> fields;
    std::size_t size = 0;
    std::size_t alignment = 1;
    int line = 0;
};

struct EnumMember {
    std::string name;
    std::int64_t value = 0;
};

struct Enum {
    std::string name;
    std::optional<std::string> helpString;
    std::vector<EnumMember> members;
    int line = 0;
};

struct CoclassEntry {
    std::string face;
    bool isDefault = false;
};

struct Coclass {
    std::string name;
    std::string uuid;
    std::optional<std::string> helpString;
    std::vector<CoclassEntry> entries;
};

struct Library {
    std::string name;
    std::string uuid;
    std::optional<std::string> helpString;
    unsigned majorVersion = 0;
    unsigned minorVersion = 0;
    std::vector<std::string> importLibs;
    std::vector<Record> records;
    std::vector<Enum> enums;
    std::vector<Interface> interfaces;  // in declaration order; a base precedes its extensions
    Coclass coclass;

    const Interface* FindInterface(const std::string& name) const;
    const Record* FindRecord(const std::string& name) const;
    const Enum* FindEnum(const std::string& name) const;
};

// Reads the library from IDL text; throws IdlError. Slots, record layouts and type kinds are
// filled in, and the result is checked: every type and base known, DISPIDs unique within an
// interface (a property's get and put share one), accessors shaped as accessors, the class's
// interfaces known with exactly one default.
Library ParseIdl(const std::string& text);
Library ParseIdlFile(const std::string& path);

// The C++ name of the member's function: "get_Duration", "put_Title", "Save".
std::string CppMethodName(const Member& member);

}  // namespace idl
