// The module's dynamic symbol table: the entry points and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "media_fixtures.h"
#include "module_host.h"

namespace {

// The table is the output of nm: -D reads the dynamic symbols, and --defined-only leaves out those
// the module merely imports.
TEST(SymbolTableTest, TheModuleExportsOnlyItsEntryPoints) {
    int status = -1;
    const std::string table = fixtures::Run(
        "nm -D --defined-only " + fixtures::Quoted(module_test::BuiltModule()), &status);
    // A failing nm would leave no names to compare, so the test stops here and shows its output.
    ASSERT_EQ(status, 0) << table;
    std::set<std::string> names;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <name>"
        std::istringstream fields(line);
        // A line such as "0000000000001139 T DllGetClassObject" fills all three; one with fewer
        // fields leaves the name empty and is skipped.
        std::string address, type, name;
        fields >> address >> type >> name;
        if (!name.empty()) names.insert(name);
    }
    const std::set<std::string> expected = {
        "CreateMediaTranscoder",
        "DllCanUnloadNow",
        "DllGetClassObject",
        "DllRegisterServer",
        "DllUnregisterServer",
        "FreeMediaTranscoder",
        // The Monkey's Audio functions.
        "CompressFile",
        "CompressFileW",
        "CompressFileW2",
        "DecompressFile",
        "DecompressFileW",
        "DecompressFileW2",
        "ConvertFile",
        "ConvertFileW",
        "ConvertFileW2",
        "VerifyFileW",
        "VerifyFileW2",
        "FillWaveFormatEx",
        "FillWaveHeader",
    };
    // Sets compare both ways: a missing entry point fails, and so does one exported by accident.
    EXPECT_EQ(names, expected);
}

}  // namespace
