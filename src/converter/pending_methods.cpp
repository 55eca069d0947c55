// Members whose behaviour comes with opening, conversion, the catalogue and the GPU integration;
// until then they answer E_NOTIMPL and change nothing.
#include "converter/video_converter.h"

HRESULT CVideoConverter::Save(BSTR) { return E_NOTIMPL; }
HRESULT CVideoConverter::Open(BSTR) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetTimeProcessed(double*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_Duration(double*) { return E_NOTIMPL; }
HRESULT CVideoConverter::Close() { return E_NOTIMPL; }
HRESULT CVideoConverter::SaveFrame(BSTR, double) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetTimeProcessedEx(double*, TORVConverterErrorCode*) { return E_NOTIMPL; }

HRESULT CVideoConverter::get_OriginalFileFormat(BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalVideoCodec(BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalVideoWidth(LONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalVideoHeight(LONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalVideoFrameRate(double*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalVideoBitrate(LONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalAudioCodec(BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalAudioSampleRate(LONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalAudioChannels(LONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalAudioBitrate(LONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalVideoDARx(LONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::get_OriginalVideoDARy(LONG*) { return E_NOTIMPL; }

HRESULT CVideoConverter::GetInputAudioStreamCount(ULONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetInputVideoStreamCount(ULONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetInputAudioStream(ULONG, TORVAudioStreamOptions*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetInputVideoStream(ULONG, TORVVideoStreamOptions*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetAudioFormatName(TORVAudioFormatType, BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetVideoFormatName(TORVVideoFormatType, BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetNumberOfSupportedVideoFormats(ULONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetSupportedVideoFormatByIndex(ULONG, TORVVideoFormatType*) {
    return E_NOTIMPL;
}
HRESULT CVideoConverter::GetNumberOfSupportedAudioFormats(ULONG*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetSupportedAudioFormatByIndex(ULONG, TORVAudioFormatType*) {
    return E_NOTIMPL;
}
HRESULT CVideoConverter::ExposeVideoFormat(TORVVideoFormatType, TORVMediaContainerType*,
                                           TORVMediaCodecType*) {
    return E_NOTIMPL;
}
HRESULT CVideoConverter::GetCodecByFormat(TORVVideoFormatType, BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::GetCodecName(TORVMediaCodecType, BSTR*) { return E_NOTIMPL; }

HRESULT CVideoConverter::Initialize(BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT CVideoConverter::SetProperty(INT, INT) { return E_NOTIMPL; }
