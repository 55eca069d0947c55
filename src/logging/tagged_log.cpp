/*
 * Turns a level test or a record request into a call on the bound logger, if any.
 */
#include "logging/tagged_log.h"

#include "logging/logger_impl.h"

namespace logs {

bool CTaggedLog::Enabled(std::int32_t level) const {
    return m_pLogger && m_pLogger->IsEnabled(level);
}

CLogRecord CTaggedLog::Record(std::int32_t level) const {
    return m_pLogger ? m_pLogger->CreateRecord(level, m_tag) : CLogRecord();
}

}  // namespace logs
