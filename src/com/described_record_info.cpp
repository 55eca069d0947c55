/*
 * Creates, copies, clears and frees records whose layout is known only at run time, by walking a
 * table of field types and offsets. Access by name goes through Find, then Handled, then At, which
 * turns an offset into an address inside the caller's record. Strings are the only fields that own
 * memory, so clearing, copying and storing treat them apart from plain numbers. The objects hold
 * no record data themselves; they live in a process-wide map filled on first request under a lock.
 */
#include "com/described_record_info.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include "com/bstr.h"
#include "com/com_guard.h"
#include "com/name_compare.h"
#include "com/variant_functions.h"

namespace com {
namespace {

// Apart from the reference count it has no mutable state, and it keeps a reference to the
// description rather than a copy, so the description must live as long as the process.
class CRecordInfo final : public IRecordInfo {
  public:
    explicit CRecordInfo(const TRecordDesc& record) : m_record(record) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IRecordInfo) {
            *ppvObject = static_cast<IRecordInfo*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // Reaching zero deletes nothing, because the map in DescribedRecordInfo owns the object.
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }

    // Overwrites without freeing, so it suits raw memory; on a record that already holds strings
    // it would leak them. RecordClear is the one for those.
    HRESULT STDMETHODCALLTYPE RecordInit(void* pvNew) override {
        if (!pvNew) return E_INVALIDARG;
        std::memset(pvNew, 0, m_record.size);
        return S_OK;
    }

    // Frees the strings and leaves numeric fields as they are. Each pointer is nulled after the
    // free, so clearing the same record twice is harmless.
    HRESULT STDMETHODCALLTYPE RecordClear(void* pvExisting) override {
        if (!pvExisting) return E_INVALIDARG;
        for (const TFieldDesc& field : Fields()) {
            if (field.type != VT_BSTR) continue;
            BSTR& text = *static_cast<BSTR*>(At(pvExisting, field));
            SysFreeString(text);
            text = nullptr;
        }
        return S_OK;
    }

    // The destination must already be an initialised record, since its old strings are freed
    // first; uninitialised memory would pass stray pointers to SysFreeString. Copying a record
    // onto itself returns early, as the clear would otherwise destroy the source.
    HRESULT STDMETHODCALLTYPE RecordCopy(void* pvExisting, void* pvNew) override {
        if (!pvExisting || !pvNew) return E_INVALIDARG;
        if (pvExisting == pvNew) return S_OK;
        return ComGuard([&]() -> HRESULT {
            RecordClear(pvNew);
            std::memcpy(pvNew, pvExisting, m_record.size);
            for (const TFieldDesc& field : Fields()) {
                if (field.type != VT_BSTR) continue;
                BSTR& text = *static_cast<BSTR*>(At(pvNew, field));
                if (!text) continue;
                // After the memcpy this field still points at the source's string. Replacing it
                // with a new allocation gives each record its own string to free.
                text = SysAllocStringByteLen(reinterpret_cast<const char*>(text),
                                             SysStringByteLen(text));
                if (!text) {
                    RecordClear(pvNew);
                    return E_OUTOFMEMORY;
                }
            }
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetGuid(GUID* pguid) override {
        if (!pguid) return E_INVALIDARG;
        *pguid = m_record.guid ? *m_record.guid : GUID_NULL;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetName(BSTR* pbstrName) override {
        if (!pbstrName) return E_INVALIDARG;
        return ComGuard([&]() -> HRESULT {
            *pbstrName = SysAllocString(m_record.name);
            // A description without a name yields a null string and S_OK; a null result counts as
            // lack of memory only when there was a name to copy.
            return *pbstrName || !m_record.name ? S_OK : E_OUTOFMEMORY;
        });
    }

    HRESULT STDMETHODCALLTYPE GetSize(ULONG* pcbSize) override {
        if (!pcbSize) return E_INVALIDARG;
        *pcbSize = static_cast<ULONG>(m_record.size);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(ITypeInfo** ppTypeInfo) override {
        if (ppTypeInfo) *ppTypeInfo = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetField(void* pvData, LPCOLESTR szFieldName,
                                       VARIANT* pvarField) override {
        return ComGuard([&]() -> HRESULT {
            VARIANT view;
            const HRESULT hr = GetFieldNoCopy(pvData, szFieldName, &view, nullptr);
            if (FAILED(hr)) return hr;
            // The view only points into the record. VariantCopyInd follows that reference and
            // duplicates a string, so the caller's value stays valid after the record changes or
            // goes away. It also clears the destination first, which must therefore be an
            // initialised VARIANT.
            return VariantCopyInd(pvarField, &view);
        });
    }

    HRESULT STDMETHODCALLTYPE GetFieldNoCopy(void* pvData, LPCOLESTR szFieldName,
                                             VARIANT* pvarField, void** ppvDataCArray) override {
        if (ppvDataCArray) *ppvDataCArray = nullptr;
        if (!pvData || !szFieldName || !pvarField) return E_INVALIDARG;
        const TFieldDesc* field = Find(szFieldName);
        if (!field) return DISP_E_UNKNOWNNAME;
        if (!Handled(*field)) return DISP_E_BADVARTYPE;
        VariantInit(pvarField);
        // The result refers to the field in place: a VT_R8 field at offset 8 gives VT_R8 |
        // VT_BYREF with byref at pvData + 8. It is valid only while the record lives, and the
        // caller must not free a string seen through it.
        pvarField->vt = static_cast<VARTYPE>(field->type | VT_BYREF);
        pvarField->byref = At(pvData, *field);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE PutField(ULONG wFlags, void* pvData, LPCOLESTR szFieldName,
                                       VARIANT* pvarField) override {
        if (!pvData || !szFieldName || !pvarField) return E_INVALIDARG;
        // The flag must be exactly INVOKE_PROPERTYPUT; combinations with other flags are refused
        // too.
        if (wFlags != INVOKE_PROPERTYPUT) return E_INVALIDARG;
        return ComGuard([&]() -> HRESULT {
            const TFieldDesc* field = Find(szFieldName);
            if (!field) return DISP_E_UNKNOWNNAME;
            if (!Handled(*field)) return DISP_E_BADVARTYPE;
            VARIANT value;
            VariantInit(&value);
            // Converting into a temporary before touching the record means a failed conversion
            // leaves the field with its old value.
            const HRESULT hr = VariantChangeType(&value, pvarField, 0, field->type);
            if (FAILED(hr)) return hr;
            void* target = At(pvData, *field);
            switch (field->type) {
                case VT_I4:
                    std::memcpy(target, &value.lVal, sizeof(LONG));
                    break;
                case VT_R8:
                    std::memcpy(target, &value.dblVal, sizeof(DOUBLE));
                    break;
                case VT_BSTR:
                    // The old string goes first because the assignment below overwrites the only
                    // pointer to it. The temporary is not cleared afterwards, as that would free
                    // the string the record now holds.
                    SysFreeString(*static_cast<BSTR*>(target));
                    *static_cast<BSTR*>(target) = value.bstrVal;  // the record takes it over
                    break;
            }
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE PutFieldNoCopy(ULONG, void*, LPCOLESTR, VARIANT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetFieldNames(ULONG* pcNames, BSTR* rgBstrNames) override {
        if (!pcNames) return E_INVALIDARG;
        // Without an array the call only reports how many names there are, so a caller can size
        // its array and call again.
        if (!rgBstrNames) {
            *pcNames = m_record.fieldCount;
            return S_OK;
        }
        return ComGuard([&]() -> HRESULT {
            // On entry *pcNames is the array's capacity, on success the number written. With three
            // fields, a capacity of 5 gives 3 names and a capacity of 2 gives the first 2.
            const ULONG count = *pcNames < m_record.fieldCount ? *pcNames : m_record.fieldCount;
            for (ULONG i = 0; i < count; ++i) {
                rgBstrNames[i] = SysAllocString(m_record.fields[i].name);
                if (!rgBstrNames[i]) {
                    // On failure the names already written are freed and nulled, so the caller has
                    // nothing to release; *pcNames keeps its value.
                    for (ULONG j = 0; j < i; ++j)
                        SysFreeString(std::exchange(rgBstrNames[j], nullptr));
                    return E_OUTOFMEMORY;
                }
            }
            *pcNames = count;
            return S_OK;
        });
    }

    BOOL STDMETHODCALLTYPE IsMatchingType(IRecordInfo* pRecordInfo) override {
        if (!pRecordInfo) return FALSE;
        if (pRecordInfo == this) return TRUE;
        GUID other{};
        if (FAILED(pRecordInfo->GetGuid(&other))) return FALSE;
        GUID own{};
        GetGuid(&own);
        // Distinct objects match when their GUIDs agree, which lets record information from
        // another implementation match too. Descriptions without a GUID report GUID_NULL and must
        // not match each other, so that value is excluded; such a record matches only its own
        // instance.
        return own == other && !(own == GUID_NULL) ? TRUE : FALSE;
    }

    void* STDMETHODCALLTYPE RecordCreate() override {
        // Zeroed memory is already an initialised record with null strings. A size of 0 is raised
        // to 1 because calloc may return null for an empty request, which callers would take for
        // lack of memory.
        return std::calloc(1, m_record.size ? m_record.size : 1);
    }

    HRESULT STDMETHODCALLTYPE RecordCreateCopy(void* pvSource, void** ppvDest) override {
        if (!pvSource || !ppvDest) return E_INVALIDARG;
        *ppvDest = nullptr;
        return ComGuard([&]() -> HRESULT {
            void* copy = RecordCreate();
            if (!copy) return E_OUTOFMEMORY;
            const HRESULT hr = RecordCopy(pvSource, copy);
            if (FAILED(hr)) {
                std::free(copy);
                return hr;
            }
            *ppvDest = copy;
            return S_OK;
        });
    }

    // Frees the block with std::free, so it is only for records that RecordCreate or
    // RecordCreateCopy allocated, not for ones embedded in other storage.
    HRESULT STDMETHODCALLTYPE RecordDestroy(void* pvRecord) override {
        if (!pvRecord) return S_OK;
        RecordClear(pvRecord);
        std::free(pvRecord);
        return S_OK;
    }

  private:
    std::span<const TFieldDesc> Fields() const { return {m_record.fields, m_record.fieldCount}; }
    static void* At(void* record, const TFieldDesc& field) {
        return static_cast<char*>(record) + field.offset;
    }
    // PutField's switch has no default and relies on this check. A new type must be added in both
    // places, and one that owns memory also in RecordClear and RecordCopy.
    static bool Handled(const TFieldDesc& field) {
        return field.type == VT_I4 || field.type == VT_R8 || field.type == VT_BSTR;
    }
    const TFieldDesc* Find(LPCOLESTR name) const {
        for (const TFieldDesc& field : Fields())
            if (field.name && NamesEqual(field.name, name)) return &field;
        return nullptr;
    }

    const TRecordDesc& m_record;
    // Starts at 1 for the map's own reference, so the first caller of DescribedRecordInfo brings
    // it to 2.
    std::atomic<ULONG> m_references{1};
};

}  // namespace

IRecordInfo* DescribedRecordInfo(const TRecordDesc& record) {
    // Reachable for the life of the process; never destroyed, so no pointer handed out dangles.
    static std::mutex* lock = new std::mutex;
    static auto* instances = new std::map<const TRecordDesc*, std::unique_ptr<CRecordInfo>>;
    std::lock_guard guard(*lock);
    // The key is the description's address, so equal descriptions at two addresses get two
    // instances, which IsMatchingType still pairs by GUID.
    std::unique_ptr<CRecordInfo>& info = (*instances)[&record];
    if (!info) info = std::make_unique<CRecordInfo>(record);
    info->AddRef();
    return info.get();
}

}  // namespace com
