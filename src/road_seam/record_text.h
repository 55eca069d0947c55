// The text of the converter's records (TInputProperties, TInputTags), and so of every job.
// Inside the component text has one form, UTF-8, whatever a field's name says: the contract fixes
// the names (m_bstrTitle, m_bstrOriginalFileFormat), and their BSTRs are made only where the
// interfaces hand text in and out. A record's text may be absent, as a BSTR may be null: nothing
// has set it yet (before the first Open) or the host set a null BSTR; the interfaces answer a null
// BSTR for it, and the roads read it as empty (`value_or`).
#pragma once

#include <optional>
#include <string>

using TRecordText = std::optional<std::string>;
