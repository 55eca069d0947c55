// idlgen: reads the type library's IDL and writes its C++ tables.
//   idlgen <file.idl> <header> <tables.cpp> <slot_probes.cpp> <header include name>
// A file is rewritten only when its text changes, so that an unchanged IDL rebuilds nothing.

#include <fstream>
#include <iostream>
#include <sstream>

#include "contract_writer.h"
#include "idl_model.h"

namespace {

bool WriteIfChanged(const std::string& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream old;
        old << in.rdbuf();
        if (in && old.str() == text) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: idlgen <file.idl> <header> <tables.cpp> <slot_probes.cpp> "
                     "<header include name>\n";
        return 2;
    }
    try {
        const idl::Library lib = idl::ParseIdlFile(argv[1]);
        std::string idlName = argv[1];
        if (const auto slash = idlName.find_last_of("/\\"); slash != std::string::npos)
            idlName = idlName.substr(slash + 1);
        const idl::TContractNames names{idlName, argv[5]};
        std::ostringstream header, tables, probes;
        idl::WriteContractHeader(lib, names, header);
        idl::WriteContractTables(lib, names, tables);
        idl::WriteSlotProbes(lib, names, probes);
        for (auto [path, text] :
             {std::pair{argv[2], header.str()}, std::pair{argv[3], tables.str()},
              std::pair{argv[4], probes.str()}}) {
            if (!WriteIfChanged(path, text)) {
                std::cerr << "idlgen: cannot write " << path << "\n";
                return 1;
            }
        }
    } catch (const idl::IdlError& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
