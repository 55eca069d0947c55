// What muravel says when a command fails: the exit status, the error code's meaning, and the
// reasons found in the component's own log (its failure lines and the tool's last error lines),
// which the run captures through the logging bridge unless the user asked for the log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "muravel/enums.h"

namespace muravel_cli {

// The component's log of this run, kept in a temporary file (at the level that holds the tools'
// console text) or read from the file the user named with --log LEVEL:FILE. Made before the
// component, which starts its logging bridge with the settings of that moment.
class CLogCapture {
  public:
    // `userSetting`: the --log value ("" when none was given).
    explicit CLogCapture(const std::string& userSetting);
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // The lines written since the capture began; empty when nothing can be read.
    std::string Text() const;

  private:
    std::filesystem::path m_file;
    bool m_owned = false;      // a temporary file of our own, removed at the end
    std::uint64_t m_from = 0;  // where this run's lines begin in a user's file
};

// The reasons in a log's text: the component's failure lines, then the tool's last error lines,
// each as one line of text (the tool's prefixed with its name when the log tells it).
std::vector<std::string> FailureReasons(const std::string& logText);

// The capture ReportFailure reads (none: it reports the code alone).
void UseLogCapture(const CLogCapture* capture);
// The length of the captured text now, and the text written after such a mark.
std::size_t LogMark();
std::string LogTextSince(std::size_t mark);

// Prints "muravel: WHAT: CODE_NAME (n): meaning" and the reasons to standard error; the exit
// status, 10 + the code (1 for a failure without a code).
int ReportFailure(const std::string& what, TORVConverterErrorCode code);
// The same for an input Open refused, saying first what is wrong with the name itself ("no such
// file", "is a directory", "permission denied") when something is.
int ReportOpenFailure(const std::string& file, TORVConverterErrorCode code);

}  // namespace muravel_cli
