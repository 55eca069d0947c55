/*
 * Holds the converter object's life and COM identity, and the calls with which a host prepares a
 * conversion. The constructor sets up logging and the option names; FinalConstruct then readies
 * the media libraries, the supported formats, the conversion mutex and the GPU device, and
 * FinalRelease lets go of the road, the device and the mutex in that order. Output settings, tags
 * and stream requests are mostly just stored here, and Save checks the output values later.
 * Extended options live in holders of their own, which the option setters reach without taking
 * m_callLock.
 */
#include "converter/video_converter.h"

#include <atomic>
#include <exception>

#include "com/com_guard.h"
#include "converter/interface_text.h"
#include "gpu/gpu_device.h"
#include "logging/log_record.h"
#include "logging/logger_impl.h"
#include "media/av_libs.h"
#include "muravel/guids.h"
#include "platform/dynamic_library.h"
#include "platform/module_path.h"
#include "platform/text.h"

namespace {

// Goes down as the last step of the destructor's body, so an object still counts while its road
// and logger are being taken down. It is atomic because objects may be made and released on
// different threads.
std::atomic<long> g_liveObjects{0};

// Both tags write to the one logger; they tell the converter's own lines from those of the GPU
// side.
constexpr const wchar_t* kTag = L"CVT";
constexpr const wchar_t* kGpuTag = L"NVT";

// A copy of `source` for an out-parameter; a null out-pointer receives nothing.
HRESULT CopyBstrOut(const TRecordText& source, BSTR* pVal) {
    // By COM convention the new string is the caller's to free. What *pVal held before is
    // overwritten, not released.
    if (pVal) *pVal = BstrOfRecordText(source);
    return S_OK;
}

// Stricter than CopyBstrOut: get_Year with a null pointer answers E_POINTER, get_Title with one
// answers S_OK.
template <typename T>
HRESULT ValueOut(T value, T* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = value;
    return S_OK;
}

}  // namespace

// ---- lifetime ----

CVideoConverter::CVideoConverter()
    : m_pLogger(std::make_unique<logger::CLoggerImpl>()),
      m_log(m_pLogger.get(), kTag),
      m_gpuLog(m_pLogger.get(), kGpuTag) {
    ++g_liveObjects;
    MURAVEL_LOG(m_log, kLevelLifetime) << L"Enter CVideoConverter::CVideoConverter";
    // An option must be entered here to be settable, since SetOptionByName assigns to names it
    // finds and adds none.
    m_videoOptions.With([](TOptionsMap& map) {
        map.emplace(kSameVideoQualityOption, std::wstring());
        map.emplace(kAdditionalCmdLineOption, std::wstring());
        map.emplace(kToolDialectOption, std::wstring());
    });
}

CVideoConverter::~CVideoConverter() {
    MURAVEL_LOG(m_log, kLevelLifetime) << L"~CVideoConverter";
    // The roads write through the converter's logger: they go before it.
    {
        std::lock_guard lock(m_callLock);
        // Normally FinalRelease has already done this. It matters when FinalRelease ended early
        // with an exception, which InternalRelease swallows before it deletes the object.
        m_pRoad.reset();
    }
    // Both logs were built on the logger's bare pointer, so they are emptied before the logger is
    // destroyed. Nothing may be logged through them from here on.
    m_log = logs::CTaggedLog();
    m_gpuLog = logs::CTaggedLog();
    m_pLogger.reset();
    --g_liveObjects;
}

long CVideoConverter::LiveObjectCount() { return g_liveObjects.load(); }

// The second step of construction, and one that may throw. The search directory has to be set
// before the first library is loaded, or the library would be looked for without it.
void CVideoConverter::FinalConstruct() {
    // The media libraries are looked for next to the component first.
    platform::SetLibrarySearchDirectory(platform::ModuleDirectory());

    try {
        // Called for its effect of loading the library; the result is not needed here. A failure
        // is logged while the logger is at hand and then thrown on, so the construction fails.
        media::GetAvFormatLib();
    } catch (const media::AVException& error) {
        MURAVEL_LOG(m_log, kLevelFailure)
            << L"Error while registering FFMpeg Libs: " << std::wstring_view(error.Message());
        throw;
    }

    // While this is false, ChooseRoad cannot pick the GPU road, whatever the device can do.
    m_bGpuAllowed = false;

    // First use of the libavcodec table: the supported formats come from its encoders.
    FillSupportedFormats();

    m_output = TOutputSettings{};
    m_hConversionMutex = std::make_unique<platform::CTimedMutex>();

    ResetInputInfo();
    // Made last: a construction that fails earlier never hands anything to the GPU library.
    m_pGpuDevice = std::make_shared<const gpu::CGpuDevice>();
}

void CVideoConverter::FinalRelease() {
    // A call still running on another thread ends first.
    std::lock_guard lock(m_callLock);
    // May wait for the full kCloseWait and still leave the road in place.
    CloseRoad();
    // A road that Close could not stop in time goes now; a compression's worker is waited for.
    m_pRoad.reset();
    // The device's transcoder goes back to the library (the roads that held it are gone).
    m_pGpuDevice.reset();
    // Goes last because the roads were given this mutex through RoadContext. A CloseRoad after
    // this point finds none and returns at once.
    m_hConversionMutex.reset();
}

// CreateInstance and the delegating IUnknown are in aggregation.cpp.

CVideoConverter* CVideoConverter::FromUnknown(IUnknown* unknown) {
    // `unknown` has to be backed by an object of this class: the downcast from the interface is
    // not checked at run time.
    void* face = nullptr;
    if (!unknown || FAILED(unknown->QueryInterface(IID_IVideoConverter, &face))) return nullptr;
    auto* object = static_cast<CVideoConverter*>(static_cast<IVideoConverter*>(face));
    // Gives back the reference that QueryInterface added, so the returned pointer is borrowed. It
    // stays valid only while the caller keeps a reference of its own.
    object->Release();
    return object;
}

// ---- the object's own IUnknown ----

HRESULT CVideoConverter::InternalQueryInterface(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    // Held as a bare address, so a branch must cast to the exact interface first. The base classes
    // lie at different offsets, and storing `this` unadjusted would hand out the wrong function
    // table.
    void* face = nullptr;
    // COM requires that asking one object for IUnknown gives the same pointer every time, so this
    // branch must keep to a single face.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVideoConverter)
        face = static_cast<IVideoConverter*>(this);
    else if (iid == IID_IVideoConverter2)
        face = static_cast<IVideoConverter2*>(this);
    else if (iid == IID_IVideoConverter3)
        face = static_cast<IVideoConverter3*>(static_cast<CVideoConverter3Face*>(this));
    else if (iid == IID_IVideoConverter4)
        face = static_cast<IVideoConverter4*>(this);
    else if (iid == IID_IVideoConverter5)
        face = static_cast<IVideoConverter5*>(this);
    else if (iid == IID_IVideoConverter6)
        face = static_cast<IVideoConverter6*>(this);
    else if (iid == IID_IAudioTrackExtractor)
        face = static_cast<IAudioTrackExtractor*>(this);
    else if (iid == IID_IAVInformationExtractor)
        face =
            static_cast<IAVInformationExtractor*>(static_cast<CAVInformationExtractorFace*>(this));
    else if (iid == IID_IAVInformationExtractor2)
        face = static_cast<IAVInformationExtractor2*>(this);
    else if (iid == IID_IOrvIntegrator)
        face = static_cast<IOrvIntegrator*>(this);
    else if (iid == IID_IProvideClassInfo)
        face = static_cast<IProvideClassInfo*>(this);
    *ppv = face;
    // The caller's pointer is already null at this point, as COM expects of a failed query.
    if (!face) return E_NOINTERFACE;
    // Through the face: an aggregated object's faces count on the outer object.
    AddRef();
    return S_OK;
}

ULONG CVideoConverter::InternalAddRef() { return ++m_dwRef; }

ULONG CVideoConverter::InternalRelease() {
    const ULONG count = --m_dwRef;
    if (count == 0) {
        // With the count at 1, an AddRef and Release pair during shutdown goes to 2 and back to 1.
        // From 0 it would reach 0 a second time and delete the object twice.
        m_dwRef = 1;  // guards against re-entry while the object shuts down
        // No exception may leave a COM Release, and the object is deleted even when its shutdown
        // fails.
        try {
            FinalRelease();
        } catch (...) {
        }
        delete this;
    }
    // The local copy is returned because m_dwRef no longer exists once the object is deleted.
    return count;
}

// ---- IProvideClassInfo (each face serves its own IDispatch, see dispatch_face.h) ----

HRESULT CVideoConverter::GetClassInfo(ITypeInfo** ppTI) {
    if (!ppTI) return E_POINTER;
#if defined(_WIN32)
    *ppTI = nullptr;
    return com::GetImageTypeInfo(CLSID_CVideoConverter, ppTI);
#else
    *ppTI = contract::GetCoclassTypeInfo();
    // A null type information pointer is reported as E_FAIL, so S_OK means that the caller has
    // received one.
    return *ppTI ? S_OK : E_FAIL;
#endif
}

// ---- settings ----

HRESULT CVideoConverter::SetOutputVideoFormat(LONG Format, LONG Width, LONG Height,
                                              double FrameRate, LONG Bitrate) {
    // The values are stored as given, even impossible ones; they are refused at Save, when the
    // input and the final road are known.
    std::lock_guard lock(m_callLock);
    m_output.m_nOutputVideoFormat = static_cast<TORVVideoFormatType>(Format);
    m_output.m_nOutputVideoWidth = Width;
    m_output.m_nOutputVideoHeight = Height;
    m_output.m_dOutputVideoFrameRate = FrameRate;
    m_output.m_nOutputVideoBitrate = Bitrate;
    // Raw output keeps the input's stream, which only works for MPEG-2 video.
    constexpr std::int32_t kMpeg2VideoCodecId = ORV_MEDIA_CODEC_ID_MPEG2VIDEO;
    // S_FALSE is a success code, and the settings are stored either way. The answer rests on the
    // input known at the time of this call and is not renewed when another input is opened.
    return Format == ORV_VIDEO_FORMAT_RAW && m_input.m_nOriginalVideoCodecId != kMpeg2VideoCodecId
               ? S_FALSE
               : S_OK;
}

HRESULT CVideoConverter::SetOutputAudioFormat(LONG Format, LONG Bitrate, LONG SampleRate,
                                              LONG Channels) {
    // The bit rate cannot be judged yet, since its meaning depends on the road: -2 is a preset for
    // MP3 and out of range elsewhere.
    std::lock_guard lock(m_callLock);
    m_output.m_nOutputAudioFormat = static_cast<TORVAudioFormatType>(Format);
    m_output.m_nOutputAudioBitrate = Bitrate;
    m_output.m_nOutputAudioSampleRate = SampleRate;
    m_output.m_nOutputAudioChannels = Channels;
    return S_OK;
}

HRESULT CVideoConverter::SetTimeInterval(double StartOffset, double Duration) {
    // Both values are in seconds: a start of 90 with a duration of 30 takes the input from 1:30 to
    // 2:00.
    std::lock_guard lock(m_callLock);
    m_output.m_dStartOffset = StartOffset;
    m_output.m_dIntervalDuration = Duration;
    return S_OK;
}

// ---- tags ----

HRESULT CVideoConverter::get_Title(BSTR* pVal) {
    // Copying text can run out of memory, so the text tags go through ComGuard. The year and track
    // calls copy a plain number and do without it.
    return ComGuard(
        [&] { return Serialised([&] { return CopyBstrOut(m_tags.m_bstrTitle, pVal); }); });
}
HRESULT CVideoConverter::get_Artist(BSTR* pVal) {
    return ComGuard(
        [&] { return Serialised([&] { return CopyBstrOut(m_tags.m_bstrArtist, pVal); }); });
}
HRESULT CVideoConverter::get_Album(BSTR* pVal) {
    return ComGuard(
        [&] { return Serialised([&] { return CopyBstrOut(m_tags.m_bstrAlbum, pVal); }); });
}
HRESULT CVideoConverter::get_Comment(BSTR* pVal) {
    return ComGuard(
        [&] { return Serialised([&] { return CopyBstrOut(m_tags.m_bstrComment, pVal); }); });
}

namespace {
HRESULT StoreBstr(TRecordText& member, BSTR newVal) {
    member = RecordTextOfBstr(newVal);
    return S_OK;
}
}  // namespace

HRESULT CVideoConverter::put_Title(BSTR newVal) {
    return ComGuard(
        [&] { return Serialised([&] { return StoreBstr(m_tags.m_bstrTitle, newVal); }); });
}
HRESULT CVideoConverter::put_Artist(BSTR newVal) {
    return ComGuard(
        [&] { return Serialised([&] { return StoreBstr(m_tags.m_bstrArtist, newVal); }); });
}
HRESULT CVideoConverter::put_Album(BSTR newVal) {
    return ComGuard(
        [&] { return Serialised([&] { return StoreBstr(m_tags.m_bstrAlbum, newVal); }); });
}
HRESULT CVideoConverter::put_Comment(BSTR newVal) {
    return ComGuard(
        [&] { return Serialised([&] { return StoreBstr(m_tags.m_bstrComment, newVal); }); });
}

HRESULT CVideoConverter::get_Year(LONG* pVal) {
    return Serialised([&] { return ValueOut<LONG>(m_tags.m_nYear, pVal); });
}
HRESULT CVideoConverter::put_Year(LONG newVal) {
    std::lock_guard lock(m_callLock);
    m_tags.m_nYear = newVal;
    return S_OK;
}
HRESULT CVideoConverter::get_Track(LONG* pVal) {
    return Serialised([&] { return ValueOut<LONG>(m_tags.m_nTrack, pVal); });
}
HRESULT CVideoConverter::put_Track(LONG newVal) {
    std::lock_guard lock(m_callLock);
    m_tags.m_nTrack = newVal;
    return S_OK;
}

// ---- output stream lists ----

HRESULT CVideoConverter::AddOutputVideoFormat(LONG nInputStreamId,
                                              TORVVideoStreamOptions streamOptions) {
    return ComGuard([&]() -> HRESULT {
        std::lock_guard lock(m_callLock);
        MURAVEL_LOG(m_log, kLevelStep) << L"Set output video format";
        // Logged before the checks, so that a refused or ignored request shows up in the log too.
        MURAVEL_LOG(m_log, kLevelStep)
            << L"input stream id: " << nInputStreamId << L" id: " << streamOptions.nId
            << L" index: " << streamOptions.nIndex << L" format type:"
            << static_cast<std::int32_t>(streamOptions.nFormatType) << L" " << streamOptions.nWidth
            << L"x" << streamOptions.nHeight << L" " << streamOptions.nBitRate / 1000 << L" Kb/s "
            << streamOptions.nBitRate << L" " << streamOptions.dFrameRate << L" fps, pixel format: "
            << streamOptions.nPixelFormat << L" native format type: "
            << streamOptions.nNativeFormatType;
        // The order of these checks decides the answer: once the list is full, even a request with
        // the unknown format gets E_OUTOFMEMORY.
        if (nInputStreamId < 0) return E_INVALIDARG;
        if (m_outputStreams.video.size() >= kMaxOutputVideoStreams) return E_OUTOFMEMORY;
        // Accepted but not added, so such a request alone does not switch Save to extended mode.
        if (streamOptions.nFormatType == ORV_VIDEO_FORMAT_UNKNOWN) return S_OK;
        // Replaces whatever index the host filled in. In a request this field names the input
        // stream to convert, and Save looks streams up by it.
        streamOptions.nIndex = nInputStreamId;
        m_outputStreams.video.push_back({streamOptions, std::string()});
        return S_OK;
    });
}

HRESULT CVideoConverter::AddOutputAudioFormat(LONG nInputStreamId,
                                              TORVAudioStreamOptions streamOptions) {
    return ComGuard([&]() -> HRESULT {
        std::lock_guard lock(m_callLock);
        MURAVEL_LOG(m_log, kLevelStep) << L"Set output audio format";
        MURAVEL_LOG(m_log, kLevelStep)
            << L"input stream id: " << nInputStreamId << L" id: " << streamOptions.nId
            << L" index: " << streamOptions.nIndex << L"format type: "
            << static_cast<std::int32_t>(streamOptions.nFormatType) << L" "
            << streamOptions.nBitRate / 1000 << L" Kbt/s " << streamOptions.nSampleRate / 1000
            << L" Khz " << streamOptions.nChannels << L" ch " << L" sample format: "
            << streamOptions.nSampleFormat << L" native format type: "
            << streamOptions.nNativeFormatType;
        // The same order of checks as for video: the stream number, the room in the list, then the
        // format.
        if (nInputStreamId < 0) return E_INVALIDARG;
        if (m_outputStreams.audio.size() >= kMaxOutputAudioStreams) return E_OUTOFMEMORY;
        if (streamOptions.nFormatType == ORV_AUDIO_FORMAT_UNKNOWN) return S_OK;
        streamOptions.nIndex = nInputStreamId;
        // Requests keep the order of the calls, and that matters: the first audio request also
        // becomes the main audio settings at Save.
        m_outputStreams.audio.push_back({streamOptions, std::string()});
        return S_OK;
    });
}

// Turns video off on both sides, output settings and chosen input stream. The format is set
// explicitly, so "no video" does not depend on the default of TOutputVideoSettings. An index of -1
// is what the interval check reads as no video; TakeExtendedRequests sets a real one again from a
// request.
void CVideoConverter::SetNoOutputVideo() {
    m_output.Video() = TOutputVideoSettings{};
    m_output.m_nOutputVideoFormat = ORV_VIDEO_FORMAT_UNKNOWN;
    m_input.m_nInputVideoStreamIndex = -1;
}

// The audio counterpart: with the index at -1, Save tells CheckOutputFormats that there is no
// input audio.
void CVideoConverter::SetNoOutputAudio() {
    m_output.Audio() = TOutputAudioSettings{};
    m_output.m_nOutputAudioFormat = ORV_AUDIO_FORMAT_UNKNOWN;
    m_input.m_nInputAudioStreamIndex = -1;
}

HRESULT CVideoConverter::ClearOutputVideoFormats() {
    return ComGuard([&] {
        std::lock_guard lock(m_callLock);
        MURAVEL_LOG(m_log, kLevelStep) << L"Clear output video formats";
        m_outputStreams.video.clear();
        SetNoOutputVideo();
        // Goes beyond the list of formats: the same-quality, command line and tool dialect options
        // are in this holder, so a host has to set them after this call and not before.
        ClearOptionValues(m_videoOptions);
        return S_OK;
    });
}

HRESULT CVideoConverter::ClearOutputAudioFormats() {
    return ComGuard([&] {
        std::lock_guard lock(m_callLock);
        MURAVEL_LOG(m_log, kLevelStep) << L"Clear output audio formats";
        m_outputStreams.audio.clear();
        SetNoOutputAudio();
        // Touches the audio options alone; those set for video stay.
        ClearOptionValues(m_audioOptions);
        return S_OK;
    });
}

// ---- extended options ----

HRESULT CVideoConverter::SetOptionByName(COptionsHolder& options, BSTR bstrName, BSTR bstrValue,
                                         TORVConverterErrorCode unsupportedCode,
                                         TORVConverterErrorCode* pnInternalErrorCode) {
    // COM lets a null BSTR stand for an empty string, but here it is refused. A host that wants to
    // empty an option passes a BSTR of length zero.
    if (!bstrName || !bstrValue) return E_INVALIDARG;
    return ComGuard([&] {
        // The name is trimmed before the look-up, while the value is kept with its blanks.
        const std::wstring name = TrimOptionName(platform::Utf16ToWideLossy(HostText(bstrName)));
        std::wstring value = platform::Utf16ToWideLossy(HostText(bstrValue));
        const bool found = options.With([&](TOptionsMap& map) {
            const auto entry = map.find(name);
            if (entry == map.end()) return false;
            entry->second = std::move(value);
            return true;
        });
        // An unknown name still returns S_OK and shows only in this code. Nothing is written on
        // success, so the host should set its variable beforehand to tell the two apart.
        if (!found && pnInternalErrorCode) *pnInternalErrorCode = unsupportedCode;
        return S_OK;
    });
}

HRESULT CVideoConverter::SetOptionByType(COptionsHolder& options, EExtendedType aType,
                                         BSTR bstrValue, TORVConverterErrorCode unsupportedCode,
                                         TORVConverterErrorCode* pnInternalErrorCode) {
    if (!bstrValue) return E_INVALIDARG;
    // Any type other than CMD_SAME_QUALITY is taken as the additional command line.
    const std::u16string_view name = aType == CMD_SAME_QUALITY
                                         ? std::u16string_view(u"SAME_VIDEO_QUALITY")
                                         : std::u16string_view(u"FFMPEG_ADDITIONAL_CMD_LINE");
    return ComGuard([&] {
        // Made into a BSTR so that both ways of setting an option end in the same look-up. It must
        // outlive the call below, which gets only the bare pointer.
        const com::CBstr bstrName(name);
        return SetOptionByName(options, bstrName.Get(), bstrValue, unsupportedCode,
                               pnInternalErrorCode);
    });
}

HRESULT CVideoConverter::SetExtendedVideoOptions(BSTR bstrName, BSTR bstrValue,
                                                 TORVConverterErrorCode* pnInternalErrorCode) {
    return SetOptionByName(m_videoOptions, bstrName, bstrValue,
                           ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_VIDEO_OPTIONS, pnInternalErrorCode);
}

HRESULT CVideoConverter::SetExtendedAudioOptions(BSTR bstrName, BSTR bstrValue,
                                                 TORVConverterErrorCode* pnInternalErrorCode) {
    return SetOptionByName(m_audioOptions, bstrName, bstrValue,
                           ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_AUDIO_OPTIONS, pnInternalErrorCode);
}

HRESULT CVideoConverter::SetExVideoOptions(EExtendedType aType, BSTR bstrValue,
                                           TORVConverterErrorCode* pnInternalErrorCode) {
    return SetOptionByType(m_videoOptions, aType, bstrValue,
                           ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_VIDEO_OPTIONS, pnInternalErrorCode);
}

HRESULT CVideoConverter::SetExAudioOptions(EExtendedType aType, BSTR bstrValue,
                                           TORVConverterErrorCode* pnInternalErrorCode) {
    return SetOptionByType(m_audioOptions, aType, bstrValue,
                           ORV_CONVERTER_ERROR_UNSUPPORTED_EXT_AUDIO_OPTIONS, pnInternalErrorCode);
}

HRESULT CVideoConverter::GetConverterLastError(TORVConverterErrorCode* pnInternalErrorCode) {
    // Read without m_callLock, so a host can ask while a Save holds it. The roads are given the
    // same m_lastError, so the value can change while a conversion runs.
    if (!pnInternalErrorCode) return E_POINTER;
    *pnInternalErrorCode = m_lastError.Get();
    return S_OK;
}

// ---- input state ----

void CVideoConverter::ResetInputInfo() {
    ReplaceInputProperties(TInputProperties{});
    // Stream requests name streams by the old input's numbers, which could mean other streams in
    // the next input.
    m_outputStreams.Clear();
    m_lastError.Set(ORV_CONVERTER_ERROR_SUCCESS);
    // Just the values may go: if the names entered by the constructor were removed as well,
    // SetOptionByName would no longer find them.
    ClearOptionValues(m_videoOptions);
    ClearOptionValues(m_audioOptions);
}
