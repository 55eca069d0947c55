// A small dual interface for the dispatch tests, its implementation, and its description with
// real call thunks, written by hand the way the generated tables are.
#pragma once

#include <string>

#include "com/contract_desc.h"
#include "com/interfaces.h"
#include "com/test_records.h"

namespace test {

// The fixed LONG type lets CallGetShade pass the address of a VARIANT's lVal as a TTestShade
// pointer.
enum TTestShade : LONG { SHADE_NONE = 0, SHADE_DARK = 2 };

// DISPIDs: Greet 1, SetCount 2, Ratio 3 (get), Title 4 (get and put), AddPoint 5, GetShade 6,
// Configure 7, Describe 8, GetPoint 9, Fail 10.
struct ITestSubject : IDispatch {
    // The order of these declarations sets the vtable slots that kSubjectMembers repeats. A method
    // inserted in the middle shifts the later ones, and their rows must be renumbered.
    virtual HRESULT STDMETHODCALLTYPE Greet(BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCount(LONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Ratio(DOUBLE* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Title(BSTR* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Title(BSTR value) = 0;
    // The point is passed by value, so the thunk has to unpack the record instead of forwarding
    // its pointer.
    virtual HRESULT STDMETHODCALLTYPE AddPoint(LONG list, TPoint point) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShade(TTestShade* pShade) = 0;
    virtual HRESULT STDMETHODCALLTYPE Configure(LONG width, SHORT depth, DOUBLE rate, BSTR label,
                                                VARIANT_BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE Describe(ULONG number, BSTR* pText, FLOAT* pHalf,
                                               INT* pTwice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPoint(LONG index, TPoint* pPoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Fail() = 0;
};

// Adds Scale, DISPID 20.
struct ITestSubject2 : ITestSubject {
    // Takes slot 18, right after Fail, so a method added to the base interface moves this one too.
    virtual HRESULT STDMETHODCALLTYPE Scale(DOUBLE factor, DOUBLE* pScaled) = 0;
};

// Without extern these constants would have internal linkage, and other source files couldn't link
// to the definitions.
extern const com::TInterfaceDesc kSubjectFace;
extern const com::TInterfaceDesc kSubject2Face;

// Remembers what it was called with.
class CSubject final : public ITestSubject2 {
  public:
    ~CSubject();

    // Fails without touching the out pointer, so the object can't be asked for another interface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    // There is no reference counting: both calls return 1 and Release deletes nothing. The code
    // that created the object controls its lifetime and must keep it alive while any interface
    // pointer is in use.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // The object doesn't dispatch by itself; calls by description go through the thunks in
    // kSubjectMembers and kSubject2Members.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE Greet(BSTR name) override;
    HRESULT STDMETHODCALLTYPE SetCount(LONG count) override;
    HRESULT STDMETHODCALLTYPE get_Ratio(DOUBLE* pVal) override;
    HRESULT STDMETHODCALLTYPE get_Title(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE put_Title(BSTR value) override;
    HRESULT STDMETHODCALLTYPE AddPoint(LONG list, TPoint point) override;
    HRESULT STDMETHODCALLTYPE GetShade(TTestShade* pShade) override;
    HRESULT STDMETHODCALLTYPE Configure(LONG width, SHORT depth, DOUBLE rate, BSTR label,
                                        VARIANT_BOOL enabled) override;
    HRESULT STDMETHODCALLTYPE Describe(ULONG number, BSTR* pText, FLOAT* pHalf,
                                       INT* pTwice) override;
    HRESULT STDMETHODCALLTYPE GetPoint(LONG index, TPoint* pPoint) override;
    HRESULT STDMETHODCALLTYPE Fail() override;
    HRESULT STDMETHODCALLTYPE Scale(DOUBLE factor, DOUBLE* pScaled) override;

    // Greet, SetCount, AddPoint and Configure append here, each entry ending in a space. Nothing
    // in the class clears it, so entries add up in call order.
    std::string calls;  // "Greet(Ann) SetCount(25) ..."
    // The text get_Title returns until put_Title replaces it.
    std::u16string title = u"Untitled";
    // Zeros until the first AddPoint, then the point of the latest one.
    TPoint lastPoint{};
    // Not owned or freed here. Compare the address, but don't read the text once Greet's caller
    // may have freed it.
    BSTR lastName = nullptr;  // the very BSTR Greet received, to see whether it was lent
};

}  // namespace test
