// Members whose behaviour comes with conversion and the GPU integration; until then they answer
// E_NOTIMPL and change nothing.
#include "converter/video_converter.h"

HRESULT CVideoConverter::Save(BSTR) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetTimeProcessed(double*) { return E_NOTIMPL; }
HRESULT CVideoConverter::Close() { return E_NOTIMPL; }
HRESULT CVideoConverter::SaveFrame(BSTR, double) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetTimeProcessedEx(double*, TORVConverterErrorCode*) { return E_NOTIMPL; }

HRESULT CVideoConverter::Initialize(BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::SetProperty(INT, INT) { return E_NOTIMPL; }
