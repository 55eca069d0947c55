// Opening and probing the input: Open, the codec text and the input property getters.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <utility>

#include "com/com_guard.h"
#include "converter/media_input_file.h"
#include "converter/video_converter.h"
#include "formats/catalogue.h"
#include "formats/codec_ids.h"
#include "logging/log_record.h"
#include "media/av_libs.h"
#include "platform/environment.h"
#include "platform/path_text.h"
#include "platform/text.h"

namespace {

com::CBstr BstrFromUtf8(std::string_view text) {
    return com::CBstr(platform::Utf8ToUtf16Lossy(text));
}

std::string NarrowFromBstr(const com::CBstr& text) {
    return platform::Utf16ToUtf8Lossy(text.View());
}

// The file name without directory and extension, as the default title.
std::u16string TitleOfFileName(std::u16string_view fileName) {
    const std::size_t slash = fileName.find_last_of(u"/\\");
    std::u16string_view name =
        slash == std::u16string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos) name = name.substr(0, dot);
    return std::u16string(name);
}

// A tag of the input's own, or empty; the keys match without regard to case.
std::string InputTag(const AVFormatContext& context, const char* key) {
    const AVDictionaryEntry* entry =
        media::GetAvUtilLib().av_dict_get(context.metadata, key, nullptr, 0);
    return entry && entry->value ? std::string(entry->value) : std::string();
}

// The number a tag begins with ("2019-05-01" gives 2019, "3/12" gives 3), 0 when there is none
// or it is out of range.
std::int32_t LeadingNumber(std::string_view text, std::int32_t largest) {
    std::int64_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t first = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= largest; ++i)
        value = value * 10 + (text[i] - '0');
    return i > first && value <= largest ? static_cast<std::int32_t>(value) : 0;
}

std::int32_t CurrentLocalYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local.tm_year + 1900;
}

// Frames per second from the stream's frame duration, the inverse of its average frame rate
// (of its base rate when no average is known).
double StreamFrameRate(const AVStream* stream) {
    AVRational rate = stream->avg_frame_rate;
    if (rate.num == 0 && rate.den == 0) rate = stream->r_frame_rate;
    const double frameDuration = static_cast<double>(rate.den) / static_cast<double>(rate.num);
    return std::abs(frameDuration) > 0.00001 ? 1.0 / frameDuration : 0.0;
}

TORVVideoStreamOptions EmptyVideoRecord() {
    TORVVideoStreamOptions record{};
    record.nId = -1;
    record.nIndex = -1;
    record.nFormatType = ORV_VIDEO_FORMAT_UNKNOWN;
    return record;
}

TORVAudioStreamOptions EmptyAudioRecord() {
    TORVAudioStreamOptions record{};
    record.nId = -1;
    record.nIndex = -1;
    record.nFormatType = ORV_AUDIO_FORMAT_UNKNOWN;
    return record;
}

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

std::u16string DefaultCommentText() {
    // Set to nothing, it leaves the comment out.
    if (const auto configured = platform::EnvironmentVariable("MURAVEL_DEFAULT_COMMENT"))
        return platform::Utf8ToUtf16Lossy(*configured);
    return u"https://muravel.dev";
}

com::CBstr MakeCodecText(const AVCodecParameters& parameters) {
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    if (const AVCodec* decoder = avcodec.avcodec_find_decoder(parameters.codec_id))
        return BstrFromUtf8(decoder->name ? decoder->name : "");
    if (parameters.codec_id == kMpeg2TransportStreamCodecId) return com::CBstr(u"mpeg2ts");
    return BstrFromUtf8(CodecTagText(parameters.codec_tag));
}

HRESULT CVideoConverter::Open(BSTR inFileName) {
    return ComGuard([&]() -> HRESULT {
        try {
            return OpenInput(inFileName);
        } catch (const media::AVException& error) {
            MURAVEL_LOG(m_log, kLevelFailure) << L"Open. " << std::wstring_view(error.Message());
            ResetInputInfo();
            m_lastError.Set(ORV_CONVERTER_ERROR_DECODE_FAILED);
            return E_FAIL;
        }
    });
}

HRESULT CVideoConverter::OpenInput(BSTR inFileName) {
    if (m_pRoad) m_pRoad->ConversionState().Set(TConversionState::kIdle);
    const std::u16string_view name = com::BstrView(inFileName);
    MURAVEL_LOG(m_log, kLevelStep) << kComponentVersionText << L" In Open " << name;

    ResetInputInfo();
    m_lastError.Set(ORV_CONVERTER_ERROR_SUCCESS);
    m_dStartOffset = 0.0;
    m_dIntervalDuration = -1.0;
    m_bstrTitle = com::CBstr();
    m_bstrArtist = com::CBstr();
    m_bstrAlbum = com::CBstr();
    m_bstrComment = com::CBstr();
    m_nYear = 0;
    m_nTrack = 0;

    if (!inFileName) {
        MURAVEL_LOG(m_log, kLevelStep) << L"inFileName == NULL\r\n";
        m_lastError.Set(ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE);
        return S_OK;
    }

    // A name that is no valid text is left to OpenFile, which refuses it.
    if (const std::optional<std::string> utf8 = platform::Utf16ToUtf8(name)) {
        if (const std::optional<TORVConverterErrorCode> problem =
                InputFileProblem(platform::Utf8Path(*utf8))) {
            MURAVEL_LOG(m_log, kLevelFailure)
                << L"Open. The input is no readable regular file: " << name;
            m_lastError.Set(*problem);
            return E_FAIL;
        }
    }

    CMediaInputFile input;
    // The name must be terminated where its length says: a BSTR may hold zero characters.
    const std::u16string terminatedName(name);
    if (input.OpenFile(terminatedName.c_str()) != S_OK) {
        MURAVEL_LOG(m_log, kLevelStep) << L"Open. Error File Format\r\n";
        input.CloseFile();
        m_lastError.Set(ORV_CONVERTER_ERROR_DECODE_FAILED);
        return E_FAIL;
    }
    AVFormatContext* context = input.Context();
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();

    m_bstrInputFileName = com::CBstr(name);
    m_bstrOriginalFileFormat = BstrFromUtf8(context->iformat->name ? context->iformat->name : "");
    m_dDuration = static_cast<double>(context->duration) / 1000000.0;
    if (m_dDuration < 0.0) {
        m_dDuration = -1.0;
        MURAVEL_LOG(m_log, kLevelStep) << L"Open. Duration was fixed to '-1'.";
    }

    const int bestVideo =
        avformat.av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int bestAudio =
        avformat.av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const std::int64_t fileSize = context->pb ? avformat.avio_size(context->pb) : 0;

    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters& codec = *stream->codecpar;
        const TORVMediaCodecType codecId = OrvCodecIdFromAVCodecId(codec.codec_id);
        if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
            const double frameRate = StreamFrameRate(stream);
            const bool best = static_cast<int>(i) == bestVideo;
            com::CBstr codecText = MakeCodecText(codec);
            // A quarter-turned stream is reported, and converted, at its upright size.
            const int rotation = StreamDisplayRotation(*stream);
            const bool turned = SwapsWidthAndHeight(rotation);
            const std::int32_t width = turned ? codec.height : codec.width;
            const std::int32_t height = turned ? codec.width : codec.height;
            if (best) {
                if (rotation != 0)
                    MURAVEL_LOG(m_log, kLevelStep) << L"Video rotation: " << rotation;
                m_nInputVideoStreamIndex = static_cast<std::int32_t>(i);
                m_nOriginalVideoCodecId = codecId;
                m_nOriginalVideoBitrate = Clamp32(codec.bit_rate);
                if (m_nOriginalVideoBitrate == 0 && m_dDuration > 0.0 && fileSize > 0)
                    m_nOriginalVideoBitrate = Clamp32(static_cast<std::int64_t>(
                        static_cast<double>(fileSize) * 8.0 / m_dDuration));
                m_nOriginalVideoWidth = width;
                m_nOriginalVideoHeight = height;
                m_dOriginalVideoFrameRate = frameRate;
                m_bstrOriginalVideoCodec = codecText;
                AVRational aspect = codec.sample_aspect_ratio;
                if (aspect.num == 0) aspect = stream->sample_aspect_ratio;
                // A damaged file may claim a negative aspect: it counts as a missing one.
                if (aspect.num <= 0 || aspect.den <= 0) aspect = AVRational{1, 1};
                if (turned) std::swap(aspect.num, aspect.den);
                m_nSampleAspectNum = aspect.num;
                m_nSampleAspectDen = aspect.den;
                const TDisplayAspect dar = DisplayAspect(aspect.num, aspect.den, width, height);
                m_nOriginalVideoDARx = dar.x;
                m_nOriginalVideoDARy = dar.y;
            }
            TVideoStreamEntry entry{EmptyVideoRecord(), NarrowFromBstr(codecText)};
            entry.options.nId = stream->id;
            entry.options.nIndex = stream->index;
            entry.options.nWidth = width;
            entry.options.nHeight = height;
            entry.options.nBitRate = Clamp32(codec.bit_rate);
            entry.options.dFrameRate = frameRate;
            entry.options.nPixelFormat = codec.format;
            entry.options.nNativeFormatType = codecId;
            entry.options.nFormatType = VideoFormatOfCodec(codecId);
            auto& list = m_inputStreams.video;
            list.insert(best ? list.begin() : list.end(), std::move(entry));
        } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
            const bool best = static_cast<int>(i) == bestAudio;
            com::CBstr codecText = MakeCodecText(codec);
            const std::int32_t channels = codec.ch_layout.nb_channels;
            const std::int32_t bitRate =
                AudioBitRate(codecId, channels, codec.sample_rate, codec.bit_rate);
            if (best) {
                m_bstrOriginalAudioCodec = codecText;
                if (codecText.Length() == 0) continue;
                m_nInputAudioStreamIndex = static_cast<std::int32_t>(i);
                m_nOriginalAudioSampleRate = codec.sample_rate;
                m_nOriginalAudioChannels = channels;
                m_nOriginalAudioBitrate = bitRate;
                m_nOriginalAudioCodecId = codecId;
            }
            TAudioStreamEntry entry{EmptyAudioRecord(), NarrowFromBstr(codecText)};
            entry.options.nId = stream->id;
            entry.options.nIndex = stream->index;
            entry.options.nBitRate = bitRate;
            entry.options.nSampleRate = codec.sample_rate;
            entry.options.nChannels = channels;
            entry.options.nSampleFormat = codec.format;
            entry.options.nNativeFormatType = codecId;
            entry.options.nFormatType = AudioFormatOfCodec(codecId);
            if (entry.options.nBitRate == 0 && entry.options.nSampleRate == 0 &&
                entry.options.nChannels == 0)
                continue;
            auto& list = m_inputStreams.audio;
            list.insert(best ? list.begin() : list.end(), std::move(entry));
        }
    }

    // The input's own tags come first; the defaults fill only what it lacks.
    const std::string title = InputTag(*context, "title");
    m_bstrTitle = title.empty() ? com::CBstr(TitleOfFileName(name)) : BstrFromUtf8(title);
    m_bstrArtist = BstrFromUtf8(InputTag(*context, "artist"));
    m_bstrAlbum = BstrFromUtf8(InputTag(*context, "album"));
    m_nYear = LeadingNumber(InputTag(*context, "date"), 9999);
    if (m_nYear == 0) m_nYear = LeadingNumber(InputTag(*context, "year"), 9999);
    if (m_nYear == 0) m_nYear = CurrentLocalYear();
    const std::string comment = InputTag(*context, "comment");
    m_bstrComment = comment.empty() ? com::CBstr(DefaultCommentText()) : BstrFromUtf8(comment);
    m_nTrack = LeadingNumber(InputTag(*context, "track"), INT32_MAX);
    input.CloseFile();

    if (IsUnsupportedCodec(m_bstrOriginalVideoCodec) ||
        IsUnsupportedCodec(m_bstrOriginalAudioCodec)) {
        MURAVEL_LOG(m_log, kLevelStep)
            << L"Unsupported codec(s) detected: " << m_bstrOriginalVideoCodec.View()
            << m_bstrOriginalAudioCodec.View();
        ResetInputInfo();
        m_lastError.Set(ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
        return S_OK;
    }

    MURAVEL_LOG(m_log, kLevelStep)
        << L"File format: " << m_bstrOriginalFileFormat.View() << L" (" << m_dDuration << L" s)";
    MURAVEL_LOG(m_log, kLevelStep)
        << L"Video codec: [" << m_bstrOriginalVideoCodec.View() << L"] "
        << m_nOriginalVideoBitrate / 1000.0 << L" Kbit/s " << m_nOriginalVideoWidth << L"x"
        << m_nOriginalVideoHeight << L" " << m_dOriginalVideoFrameRate << L" fps";
    MURAVEL_LOG(m_log, kLevelStep)
        << L"Audio codec: [" << m_bstrOriginalAudioCodec.View() << L"] "
        << m_nOriginalAudioBitrate / 1000.0 << L" Kbit/s " << m_nOriginalAudioSampleRate / 1000.0
        << L" KHz " << m_nOriginalAudioChannels << L" ch";
    MURAVEL_LOG(m_log, kLevelStep)
        << L"Title: " << m_bstrTitle.View() << L" Artist: " << m_bstrArtist.View() << L" Year: "
        << m_nYear << L" Track: " << m_nTrack;
    MURAVEL_LOG(m_log, kLevelStep) << L"Out Open = S_OK";
    return S_OK;
}

// ---- input properties ----

namespace {
HRESULT CopyOut(const com::CBstr& source, BSTR* pVal) {
    if (pVal) *pVal = source.Copy();
    return S_OK;
}
template <typename T, typename U>
HRESULT ValueOut(U value, T* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<T>(value);
    return S_OK;
}
}  // namespace

HRESULT CVideoConverter::get_Duration(double* pVal) { return ValueOut(m_dDuration, pVal); }
HRESULT CVideoConverter::get_OriginalFileFormat(BSTR* pVal) {
    return ComGuard([&] { return CopyOut(m_bstrOriginalFileFormat, pVal); });
}
HRESULT CVideoConverter::get_OriginalVideoCodec(BSTR* pVal) {
    return ComGuard([&] { return CopyOut(m_bstrOriginalVideoCodec, pVal); });
}
HRESULT CVideoConverter::get_OriginalAudioCodec(BSTR* pVal) {
    return ComGuard([&] { return CopyOut(m_bstrOriginalAudioCodec, pVal); });
}
HRESULT CVideoConverter::get_OriginalVideoWidth(LONG* pVal) {
    return ValueOut(m_nOriginalVideoWidth, pVal);
}
HRESULT CVideoConverter::get_OriginalVideoHeight(LONG* pVal) {
    return ValueOut(m_nOriginalVideoHeight, pVal);
}
HRESULT CVideoConverter::get_OriginalVideoFrameRate(double* pVal) {
    return ValueOut(m_dOriginalVideoFrameRate, pVal);
}
HRESULT CVideoConverter::get_OriginalVideoBitrate(LONG* pVal) {
    return ValueOut(m_nOriginalVideoBitrate, pVal);
}
HRESULT CVideoConverter::get_OriginalAudioSampleRate(LONG* pVal) {
    return ValueOut(m_nOriginalAudioSampleRate, pVal);
}
HRESULT CVideoConverter::get_OriginalAudioChannels(LONG* pVal) {
    return ValueOut(m_nOriginalAudioChannels, pVal);
}
HRESULT CVideoConverter::get_OriginalAudioBitrate(LONG* pVal) {
    return ValueOut(m_nOriginalAudioBitrate, pVal);
}
HRESULT CVideoConverter::get_OriginalVideoDARx(LONG* pVal) {
    return ValueOut(m_nOriginalVideoDARx, pVal);
}
HRESULT CVideoConverter::get_OriginalVideoDARy(LONG* pVal) {
    return ValueOut(m_nOriginalVideoDARy, pVal);
}
