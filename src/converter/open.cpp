// Opening the input: Open, the probe's findings applied to the object, the input property
// getters.
#include <mutex>
#include <utility>

#include "com/com_guard.h"
#include "converter/input_probe.h"
#include "converter/interface_text.h"
#include "converter/video_converter.h"
#include "formats/codec_properties.h"
#include "logging/log_record.h"
#include "media/av_exception.h"

// The call lock is held for the whole opening, so the many fields OpenInput replaces change as one
// step for other callers that take it. Only media::AVException is turned into an error code here;
// other exceptions pass on to ComGuard.
HRESULT CVideoConverter::Open(BSTR inFileName) {
    return ComGuard([&]() -> HRESULT {
        std::lock_guard lock(m_callLock);
        try {
            return OpenInput(inFileName);
        } catch (const media::AVException& error) {
            MURAVEL_LOG(m_log, kLevelFailure) << L"Open. " << std::wstring_view(error.Message());
            // The exception may come after some properties were filled in, so they are cleared
            // before the failure is reported.
            ResetInputInfo();
            m_lastError.Set(ORV_CONVERTER_ERROR_DECODE_FAILED);
            return E_FAIL;
        }
    });
}

// The HRESULT alone does not tell whether an input is open: a null name and an unsupported codec
// return S_OK with the last error set, while the probe's refusals return E_FAIL. A caller has to
// look at the last error as well.
HRESULT CVideoConverter::OpenInput(BSTR inFileName) {
    if (m_pRoad) m_pRoad->ConversionState().Set(TConversionState::kIdle);
    const std::u16string_view name = com::BstrView(inFileName);
    MURAVEL_LOG(m_log, kLevelStep) << kComponentVersionText << L" In Open " << name;

    // What belongs to the earlier input goes before the new name is examined, so an early return
    // below cannot leave the old tags, output interval or file stamp in place. The last error
    // starts as success, and the later steps set it only when they refuse.
    ResetInputInfo();
    m_lastError.Set(ORV_CONVERTER_ERROR_SUCCESS);
    m_output.Interval() = TOutputInterval{};
    m_tags = TInputTags{};
    m_inputStamp.reset();

    // The pointer itself is tested, so an empty name that is not null goes on to the probe.
    if (!inFileName) {
        MURAVEL_LOG(m_log, kLevelStep) << L"inFileName == NULL\r\n";
        m_lastError.Set(ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE);
        return S_OK;
    }

    // The findings stay in this local until the outcome is known; the refusing cases return
    // without applying any of them.
    TInputProbe probe = ProbeInputFile(name);
    switch (probe.outcome) {
        case TInputProbeOutcome::kNoReadableFile:
            MURAVEL_LOG(m_log, kLevelFailure)
                << L"Open. The input is no readable regular file: " << name;
            m_lastError.Set(probe.refusal);
            return E_FAIL;
        case TInputProbeOutcome::kRefusedFormat:
            MURAVEL_LOG(m_log, kLevelFailure)
                << L"Open. The input is " << DescribeRefusedDemuxer(probe.refusedDemuxer)
                << L": refused";
            m_lastError.Set(probe.refusal);
            return E_FAIL;
        case TInputProbeOutcome::kNoMedia:
            MURAVEL_LOG(m_log, kLevelStep) << L"Open. Error File Format\r\n";
            m_lastError.Set(ORV_CONVERTER_ERROR_DECODE_FAILED);
            return E_FAIL;
        case TInputProbeOutcome::kProbed:
            break;
    }
    // Must come before the codec check, which reads the codec names from m_input. The probe is
    // moved from here and must not be read afterwards.
    ApplyInputProbe(name, std::move(probe));

    // One unsupported stream is enough to refuse the file, even if the other could be converted.
    if (IsUnsupportedCodec(m_input.m_bstrOriginalVideoCodec) ||
        IsUnsupportedCodec(m_input.m_bstrOriginalAudioCodec)) {
        MURAVEL_LOG(m_log, kLevelStep)
            << L"Unsupported codec(s) detected: " << m_input.m_bstrOriginalVideoCodec.value_or("")
            << m_input.m_bstrOriginalAudioCodec.value_or("");
        // Has to follow the log line above, which still reads the codec names from m_input.
        ResetInputInfo();
        m_lastError.Set(ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
        return S_OK;
    }

    LogInputProperties();
    MURAVEL_LOG(m_log, kLevelStep) << L"Out Open = S_OK";
    return S_OK;
}

// Takes the probe by value so that its properties and tags can be moved into the object. The log
// lines come first, while the probe is still complete.
void CVideoConverter::ApplyInputProbe(std::u16string_view name, TInputProbe probe) {
    if (probe.durationFixed) MURAVEL_LOG(m_log, kLevelStep) << L"Open. Duration was fixed to '-1'.";
    if (probe.cut)
        MURAVEL_LOG(m_log, kLevelStep)
            << L"Open. The file ends before the length its container claims: its data reaches "
            << CutLengthText(*probe.cut);
    if (probe.videoRotation != 0)
        MURAVEL_LOG(m_log, kLevelStep) << L"Video rotation: " << probe.videoRotation;
    m_bstrInputFileName = com::CBstr(name);
    ReplaceInputProperties(std::move(probe.properties));
    m_tags = std::move(probe.tags);
    m_inputStamp = probe.stamp;
}

void CVideoConverter::ReplaceInputProperties(TInputProperties properties) {
    // The video codec of an earlier input stays while there is no video: SetOutputVideoFormat's
    // raw check reads it.
    const std::int32_t videoCodecId = m_input.m_nOriginalVideoCodecId;
    // The assignment overwrites the codec id too, hence the copy taken beforehand. If a video with
    // codec id 27 is followed by a file without video (stream index -1), the id stays 27 while the
    // other properties are the new file's.
    m_input = std::move(properties);
    if (m_input.m_nInputVideoStreamIndex == -1) m_input.m_nOriginalVideoCodecId = videoCodecId;
}

// Rates are divided by 1000.0 rather than 1000 to keep the fraction: 44100 is logged as 44.1.
// Absent texts appear as empty ones.
void CVideoConverter::LogInputProperties() {
    const TInputProperties& input = m_input;
    MURAVEL_LOG(m_log, kLevelStep)
        << L"File format: " << input.m_bstrOriginalFileFormat.value_or("") << L" ("
        << input.m_dDuration << L" s)";
    MURAVEL_LOG(m_log, kLevelStep)
        << L"Video codec: [" << input.m_bstrOriginalVideoCodec.value_or("") << L"] "
        << input.m_nOriginalVideoBitrate / 1000.0 << L" Kbit/s " << input.m_nOriginalVideoWidth
        << L"x" << input.m_nOriginalVideoHeight << L" " << input.m_dOriginalVideoFrameRate
        << L" fps";
    MURAVEL_LOG(m_log, kLevelStep)
        << L"Audio codec: [" << input.m_bstrOriginalAudioCodec.value_or("") << L"] "
        << input.m_nOriginalAudioBitrate / 1000.0 << L" Kbit/s "
        << input.m_nOriginalAudioSampleRate / 1000.0 << L" KHz " << input.m_nOriginalAudioChannels
        << L" ch";
    MURAVEL_LOG(m_log, kLevelStep) << L"Title: " << m_tags.m_bstrTitle.value_or("") << L" Artist: "
                                   << m_tags.m_bstrArtist.value_or("") << L" Year: "
                                   << m_tags.m_nYear << L" Track: " << m_tags.m_nTrack;
}

// ---- input properties ----

namespace {
// A null pVal is accepted here and still gives S_OK, whereas ValueOut answers E_POINTER; the text
// getters and the numeric getters therefore differ for a null argument.
HRESULT CopyOut(const TRecordText& source, BSTR* pVal) {
    if (pVal) *pVal = BstrOfRecordText(source);
    return S_OK;
}
// Converts the stored field to the type of the getter's out parameter. Nothing is written when the
// pointer is null.
template <typename T, typename U>
HRESULT ValueOut(U value, T* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<T>(value);
    return S_OK;
}
}  // namespace

// Reads the same property that CheckMp3StreamBytes shortens for a cut MP3, so it can be less than
// the length the container claims. Like the other numeric getters it has no ComGuard of its own:
// ValueOut merely tests a pointer and assigns a number.
HRESULT CVideoConverter::get_Duration(double* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_dDuration, pVal); });
}
HRESULT CVideoConverter::get_OriginalFileFormat(BSTR* pVal) {
    return ComGuard([&] {
        return Serialised([&] { return CopyOut(m_input.m_bstrOriginalFileFormat, pVal); });
    });
}
HRESULT CVideoConverter::get_OriginalVideoCodec(BSTR* pVal) {
    return ComGuard([&] {
        return Serialised([&] { return CopyOut(m_input.m_bstrOriginalVideoCodec, pVal); });
    });
}
HRESULT CVideoConverter::get_OriginalAudioCodec(BSTR* pVal) {
    return ComGuard([&] {
        return Serialised([&] { return CopyOut(m_input.m_bstrOriginalAudioCodec, pVal); });
    });
}
HRESULT CVideoConverter::get_OriginalVideoWidth(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalVideoWidth, pVal); });
}
HRESULT CVideoConverter::get_OriginalVideoHeight(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalVideoHeight, pVal); });
}
HRESULT CVideoConverter::get_OriginalVideoFrameRate(double* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_dOriginalVideoFrameRate, pVal); });
}
HRESULT CVideoConverter::get_OriginalVideoBitrate(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalVideoBitrate, pVal); });
}
HRESULT CVideoConverter::get_OriginalAudioSampleRate(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalAudioSampleRate, pVal); });
}
HRESULT CVideoConverter::get_OriginalAudioChannels(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalAudioChannels, pVal); });
}
HRESULT CVideoConverter::get_OriginalAudioBitrate(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalAudioBitrate, pVal); });
}
// The two halves of the ratio are fetched by separate calls, so an Open from another thread may
// come between them. A caller that needs a matching pair must keep Open from running meanwhile;
// the same goes for width and height.
HRESULT CVideoConverter::get_OriginalVideoDARx(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalVideoDARx, pVal); });
}
HRESULT CVideoConverter::get_OriginalVideoDARy(LONG* pVal) {
    return Serialised([&] { return ValueOut(m_input.m_nOriginalVideoDARy, pVal); });
}
