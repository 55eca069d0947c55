// The stream information and format catalogue faces of the converter.
#include "com/com_guard.h"
#include "converter/video_converter.h"
#include "formats/catalogue.h"
#include "media/av_libs.h"

namespace {

// A null pName is refused before anything is built. Detach gives up the wrapper's hold on the
// string, so a successful call leaves the caller owning the BSTR and bound to free it.
HRESULT NameOut(std::u16string_view name, BSTR* pName) {
    if (!pName) return E_POINTER;
    return ComGuard([&] {
        *pName = com::CBstr(name).Detach();
        return S_OK;
    });
}

template <typename T>
HRESULT CountOut(const std::vector<T>& list, ULONG* pnVal) {
    if (!pnVal) return E_POINTER;
    *pnVal = static_cast<ULONG>(list.size());
    return S_OK;
}

// An index at or past the list's end is an error here and leaves *pStreamOptions untouched: with
// two streams, index 2 gives E_INVALIDARG.
template <typename Entry, typename Record>
HRESULT StreamOut(const std::vector<Entry>& list, ULONG nIndex, Record* pStreamOptions) {
    if (!pStreamOptions) return E_POINTER;
    if (nIndex >= list.size()) return E_INVALIDARG;
    *pStreamOptions = list[nIndex].options;
    return S_OK;
}

// Unlike StreamOut, an index past the end is no error: the caller gets S_OK and the `unknown`
// value. With three formats, index 2 gives the last one and index 3 gives `unknown`, so a client
// has to look at the value and not only at the HRESULT.
template <typename Format>
HRESULT FormatOut(const std::vector<Format>& list, ULONG nIndex, Format* pnFormatType,
                  Format unknown) {
    if (!pnFormatType) return E_POINTER;
    *pnFormatType = nIndex < list.size() ? list[nIndex] : unknown;
    return S_OK;
}

}  // namespace

// The video list depends on the libavcodec in use, as the callback reports an encoder present only
// when the library finds it by name. The audio list is taken without such a probe. The count and
// index getters below read these two members.
void CVideoConverter::FillSupportedFormats() {
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    m_supportedVideoFormats = FillSupportedVideoFormats([&](const char* encoderName) {
        return avcodec.avcodec_find_encoder_by_name(encoderName) != nullptr;
    });
    m_supportedAudioFormats = SupportedAudioFormats();
}

// The four stream getters read lists that belong to m_input, so they do all their work, the null
// check included, inside Serialised. The format getters further down read their lists directly,
// which relies on FillSupportedFormats not running at the same time.
HRESULT CVideoConverter::GetInputAudioStreamCount(ULONG* pnVal) {
    return Serialised([&] { return CountOut(m_input.m_inputStreams.audio, pnVal); });
}
HRESULT CVideoConverter::GetInputVideoStreamCount(ULONG* pnVal) {
    return Serialised([&] { return CountOut(m_input.m_inputStreams.video, pnVal); });
}
HRESULT CVideoConverter::GetInputAudioStream(ULONG nIndex, TORVAudioStreamOptions* pStreamOptions) {
    return Serialised(
        [&] { return StreamOut(m_input.m_inputStreams.audio, nIndex, pStreamOptions); });
}
HRESULT CVideoConverter::GetInputVideoStream(ULONG nIndex, TORVVideoStreamOptions* pStreamOptions) {
    return Serialised(
        [&] { return StreamOut(m_input.m_inputStreams.video, nIndex, pStreamOptions); });
}
// The leading :: is needed here and in the similar methods below: inside the class the plain name
// finds the member itself, which hides the free function.
HRESULT CVideoConverter::GetAudioFormatName(TORVAudioFormatType nFormatType, BSTR* pName) {
    return NameOut(::GetAudioFormatName(nFormatType), pName);
}
HRESULT CVideoConverter::GetVideoFormatName(TORVVideoFormatType nFormatType, BSTR* pName) {
    return NameOut(::GetVideoFormatName(nFormatType), pName);
}
HRESULT CVideoConverter::GetNumberOfSupportedVideoFormats(ULONG* pnVal) {
    return CountOut(m_supportedVideoFormats, pnVal);
}
HRESULT CVideoConverter::GetSupportedVideoFormatByIndex(ULONG nIndex,
                                                        TORVVideoFormatType* pnFormatType) {
    return FormatOut(m_supportedVideoFormats, nIndex, pnFormatType, ORV_VIDEO_FORMAT_UNKNOWN);
}
HRESULT CVideoConverter::GetNumberOfSupportedAudioFormats(ULONG* pnVal) {
    return CountOut(m_supportedAudioFormats, pnVal);
}
HRESULT CVideoConverter::GetSupportedAudioFormatByIndex(ULONG nIndex,
                                                        TORVAudioFormatType* pnFormatType) {
    return FormatOut(m_supportedAudioFormats, nIndex, pnFormatType, ORV_AUDIO_FORMAT_UNKNOWN);
}

HRESULT CVideoConverter::ExposeVideoFormat(TORVVideoFormatType nVideoFormatType,
                                           TORVMediaContainerType* pnContainerType,
                                           TORVMediaCodecType* pnVideoCodecType) {
    // Both pointers are checked before either is written, so a refused call leaves both outputs as
    // they were.
    if (!pnContainerType || !pnVideoCodecType) return E_POINTER;
    const TExposedVideoFormat exposed = ::ExposeVideoFormat(nVideoFormatType);
    *pnContainerType = exposed.container;
    *pnVideoCodecType = exposed.codec;
    return S_OK;
}

// Turns a format into a codec name in three ways: a definite codec goes on to GetCodecName, a
// format that keeps the input's codec gets the fixed kSameAsInputName, and a format without a
// codec gets an empty string with success, not an error.
HRESULT CVideoConverter::GetCodecByFormat(TORVVideoFormatType nFormatType, BSTR* pName) {
    if (!pName) return E_POINTER;
    const TFormatCodec codec = CodecOfFormatForName(nFormatType);
    switch (codec.kind) {
        case TFormatCodec::kCodec:
            return GetCodecName(codec.codec, pName);
        case TFormatCodec::kSameAsInput:
            return NameOut(kSameAsInputName, pName);
        case TFormatCodec::kNone:
            break;
    }
    return NameOut(u"", pName);
}

HRESULT CVideoConverter::GetCodecName(TORVMediaCodecType nCodecId, BSTR* pName) {
    return NameOut(::GetCodecName(nCodecId), pName);
}
