// Small records of the automation tests and their descriptions.
#pragma once

#include <cstddef>

#include "com/contract_desc.h"

namespace test {

struct TSample {
    LONG nId;
    double dWeight;
    // The struct has no destructor, so copying a TSample copies just this pointer; one holder has
    // to free the string.
    BSTR bstrLabel;
};

inline constexpr GUID kSampleGuid = com::Guid("{0B8C1A52-6C1E-4B8A-9D1F-3E2A1C5D7F01}");
// Each row pairs a field with the VARTYPE of its C++ type, LONG with VT_I4 for example. The
// offsets follow the struct by themselves, but the type codes must be kept in step by hand.
inline constexpr com::TFieldDesc kSampleFields[] = {
    {u"nId", VT_I4, offsetof(TSample, nId), nullptr},
    {u"dWeight", VT_R8, offsetof(TSample, dWeight), nullptr},
    {u"bstrLabel", VT_BSTR, offsetof(TSample, bstrLabel), nullptr},
};
// The closing 3 is the number of rows in kSampleFields and must change with them.
inline constexpr com::TRecordDesc kSampleRecord = {u"TSample",      &kSampleGuid,  u"A sample",
                                                   sizeof(TSample), kSampleFields, 3};

// Another description of the same record (one GUID): what a second type library would hold.
inline constexpr com::TRecordDesc kSampleRecordAgain = {u"TSample",      &kSampleGuid,  nullptr,
                                                        sizeof(TSample), kSampleFields, 3};

struct TPoint {
    LONG nX;
    LONG nY;
    double dWeight;
};

inline constexpr GUID kPointGuid = com::Guid("{0B8C1A52-6C1E-4B8A-9D1F-3E2A1C5D7F02}");
inline constexpr com::TFieldDesc kPointFields[] = {
    {u"nX", VT_I4, offsetof(TPoint, nX), nullptr},
    {u"nY", VT_I4, offsetof(TPoint, nY), nullptr},
    {u"dWeight", VT_R8, offsetof(TPoint, dWeight), nullptr},
};
// The VT_RECORD parameters of AddPoint and GetPoint refer to this description.
inline constexpr com::TRecordDesc kPointRecord = {u"TPoint",      &kPointGuid,  nullptr,
                                                  sizeof(TPoint), kPointFields, 3};

}  // namespace test
