// Writes the C++ form of a type library: the descriptions of com/contract_desc.h with a typed
// call for each member, the compile-time checks that the hand-written C++ contract headers
// agree with the IDL, and the table of vtable slots a test compares at run time.
#pragma once

#include <ostream>
#include <string>

#include "idl_model.h"

namespace idl {

struct TContractNames {
    std::string idlFile;        // named in the "generated from" line
    std::string headerInclude;  // how the tables include the header: "com/muravel_contract.h"
};

// The header: extern declarations of the library, interface, record and enum descriptions in
// namespace `contract`.
void WriteContractHeader(const Library& lib, const TContractNames& names, std::ostream& out);
// The definitions, the member calls and the static_asserts on GUIDs, enumerator values, record
// layouts, base classes and member signatures.
void WriteContractTables(const Library& lib, const TContractNames& names, std::ostream& out);
// contract::SlotProbes(): every member's IDL slot beside the slot its C++ declaration has.
void WriteSlotProbes(const Library& lib, const TContractNames& names, std::ostream& out);

}  // namespace idl
