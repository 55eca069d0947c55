// The logger interface seen by everything that writes diagnostic lines.
#pragma once

#include <cstdint>

namespace logs {

// The levels the component writes at. A line at level L is produced only while the bridge's
// current level is L or higher.
inline constexpr std::int32_t kLevelFailure = 2;
inline constexpr std::int32_t kLevelStep = 4;      // steps of an operation and their settings
inline constexpr std::int32_t kLevelDetail = 5;    // e.g. raw console text of a child process
inline constexpr std::int32_t kLevelLifetime = 6;  // construction and destruction traces

class CLoggerBase {
  public:
    virtual ~CLoggerBase() = default;
    // The bridge's current level; 0 while no bridge is bound.
    virtual std::int32_t GetLevel() const = 0;
    // Hands one finished line to the bridge, unchanged: no time stamp, separator or line end.
    virtual void Write(const wchar_t* tag, std::int32_t level, const wchar_t* text) = 0;

    // The test every writer makes before it assembles any text.
    bool IsEnabled(std::int32_t level) const { return GetLevel() >= level; }

    CLoggerBase(const CLoggerBase&) = delete;
    CLoggerBase& operator=(const CLoggerBase&) = delete;

  protected:
    CLoggerBase() = default;
};

class CLogger : public CLoggerBase {};

}  // namespace logs
