// Members whose behaviour comes with the GPU integration; until then they answer
// E_NOTIMPL and change nothing.
#include "converter/video_converter.h"

HRESULT CVideoConverter::Initialize(BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::SetProperty(INT, INT) { return E_NOTIMPL; }
