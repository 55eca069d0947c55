// CVideoConverter: the component's one object. Every interface of the contract is a face of it;
// this file holds its state, its lifetime and the methods that store settings.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/interfaces.h"
#include "converter/aggregation.h"
#include "converter/dispatch_face.h"
#include "converter/options.h"
#include "logging/tagged_log.h"
#include "muravel/interfaces.h"
#include "road_seam/conversion_road.h"
#include "road_seam/input_properties.h"
#include "road_seam/input_stamp.h"
#include "road_seam/output_settings.h"
#include "road_seam/safe_value.h"
#include "road_seam/stream_lists.h"

namespace logger {
class CLoggerImpl;
}
namespace logs {
class CLogRecord;
}
namespace gpu {
class CGpuDevice;
}
struct IMediaTranscoderCallback;
struct TGpuRoadContext;
struct TInputProbe;

// The component's version as its log lines show it.
inline constexpr wchar_t kComponentVersionText[] = L"1,7,28,1228";
// The request text of IOrvIntegrator::Initialize that asks for the probe's findings in the
// response, one "Name: value" line each; every other request gets the empty response.
inline constexpr std::u16string_view kGpuReportRequest = u"gpu report";

// Each interface is a base of its own with its own IDispatch: the seven older interfaces answer
// from fixed tables of their own members, IVideoConverter4 and the two extractors from the type
// information. IVideoConverter3 and IAVInformationExtractor are bases in their own right (not
// only the first part of the interfaces that extend them), so that their dispatch shows their
// members alone.
using CVideoConverterFace =
    CDispatchFace<IVideoConverter, contract::kIVideoConverter, EDispatchStyle::kFixedTable>;
using CVideoConverter2Face =
    CDispatchFace<IVideoConverter2, contract::kIVideoConverter2, EDispatchStyle::kFixedTable>;
using CVideoConverter3Face =
    CDispatchFace<IVideoConverter3, contract::kIVideoConverter3, EDispatchStyle::kFixedTable>;
using CVideoConverter4Face =
    CDispatchFace<IVideoConverter4, contract::kIVideoConverter4, EDispatchStyle::kTypeInformation>;
using CVideoConverter5Face =
    CDispatchFace<IVideoConverter5, contract::kIVideoConverter5, EDispatchStyle::kFixedTable>;
using CVideoConverter6Face = CDispatchFace<IVideoConverter6, contract::kIVideoConverter6,
                                           EDispatchStyle::kFixedTableWithParameters>;
using CAudioTrackExtractorFace =
    CDispatchFace<IAudioTrackExtractor, contract::kIAudioTrackExtractor,
                  EDispatchStyle::kFixedTable>;
using CAVInformationExtractorFace =
    CDispatchFace<IAVInformationExtractor, contract::kIAVInformationExtractor,
                  EDispatchStyle::kTypeInformation>;
using CAVInformationExtractor2Face =
    CDispatchFace<IAVInformationExtractor2, contract::kIAVInformationExtractor2,
                  EDispatchStyle::kTypeInformation>;
using COrvIntegratorFace = CDispatchFace<IOrvIntegrator, contract::kIOrvIntegrator,
                                         EDispatchStyle::kFixedTableWithParameters>;

class CVideoConverter : public CVideoConverterFace,
                        public CVideoConverter2Face,
                        public CVideoConverter3Face,
                        public CVideoConverter4Face,
                        public CVideoConverter5Face,
                        public CVideoConverter6Face,
                        public CAudioTrackExtractorFace,
                        public CAVInformationExtractorFace,
                        public CAVInformationExtractor2Face,
                        public COrvIntegratorFace,
                        public IProvideClassInfo {
  public:
    // Creates an object, runs FinalConstruct and hands out the interface `iid`. On failure the
    // object is destroyed and nothing is handed out.
    static HRESULT CreateInstance(REFIID iid, void** ppv);
    // The same inside an outer object when `outer` is given: `iid` must then be IID_IUnknown and
    // *ppv receives the object's own (non-delegating) IUnknown. `lifetimeToken` is held for the
    // object's life and dropped when it is destroyed (or when creation fails).
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv,
                                  std::shared_ptr<void> lifetimeToken);
    // Objects alive in this process (the module may unload when there are none).
    static long LiveObjectCount();

    CVideoConverter();
    virtual ~CVideoConverter();
    CVideoConverter(const CVideoConverter&) = delete;
    CVideoConverter& operator=(const CVideoConverter&) = delete;

    // Lifetime hooks: FinalConstruct throws AVException when the media libraries cannot be bound.
    void FinalConstruct();
    void FinalRelease();

    // The object behind any interface pointer it handed out.
    static CVideoConverter* FromUnknown(IUnknown* unknown);

    // ---- IUnknown: the outer unknown's when the object is aggregated, else its own ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // The object's own interfaces and reference count (its non-delegating unknown).
    HRESULT InternalQueryInterface(REFIID iid, void** ppv);
    ULONG InternalAddRef();
    ULONG InternalRelease();

    // ---- IProvideClassInfo ----
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** ppTI) override;

    // ---- conversion (group A) ----
    HRESULT STDMETHODCALLTYPE Save(BSTR outFileName) override;
    HRESULT STDMETHODCALLTYPE Open(BSTR inFileName) override;
    HRESULT STDMETHODCALLTYPE GetTimeProcessed(double* pVal) override;
    HRESULT STDMETHODCALLTYPE get_Duration(double* pVal) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE SetOutputVideoFormat(LONG Format, LONG Width, LONG Height,
                                                   double FrameRate, LONG Bitrate) override;
    HRESULT STDMETHODCALLTYPE SetOutputAudioFormat(LONG Format, LONG Bitrate, LONG SampleRate,
                                                   LONG Channels) override;
    HRESULT STDMETHODCALLTYPE SetTimeInterval(double StartOffset, double Duration) override;

    // ---- input properties (groups B and C) ----
    HRESULT STDMETHODCALLTYPE get_OriginalFileFormat(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalVideoCodec(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalVideoWidth(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalVideoHeight(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalVideoFrameRate(double* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalVideoBitrate(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalAudioCodec(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalAudioSampleRate(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalAudioChannels(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalAudioBitrate(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalVideoDARx(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE get_OriginalVideoDARy(LONG* pVal) override;

    // ---- tags (group D) ----
    HRESULT STDMETHODCALLTYPE get_Title(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE put_Title(BSTR newVal) override;
    HRESULT STDMETHODCALLTYPE get_Artist(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE put_Artist(BSTR newVal) override;
    HRESULT STDMETHODCALLTYPE get_Album(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE put_Album(BSTR newVal) override;
    HRESULT STDMETHODCALLTYPE get_Year(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE put_Year(LONG newVal) override;
    HRESULT STDMETHODCALLTYPE get_Comment(BSTR* pVal) override;
    HRESULT STDMETHODCALLTYPE put_Comment(BSTR newVal) override;
    HRESULT STDMETHODCALLTYPE get_Track(LONG* pVal) override;
    HRESULT STDMETHODCALLTYPE put_Track(LONG newVal) override;

    // ---- frame capture (group E) ----
    HRESULT STDMETHODCALLTYPE SaveFrame(BSTR FileName, double Time) override;

    // ---- IVideoConverter4 ----
    HRESULT STDMETHODCALLTYPE AddOutputVideoFormat(LONG nInputStreamId,
                                                   TORVVideoStreamOptions streamOptions) override;
    HRESULT STDMETHODCALLTYPE AddOutputAudioFormat(LONG nInputStreamId,
                                                   TORVAudioStreamOptions streamOptions) override;
    HRESULT STDMETHODCALLTYPE ClearOutputVideoFormats() override;
    HRESULT STDMETHODCALLTYPE ClearOutputAudioFormats() override;

    // ---- IVideoConverter5 ----
    HRESULT STDMETHODCALLTYPE GetTimeProcessedEx(
        double* pdTimeProcessed, TORVConverterErrorCode* pnInternalErrorCode) override;
    HRESULT STDMETHODCALLTYPE
    GetConverterLastError(TORVConverterErrorCode* pnInternalErrorCode) override;

    // ---- IVideoConverter6 ----
    HRESULT STDMETHODCALLTYPE SetExtendedVideoOptions(
        BSTR bstrName, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) override;
    HRESULT STDMETHODCALLTYPE SetExtendedAudioOptions(
        BSTR bstrName, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) override;
    HRESULT STDMETHODCALLTYPE SetExAudioOptions(
        EExtendedType aType, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) override;
    HRESULT STDMETHODCALLTYPE SetExVideoOptions(
        EExtendedType aType, BSTR bstrValue, TORVConverterErrorCode* pnInternalErrorCode) override;

    // ---- IAVInformationExtractor / IAVInformationExtractor2 ----
    HRESULT STDMETHODCALLTYPE GetInputAudioStreamCount(ULONG* pnVal) override;
    HRESULT STDMETHODCALLTYPE GetInputVideoStreamCount(ULONG* pnVal) override;
    HRESULT STDMETHODCALLTYPE GetInputAudioStream(ULONG nIndex,
                                                  TORVAudioStreamOptions* pStreamOptions) override;
    HRESULT STDMETHODCALLTYPE GetInputVideoStream(ULONG nIndex,
                                                  TORVVideoStreamOptions* pStreamOptions) override;
    HRESULT STDMETHODCALLTYPE GetAudioFormatName(TORVAudioFormatType nFormatType,
                                                 BSTR* pName) override;
    HRESULT STDMETHODCALLTYPE GetVideoFormatName(TORVVideoFormatType nFormatType,
                                                 BSTR* pName) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfSupportedVideoFormats(ULONG* pnVal) override;
    HRESULT STDMETHODCALLTYPE
    GetSupportedVideoFormatByIndex(ULONG nIndex, TORVVideoFormatType* pnFormatType) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfSupportedAudioFormats(ULONG* pnVal) override;
    HRESULT STDMETHODCALLTYPE
    GetSupportedAudioFormatByIndex(ULONG nIndex, TORVAudioFormatType* pnFormatType) override;
    HRESULT STDMETHODCALLTYPE ExposeVideoFormat(TORVVideoFormatType nVideoFormatType,
                                                TORVMediaContainerType* pnContainerType,
                                                TORVMediaCodecType* pnVideoCodecType) override;
    HRESULT STDMETHODCALLTYPE GetCodecByFormat(TORVVideoFormatType nFormatType,
                                               BSTR* pName) override;
    HRESULT STDMETHODCALLTYPE GetCodecName(TORVMediaCodecType nCodecId, BSTR* pName) override;

    // ---- IOrvIntegrator ----
    HRESULT STDMETHODCALLTYPE Initialize(BSTR strRequest, BSTR* pstrResponce) override;
    HRESULT STDMETHODCALLTYPE SetProperty(INT param, INT value) override;

    // ---- internal operations shared with the other parts of the converter ----

    // Returns the input state to "nothing opened"; output settings, interval, tags, the input's
    // name and its video codec stay.
    void ResetInputInfo();
    // No output video (audio): the format unknown, no input stream, the default settings.
    void SetNoOutputVideo();
    void SetNoOutputAudio();
    // Fills the supported format lists from the encoders of the loaded libavcodec.
    void FillSupportedFormats();

    // The road the last Save chose, while it is held (until Close or the next Save); null
    // before. For diagnostics and tests.
    IConversionRoad* Road() const { return m_pRoad.get(); }
    // The device of the last probe (Initialize); before any, one not probed; null only after a
    // probe ended by an exception. For diagnostics and tests.
    const gpu::CGpuDevice* GpuDevice() const { return m_pGpuDevice.get(); }

    // ---- state ----
    // Settings and input properties are public to the converter's own parts (opening, the
    // catalogue, the direct entry, the tests); hosts only ever see the interfaces. The roads get
    // a copy of what they need (MakeJob) and keep their own state.
    std::unique_ptr<logger::CLoggerImpl> m_pLogger;
    // Writes through m_pLogger with the converter's tag ("CVT").
    logs::CTaggedLog m_log;
    // The same logger with the GPU road's tag ("NVT").
    logs::CTaggedLog m_gpuLog;
    // The host allows the GPU (SetProperty 1).
    bool m_bGpuAllowed = false;
    com::CBstr m_bstrInputFileName;
    // What the last Open found in its input; its video codec outlives ResetInputInfo.
    TInputProperties m_input;
    // The output the host asked for; Open puts the interval back, ResetInputInfo keeps it all.
    TOutputSettings m_output;
    // The tags a conversion writes: the last Open's, or the host's.
    TInputTags m_tags;
    std::optional<TInputStamp> m_inputStamp;  // the input file as Open saw it
    // Progress state of the plain factory entry.
    IMediaTranscoderCallback* m_pTranscoderListener = nullptr;
    CSafeValue<bool> m_bTranscoderStop{false};
    CSafeValue<double> m_dTranscoderProgress{0.0};
    CSafeValue<TORVConverterErrorCode> m_lastError{ORV_CONVERTER_ERROR_SUCCESS};
    // The host's extended requests (AddOutputVideoFormat, AddOutputAudioFormat): Save takes the
    // first of each kind into m_output. They name the input's streams, so each Open clears them.
    TStreamLists m_outputStreams;
    std::vector<TORVVideoFormatType> m_supportedVideoFormats;
    std::vector<TORVAudioFormatType> m_supportedAudioFormats;
    COptionsHolder m_videoOptions;
    COptionsHolder m_audioOptions;
    // Serialises the APE road's start, its polls and Close.
    std::unique_ptr<platform::CTimedMutex> m_hConversionMutex;
    // Held by every call that reaches the road, the records it reads or the GPU device (the
    // polls, Open, Save, Close, SaveFrame's reading of the input, Initialize, SetProperty, the
    // release, the records' getters and setters), whichever thread makes it: the contract has
    // the host's one thread call, but misuse must not free a road under a poll. A second caller
    // waits. Taken before m_hConversionMutex; never taken by a road's own threads nor by
    // anything the holder waits for.
    std::mutex m_callLock;
    // The road of the current conversion; see Road().
    std::unique_ptr<IConversionRoad> m_pRoad;

    static constexpr std::size_t kMaxOutputVideoStreams = 1;
    static constexpr std::size_t kMaxOutputAudioStreams = 128;

  private:
    // What the roads need of the settings and the input, as they stand now.
    TConversionJob MakeJob() const;
    TRoadContext RoadContext();
    TGpuRoadContext GpuRoadContext() const;
    // Lets the road go, keeping what the polls after it need to know.
    void LetRoadGo();
    // Close for the calls that hold m_callLock already.
    HRESULT CloseRoad();
    // Runs `call` under m_callLock and returns what it returns.
    template <typename Call>
    decltype(auto) Serialised(Call&& call) {
        std::lock_guard lock(m_callLock);
        return call();
    }
    // Copies the first extended request of each kind into the settings (extended mode).
    void TakeExtendedRequests();

    // Open without its exception guard: AVException passes.
    HRESULT OpenInput(BSTR inFileName);
    // Takes what the probe of the input `name` found, writing its log lines first.
    void ApplyInputProbe(std::u16string_view name, TInputProbe probe);
    // The input's properties become `properties`; the video codec stays when they have no video.
    void ReplaceInputProperties(TInputProperties properties);
    // The summary of the input's properties and tags that ends a successful Open.
    void LogInputProperties();
    HRESULT SetOptionByName(COptionsHolder& options, BSTR bstrName, BSTR bstrValue,
                            TORVConverterErrorCode unsupportedCode,
                            TORVConverterErrorCode* pnInternalErrorCode);
    HRESULT SetOptionByType(COptionsHolder& options, EExtendedType aType, BSTR bstrValue,
                            TORVConverterErrorCode unsupportedCode,
                            TORVConverterErrorCode* pnInternalErrorCode);

    // The device of the last probe, handed on to the GPU roads; see GpuDevice().
    std::shared_ptr<const gpu::CGpuDevice> m_pGpuDevice;
    // What the road let go last told (IConversionRoad::GpuEndUntold), for the polls while no road
    // is held; a probe clears it.
    bool m_bGpuEndUntold = false;

    // Apartment-threaded, but a host's AddRef and Release from two threads must not free it early.
    std::atomic<ULONG> m_dwRef{0};

    // Aggregation: the controlling unknown (not counted) and the object's own IUnknown.
    IUnknown* m_pOuterUnknown = nullptr;
    CInnerUnknown m_innerUnknown{*this};
    // Held for whoever created the object, until it is destroyed.
    std::shared_ptr<void> m_lifetimeToken;
};
