// The converter's own IUnknown, for an object that lives inside an outer one (aggregation).
#pragma once

#include "com/interfaces.h"

class CVideoConverter;

// The non-delegating IUnknown of a converter object: it answers with the object's own
// interfaces and counts the object's own references, while the object's faces pass
// QueryInterface, AddRef and Release on to the outer unknown that controls it. The outer object
// holds this one; it is what creation hands out when an outer unknown is given.
class CInnerUnknown final : public IUnknown {
  public:
    explicit CInnerUnknown(CVideoConverter& object) : m_object(object) {}
    CInnerUnknown(const CInnerUnknown&) = delete;
    CInnerUnknown& operator=(const CInnerUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

  private:
    CVideoConverter& m_object;
};
