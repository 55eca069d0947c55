// IRecordInfo: the description and handling of a user-defined record that travels in a VARIANT
// as VT_RECORD. The methods are in the vtable order of the Windows interface.
#pragma once

#include "com/interfaces.h"
#include "com/types.h"

struct VARIANT;

struct IRecordInfo : IUnknown {
    // Sets every field of the record at `pvNew` to its empty value.
    virtual HRESULT STDMETHODCALLTYPE RecordInit(void* pvNew) = 0;
    // Releases what the fields own (strings) without freeing the record's memory.
    virtual HRESULT STDMETHODCALLTYPE RecordClear(void* pvExisting) = 0;
    // Copies the record `pvExisting` into the initialised record `pvNew`, releasing what `pvNew`
    // held before.
    virtual HRESULT STDMETHODCALLTYPE RecordCopy(void* pvExisting, void* pvNew) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGuid(GUID* pguid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* pbstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(ULONG* pcbSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(ITypeInfo** ppTypeInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetField(void* pvData, LPCOLESTR szFieldName,
                                               VARIANT* pvarField) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFieldNoCopy(void* pvData, LPCOLESTR szFieldName,
                                                     VARIANT* pvarField, void** ppvDataCArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutField(ULONG wFlags, void* pvData, LPCOLESTR szFieldName,
                                               VARIANT* pvarField) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutFieldNoCopy(ULONG wFlags, void* pvData,
                                                     LPCOLESTR szFieldName, VARIANT* pvarField) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFieldNames(ULONG* pcNames, BSTR* rgBstrNames) = 0;
    virtual BOOL STDMETHODCALLTYPE IsMatchingType(IRecordInfo* pRecordInfo) = 0;
    virtual void* STDMETHODCALLTYPE RecordCreate() = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordCreateCopy(void* pvSource, void** ppvDest) = 0;
    virtual HRESULT STDMETHODCALLTYPE RecordDestroy(void* pvRecord) = 0;
};
