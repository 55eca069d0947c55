#include "com/record_info.h"

#include "com/described_record_info.h"
#include "com/system_type_library.h"

namespace com {

namespace {
// The system's record information for a record of the image's type library; null for one the
// library does not hold.
IRecordInfo* SystemRecordInfo(const TRecordDesc& record) {
    if (!record.guid) return nullptr;
    ITypeInfo* type = nullptr;
    if (FAILED(GetImageTypeInfo(*record.guid, &type))) return nullptr;
    IRecordInfo* info = nullptr;
    if (FAILED(GetRecordInfoFromTypeInfo(type, &info))) info = nullptr;
    type->Release();
    return info;
}
}  // namespace

IRecordInfo* GetRecordInfo(const TRecordDesc& record) {
    // A client frees what it gets with the system, so the contract's records are the system's.
    if (IRecordInfo* system = SystemRecordInfo(record)) return system;
    return DescribedRecordInfo(record);
}

}  // namespace com
