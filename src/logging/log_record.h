// One diagnostic line being assembled, and the counted handle through which it is built.
//
// A record collects the pieces appended to it and emits the finished line when its last handle
// goes away, normally at the end of the statement that built it:
//
//     MURAVEL_LOG(m_log, kLevelStep) << L"Output bit rate: " << nBitRate;
//
// (MURAVEL_LOG, in logging/tagged_log.h, tests the level and asks the tagged log for a record.)
//
// Every append is skipped while the logger's level is below the record's, and a record that is
// disabled when it is emitted, or holds no text, writes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace logger {
class CLoggerImpl;
}

namespace logs {

class CLogRecordBase {
  public:
    // Starts with one reference, owned by the handle that is given the record.
    CLogRecordBase(logger::CLoggerImpl* logger, std::int32_t level, const wchar_t* tag);
    // Emits the line.
    virtual ~CLogRecordBase();
    CLogRecordBase(const CLogRecordBase&) = delete;
    CLogRecordBase& operator=(const CLogRecordBase&) = delete;

    // True while the logger's level is at least the record's.
    bool IsEnabled() const;
    std::wostringstream& Stream() { return m_stream; }

    void AddRef() noexcept { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this released the last reference.
    bool Release() noexcept { return m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }

  private:
    void Emit() noexcept;

    std::wostringstream m_stream;
    logger::CLoggerImpl* m_pLogger;  // not owned
    std::int32_t m_nLevel;
    std::wstring m_tag;
    std::atomic<std::int32_t> m_nRefCount{1};
};

// A counted handle to one record; appends return a new handle to the same record, so they chain.
// Narrow text is UTF-8 and UTF-16 text (BSTR) is converted; undecodable bytes become U+FFFD.
// Null pointers append nothing. Numbers use the classic locale; floating-point values are shown
// with six significant digits and always a decimal point (25 is "25.0000"), bool as true/false.
class CLogRecord {
  public:
    CLogRecord() = default;  // refers to no record; appends do nothing
    // Takes over the record's initial reference.
    explicit CLogRecord(CLogRecordBase* record) noexcept : m_pRecord(record) {}
    CLogRecord(const CLogRecord& other) noexcept;
    CLogRecord& operator=(const CLogRecord& other) noexcept;
    virtual ~CLogRecord();

    CLogRecord operator<<(const wchar_t* text) const;
    CLogRecord operator<<(std::wstring_view text) const;
    CLogRecord operator<<(wchar_t character) const;
    CLogRecord operator<<(const char* text) const;
    CLogRecord operator<<(char character) const;
    CLogRecord operator<<(std::string_view text) const;
    CLogRecord operator<<(const char16_t* text) const;
    CLogRecord operator<<(std::u16string_view text) const;
    CLogRecord operator<<(int value) const;
    CLogRecord operator<<(unsigned int value) const;
    CLogRecord operator<<(long value) const;
    CLogRecord operator<<(unsigned long value) const;
    CLogRecord operator<<(long long value) const;
    CLogRecord operator<<(unsigned long long value) const;
    CLogRecord operator<<(double value) const;
    CLogRecord operator<<(bool value) const;

  private:
    template <typename T>
    CLogRecord Put(const T& value) const;
    void Reset() noexcept;

    CLogRecordBase* m_pRecord = nullptr;
};

}  // namespace logs
