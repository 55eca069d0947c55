// A logger bound to the tag of whoever writes through it, and the one way to write a line:
//
//     MURAVEL_LOG(m_log, kLevelStep) << L"Duration: " << m_dDuration;
//
// The macro tests the level itself, so the text is assembled only when the line will be written.
// The writer owns the logger (or outlives it being reset) and keeps the tag alive.
#pragma once

#include <cstdint>

#include "logging/log_record.h"
#include "logging/logger_base.h"

namespace logger {
class CLoggerImpl;
}

namespace logs {

class CTaggedLog {
  public:
    CTaggedLog() = default;
    CTaggedLog(logger::CLoggerImpl* logger, const wchar_t* tag) : m_pLogger(logger), m_tag(tag) {}

    bool Enabled(std::int32_t level) const;
    // A record at `level`; callers go through MURAVEL_LOG, which tests the level first.
    CLogRecord Record(std::int32_t level) const;

  private:
    logger::CLoggerImpl* m_pLogger = nullptr;  // not owned; null logs nothing
    const wchar_t* m_tag = L"";
};

}  // namespace logs

// `level` is one of the logs::kLevel… names. The loop runs its statement once when the level is
// enabled; unlike an `if`, it leaves no `else` for a caller's `if` to take.
#define MURAVEL_LOG(log, level)                                              \
    for (bool muravelLogOnce = (log).Enabled(::logs::level); muravelLogOnce; \
         muravelLogOnce = false)                                             \
    (log).Record(::logs::level)
