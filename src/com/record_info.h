// IRecordInfo over a plain-data record description (com/contract_desc.h).
//
// Fields of type VT_I4, VT_R8 and VT_BSTR are handled; a field of any other type makes
// GetField and PutField fail with DISP_E_BADVARTYPE and is left alone by the other methods.
// Field names are compared without regard to case; an unknown one gives DISP_E_UNKNOWNNAME.
// GetField frees what its VARIANT held before (pass an initialised one) and gives a copy;
// GetFieldNoCopy gives a by-reference VARIANT into the record.
// PutField takes INVOKE_PROPERTYPUT (E_INVALIDARG otherwise) and converts the value to the
// field's type as VariantChangeType does. Records made by RecordCreate live in memory of this
// implementation and go back through RecordDestroy. GetTypeInfo and PutFieldNoCopy return
// E_NOTIMPL.
#pragma once

#include "com/contract_desc.h"
#include "com/record_interface.h"

namespace com {

// The record information for `record`, AddRef'd for the caller. There is one instance per
// description for the life of the process: AddRef and Release count but never free.
IRecordInfo* GetRecordInfo(const TRecordDesc& record);

}  // namespace com
