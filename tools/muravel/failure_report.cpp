/*
 * Turns the component's log into the lines a failed command prints to standard error. CLogCapture
 * settles where the log goes by setting environment variables, and g_capture lets the reporting
 * functions find that object later. ReportFailure reads the captured text back, Records splits it
 * into records, and FailureReasons picks the lines worth showing from them. ReportOpenFailure asks
 * the file system about the name first and goes through the log only when that explains nothing.
 */
#include "failure_report.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>

#include "host/program_support.h"
#include "names.h"

namespace muravel_cli {

namespace {

// The level at which the component logs the tools' console text.
constexpr int kConsoleTextLevel = 5;
constexpr int kFailureLevel = 2;
// Applied to the component's lines and the tool's lines separately, so one report lists at most
// six.
constexpr std::size_t kMostReasons = 3;

// Not owned. It must be set back to null before the capture is destroyed; main does so with a
// guard object declared after the capture.
const CLogCapture* g_capture = nullptr;

// One line the bridge wrote: "<level> <tag> <text>", the text running on over further lines
// until the next line of that form.
struct TRecord {
    int level = 0;
    std::string tag;
    std::string text;
};

// The closed list of tags keeps console text that merely begins with a number from starting a
// record: in "25 frames done" the second word is no tag, so the line continues the record before
// it.
bool IsTag(std::string_view tag) { return tag == "CVT" || tag == "Execute" || tag == "NVT"; }

// "5 CVT text" -> {5, "CVT", "text"}; nothing when the line does not start a record.
bool StartsRecord(std::string_view line, TRecord& record) {
    const std::size_t space = line.find(' ');
    // A leading space must be refused here: all_of accepts an empty range, and stoi would then
    // throw on the empty string.
    if (space == 0 || space == line.npos) return false;
    if (!std::all_of(line.begin(), line.begin() + static_cast<long>(space),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::size_t tagEnd = line.find(' ', space + 1);
    const std::string_view tag =
        line.substr(space + 1, tagEnd == line.npos ? line.npos : tagEnd - space - 1);
    // The record is written only after this last test, so a refused line leaves it untouched.
    if (!IsTag(tag)) return false;
    record.level = std::stoi(std::string(line.substr(0, space)));
    record.tag = tag;
    record.text = tagEnd == line.npos ? "" : std::string(line.substr(tagEnd + 1));
    return true;
}

// Text before the first record start is dropped. "5 CVT a\nb\n2 NVT c" gives {5, "CVT", "a\nb"}
// and {2, "NVT", "c"}.
std::vector<TRecord> Records(const std::string& text) {
    std::vector<TRecord> records;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == text.npos) end = text.size();
        const std::string_view line(text.data() + from, end - from);
        TRecord record;
        if (StartsRecord(line, record))
            records.push_back(std::move(record));
        else if (!records.empty())
            records.back().text += "\n" + std::string(line);
        // For a last line without a line end, this steps past the size and ends the loop.
        from = end + 1;
    }
    return records;
}

// A carriage return ends a line too, so progress text redrawn in place falls apart into separate
// lines. Empty lines are dropped, which also makes "\r\n" count as one line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A line of the tools' console text that reports a problem rather than the banner, the streams
// or the progress.
bool IsErrorLine(std::string_view line) {
    if (line.empty() || line.front() == ' ' || line.front() == '\t') return false;
    // Most entries lack their first letter so that one entry matches both spellings: "rror" finds
    // "Error" and "error".
    for (std::string_view words :
         {"rror", "nvalid", "nknown", "No such", "not found", "ould not", "annot ", "failed",
          "same as Input", "nsupported", "not supported", "nable to", "ermission denied",
          "o space left", "not allowed", "incorrect", "Too many", "too large", "too small"})
        if (Contains(line, words)) return true;
    return false;
}

// "/usr/bin/ffmpeg" -> "ffmpeg", from the command line the runner logs when it starts a tool.
std::string ToolOfCommandLine(const std::string& commandLine) {
    if (commandLine.empty() || commandLine.front() != '"') return {};
    const std::size_t close = commandLine.find('"', 1);
    if (close == commandLine.npos) return {};
    // The stem drops the directory and the last extension, so a tool named ffmpeg.exe is reported
    // as ffmpeg too.
    return std::filesystem::path(commandLine.substr(1, close - 1)).stem().string();
}

void KeepLast(std::vector<std::string>& lines, std::size_t most) {
    // The size test keeps end() - most from pointing before the first line.
    if (lines.size() > most) lines.erase(lines.begin(), lines.end() - static_cast<long>(most));
}

// The hint to run again with --log is added only when no reasons will be printed under the
// message.
std::string Meaning(TORVConverterErrorCode code, bool reasonsKnown) {
    std::string meaning = ErrorCodeMeaning(code);
    if (code == ORV_CONVERTER_ERROR_UNKNOWN && !reasonsKnown)
        meaning += " (see --log 5 for its output)";
    if (code == ORV_CONVERTER_ERROR_INTERNAL && !reasonsKnown)
        meaning += " (see --log 4 for which)";
    return meaning;
}

int ExitStatus(TORVConverterErrorCode code) {
    // A failure that carries the success code must still not exit with 0, or a script would take
    // it for success. Code 3 gives 13.
    return code == ORV_CONVERTER_ERROR_SUCCESS ? 1 : 10 + static_cast<int>(code);
}

}  // namespace

CLogCapture::CLogCapture(const std::string& userSetting) {
    std::string level = userSetting;
    std::string file;
    // Only the first colon splits, so a drive letter survives: "5:C:\a.log" gives level "5" and
    // file "C:\a.log".
    if (const std::size_t colon = userSetting.find(':'); colon != std::string::npos) {
        level = userSetting.substr(0, colon);
        file = userSetting.substr(colon + 1);
    }
    if (!userSetting.empty()) {
        host::SetEnvironmentVariable("MURAVEL_LOG_LEVEL", level);
        if (!file.empty()) host::SetEnvironmentVariable("MURAVEL_LOG_FILE", file);
    }
    // Read from the environment rather than from userSetting, so variables set before the program
    // started count as the user's own log just as --log does.
    const char* setLevel = std::getenv("MURAVEL_LOG_LEVEL");
    const char* setFile = std::getenv("MURAVEL_LOG_FILE");
    if (setLevel && *setLevel) {
        // The user's own log: read back only when it holds the console text and is a file.
        if (setFile && *setFile && std::atoi(setLevel) >= kConsoleTextLevel) {
            m_file = setFile;
            // The file may hold earlier runs. With 1200 bytes already in it, Text starts at byte
            // 1200.
            m_from = host::FileSize(m_file).value_or(0);
        }
        return;
    }
    const std::optional<std::filesystem::path> made =
        host::CreateUniqueTempFile(host::TempDirectory(), "mlg");
    // Without a temporary file the run goes on uncaptured: m_file stays empty and Text returns
    // nothing.
    if (!made) return;
    m_file = *made;
    m_owned = true;
    host::SetEnvironmentVariable("MURAVEL_LOG_LEVEL", std::to_string(kConsoleTextLevel));
    host::SetEnvironmentVariable("MURAVEL_LOG_FILE", m_file.string());
}

CLogCapture::~CLogCapture() {
    // A log file the user named is left in place.
    if (m_owned) host::DeleteFile(m_file);
}

std::string CLogCapture::Text() const {
    if (m_file.empty()) return {};
    // Binary mode keeps positions equal to byte counts, which m_from is.
    std::ifstream in(m_file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(m_from));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// For example, the records "2 CVT cannot open stream", "5 Execute "/usr/bin/ffmpeg" -i a" and "5
// CVT a: Invalid data" give "cannot open stream" and "ffmpeg: a: Invalid data".
std::vector<std::string> FailureReasons(const std::string& logText) {
    const std::vector<TRecord> records = Records(logText);
    std::vector<std::string> component;
    std::string tool;
    // Chunks are joined with nothing between them, so a line the tool wrote in two pieces, "Inva"
    // and "lid data", is whole again before it is searched.
    std::string console;
    for (const TRecord& record : records) {
        if (record.level == kFailureLevel) {
            const std::vector<std::string> lines = Lines(record.text);
            // Only the first line of a failure record is kept, and a repeated one counts once.
            if (!lines.empty() &&
                std::find(component.begin(), component.end(), lines.front()) == component.end())
                component.push_back(lines.front());
        } else if (record.level == kConsoleTextLevel && record.tag != "Execute") {
            // The bridge ends every chunk with a line end of its own.
            console += record.text;
        } else if (record.tag == "Execute") {
            if (const std::string name = ToolOfCommandLine(record.text); !name.empty()) {
                tool = name;
                // Ends an unfinished last line of the previous tool, which would otherwise run
                // into the first line of this one.
                console += "\n";
            }
        }
    }
    KeepLast(component, kMostReasons);
    std::vector<std::string> said;
    for (const std::string& line : Lines(console))
        if (IsErrorLine(line) && std::find(said.begin(), said.end(), line) == said.end())
            said.push_back(line);
    // Trimming comes after duplicates are removed, so a message repeated fifty times takes up one
    // of the three places.
    KeepLast(said, kMostReasons);
    std::vector<std::string> reasons = component;
    for (const std::string& line : said)
        reasons.push_back((tool.empty() ? "" : tool + ": ") + line);
    return reasons;
}

void UseLogCapture(const CLogCapture* capture) { g_capture = capture; }

std::size_t LogMark() { return g_capture ? g_capture->Text().size() : 0; }

std::string LogTextSince(std::size_t mark) {
    const std::string text = g_capture ? g_capture->Text() : std::string();
    // The test also covers a missing capture and a mark beyond the end, where substr would throw.
    return mark < text.size() ? text.substr(mark) : std::string();
}

int ReportFailure(const std::string& what, TORVConverterErrorCode code) {
    const std::vector<std::string> reasons =
        g_capture ? FailureReasons(g_capture->Text()) : std::vector<std::string>();
    std::cerr << "muravel: " << what << ": " << ErrorCodeName(code) << " (" << code
              << "): " << Meaning(code, !reasons.empty()) << "\n";
    for (const std::string& reason : reasons) std::cerr << "  " << reason << "\n";
    return ExitStatus(code);
}

int ReportOpenFailure(const std::string& file, TORVConverterErrorCode code) {
    // The name's own problem is the whole story; the code follows for scripts.
    std::string problem;
    switch (host::FileKind(file)) {
        case host::TFileKind::kMissing:
            problem = "no such file";
            break;
        case host::TFileKind::kDirectory:
            problem = "it is a directory";
            break;
        case host::TFileKind::kNoAccess:
            problem = "permission denied";
            break;
        case host::TFileKind::kRegular:
            // A regular file can still refuse to be read, so its kind alone does not settle the
            // matter.
            if (!host::IsReadable(file)) problem = "permission denied";
            break;
        default:
            break;
    }
    if (problem.empty()) return ReportFailure("cannot open " + file, code);
    std::cerr << "muravel: cannot open " << file << ": " << problem << " (" << ErrorCodeName(code)
              << ", " << code << ")\n";
    // The same status as ReportFailure gives, so scripts see one number for a code whichever
    // message was printed.
    return ExitStatus(code);
}

}  // namespace muravel_cli
