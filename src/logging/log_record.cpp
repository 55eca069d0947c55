/*
 * Collects the pieces of one log line and writes it when the last handle to it goes. CLogRecord is
 * a counted handle to a CLogRecordBase, which holds the stream, tag and level. Every operator<<
 * returns another handle to the same record, so a chain of them builds a single line; the final
 * Release deletes the record, and its destructor emits the text.
 */
#include "logging/log_record.h"

#include <locale>

#include "logging/logger_impl.h"
#include "logging/narrow_text.h"
#include "platform/text.h"

namespace logs {

CLogRecordBase::CLogRecordBase(logger::CLoggerImpl* logger, std::int32_t level, const wchar_t* tag)
    : m_pLogger(logger), m_nLevel(level), m_tag(tag ? tag : L"") {
    // The classic locale keeps numbers free of digit grouping and local decimal signs. With the
    // flags below, 2.0 is written as 2.00000 and true as the word, not 1.
    m_stream.imbue(std::locale::classic());
    m_stream.setf(std::ios_base::showpoint | std::ios_base::showbase | std::ios_base::boolalpha);
}

CLogRecordBase::~CLogRecordBase() { Emit(); }

// A higher number is more detailed: a logger at level 3 takes records of levels 3 and below.
// Without a logger the record is disabled.
bool CLogRecordBase::IsEnabled() const { return m_pLogger && m_pLogger->GetLevel() >= m_nLevel; }

void CLogRecordBase::Emit() noexcept {
    // The level is tested again: it may have dropped since the pieces were appended.
    try {
        if (IsEnabled()) {
            m_stream.flush();
            const std::wstring text = m_stream.str();
            if (!text.empty() && IsEnabled())
                m_pLogger->Write(m_tag.c_str(), m_nLevel, text.c_str());
        }
        // Runs even when the level test fails, so the text is dropped and a later Emit, such as
        // the destructor's, does not write it again.
        m_stream.str({});
    } catch (...) {
        // A line that cannot be assembled is lost; logging never takes the caller down.
    }
}

CLogRecord::CLogRecord(const CLogRecord& other) noexcept : m_pRecord(other.m_pRecord) {
    if (m_pRecord) m_pRecord->AddRef();
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): the new reference is taken before ours goes
CLogRecord& CLogRecord::operator=(const CLogRecord& other) noexcept {
    CLogRecordBase* record = other.m_pRecord;  // read first: `other` may be this handle
    if (record) record->AddRef();
    Reset();
    m_pRecord = record;
    return *this;
}

CLogRecord::~CLogRecord() { Reset(); }

void CLogRecord::Reset() noexcept {
    if (m_pRecord && m_pRecord->Release()) delete m_pRecord;
    m_pRecord = nullptr;
}

// Tests the level for each piece, so a disabled record skips the formatting; a piece skipped this
// way is not recovered if the level rises later. It is const because it changes the shared record,
// not the handle.
template <typename T>
CLogRecord CLogRecord::Put(const T& value) const {
    if (m_pRecord && m_pRecord->IsEnabled()) m_pRecord->Stream() << value;
    return *this;
}

CLogRecord CLogRecord::operator<<(const wchar_t* text) const { return text ? Put(text) : *this; }

CLogRecord CLogRecord::operator<<(std::wstring_view text) const { return Put(text); }

CLogRecord CLogRecord::operator<<(wchar_t character) const { return Put(character); }

// Narrow text goes through AppendNarrow instead of Put, since a wide stream would widen it char by
// char and break multibyte characters.
CLogRecord CLogRecord::operator<<(const char* text) const {
    return text ? *this << std::string_view(text) : *this;
}

CLogRecord CLogRecord::operator<<(char character) const {
    return *this << std::string_view(&character, 1);
}

CLogRecord CLogRecord::operator<<(std::string_view text) const {
    if (!text.empty() && m_pRecord && m_pRecord->IsEnabled())
        AppendNarrow(m_pRecord->Stream(), text);
    return *this;
}

CLogRecord CLogRecord::operator<<(const char16_t* text) const {
    return text ? *this << std::u16string_view(text) : *this;
}

CLogRecord CLogRecord::operator<<(std::u16string_view text) const {
    if (!text.empty() && m_pRecord && m_pRecord->IsEnabled())
        m_pRecord->Stream() << platform::Utf16ToWideLossy(text);
    return *this;
}

CLogRecord CLogRecord::operator<<(int value) const { return Put(value); }
CLogRecord CLogRecord::operator<<(unsigned int value) const { return Put(value); }
CLogRecord CLogRecord::operator<<(long value) const { return Put(value); }
CLogRecord CLogRecord::operator<<(unsigned long value) const { return Put(value); }
CLogRecord CLogRecord::operator<<(long long value) const { return Put(value); }
CLogRecord CLogRecord::operator<<(unsigned long long value) const { return Put(value); }
CLogRecord CLogRecord::operator<<(double value) const { return Put(value); }
CLogRecord CLogRecord::operator<<(bool value) const { return Put(value); }

}  // namespace logs
