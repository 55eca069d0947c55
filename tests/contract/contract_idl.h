// What the contract tests share: the IDL as the parser reads it, and small helpers to read the
// answers of ITypeInfo.
#pragma once

#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/types.h"
#include "idl_model.h"

namespace contract_test {

// idl/Muravel.idl, read once.
inline const idl::Library& MuravelIdl() {
    static const idl::Library lib = idl::ParseIdlFile(MURAVEL_IDL_FILE);
    return lib;
}

inline GUID GuidOf(const std::string& uuid) {
    GUID guid{};
    com::ParseGuid(uuid, guid);
    return guid;
}

// The members a dual interface's dispatch view lists: its bases' (root first), then its own.
inline std::vector<const idl::Member*> FlattenedMembers(const idl::Library& lib,
                                                        const idl::Interface& face) {
    std::vector<const idl::Member*> members;
    if (const idl::Interface* base = lib.FindInterface(face.base))
        members = FlattenedMembers(lib, *base);
    for (const idl::Member& m : face.members) members.push_back(&m);
    return members;
}

// ASCII text of a BSTR, which it frees.
inline std::string Take(BSTR bstr) {
    std::string text;
    for (char16_t c : com::BstrView(bstr)) text += static_cast<char>(c);
    SysFreeString(bstr);
    return text;
}

}  // namespace contract_test
