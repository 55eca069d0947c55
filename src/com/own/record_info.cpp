/*
 * Forwards each request for a record's information to DescribedRecordInfo unchanged.
 */
#include "com/record_info.h"

#include "com/described_record_info.h"

namespace com {

IRecordInfo* GetRecordInfo(const TRecordDesc& record) { return DescribedRecordInfo(record); }

}  // namespace com
