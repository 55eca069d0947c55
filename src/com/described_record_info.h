// Our own record information over a record description (com/contract_desc.h), behaving as
// com/record_info.h says. It answers GetRecordInfo on every platform for the records the system
// does not describe (on Linux, all of them).
#pragma once

#include "com/contract_desc.h"
#include "com/record_interface.h"

namespace com {

// The record information for `record`, AddRef'd for the caller; one instance per description
// for the life of the process (AddRef and Release count but never free).
IRecordInfo* DescribedRecordInfo(const TRecordDesc& record);

}  // namespace com
