// Installing copies of the stand-in tool with their scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "support/stand_in_tool.h"

namespace stand_in {

namespace fs = std::filesystem;

// Copies the UTF-8 bytes unchanged from char8_t to char, the encoding the tool's scripts use.
std::string Text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A tab is added once the line has text, so the first field must not be empty. Fields must hold no
// tab or line end, which the tool splits on.
std::string Line(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
    return line;
}

// Writes the tool's image, the script, its length and the magic, in that order, since the tool
// finds its script from the file's end. The returned path carries the platform's executable name
// and may differ from `path`.
fs::path Install(const fs::path& path, const std::vector<std::string>& lines) {
    const fs::path program =
        path.parent_path() / platform::ExecutableFileName(path.filename().string());
    std::error_code code;
    fs::create_directories(program.parent_path(), code);
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    std::ifstream in(MURAVEL_STAND_IN_TOOL, std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(image.empty()) << "no stand-in tool at " << MURAVEL_STAND_IN_TOOL;
    // Zero-padded to a fixed width, so the reader can step back over it without searching.
    char length[kScriptLengthDigits + 1];
    std::snprintf(length, sizeof length, "%0*zu", static_cast<int>(kScriptLengthDigits),
                  script.size());
    {
        // The block closes the file before it is made executable and started.
        std::ofstream out(program, std::ios::binary | std::ios::trunc);
        out << image << script << length << kScriptMagic;
        EXPECT_TRUE(out.good()) << "cannot write " << program;
    }
    fs::permissions(program, fs::perms::owner_all, code);
    EXPECT_FALSE(code) << program << ": " << code.message();
    return program;
}

fs::path InstallTool(const fs::path& dir, const std::string& name, const std::string& versionLine,
                     const std::vector<std::string>& lines) {
    // Both lines are needed: "say" alone would let a version query run on into the caller's lines.
    std::vector<std::string> script{Line({"?first=-version", "say", versionLine}),
                                    Line({"?first=-version", "exit", "0"})};
    script.insert(script.end(), lines.begin(), lines.end());
    return Install(dir / name, script);
}

}  // namespace stand_in
