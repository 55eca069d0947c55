#include "converter/media_input_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "formats/codec_ids.h"
#include "media/av_libs.h"
#include "media/file_input.h"
#include "media/media_length.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// ASF object GUIDs in their on-disk byte order (the first three fields little-endian).
using GuidBytes = std::array<std::uint8_t, 16>;
constexpr GuidBytes kContentEncryption = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                          0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
constexpr GuidBytes kExtendedContentEncryption = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                                  0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};
constexpr GuidBytes kDigitalSignature = {0xFC, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                         0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};

bool IsWindowsMediaAudio(TORVMediaCodecType codec) {
    switch (codec) {
        case ORV_MEDIA_CODEC_ID_WMAV1:
        case ORV_MEDIA_CODEC_ID_WMAV2:
        case ORV_MEDIA_CODEC_ID_WMAVOICE:
        case ORV_MEDIA_CODEC_ID_WMAPRO:
        case ORV_MEDIA_CODEC_ID_WMALOSSLESS:
            return true;
        default:
            return false;
    }
}

TORVMediaCodecType StreamCodec(const AVStream* stream) {
    return OrvCodecIdFromAVCodecId(stream->codecpar->codec_id);
}

// A stream whose length the container does not know.
bool HasNoDuration(std::int64_t duration) { return duration == 0 || duration == AV_NOPTS_VALUE; }

// The read size of a raw video demuxer for the duration scan. Such a demuxer hands its parser
// 1 KiB at a time, each in a packet of its own, and the scan of a long stream spends much of its
// time making those; the parser finds the same frames in larger pieces.
constexpr std::int64_t kRawVideoScanReadBytes = 65536;

// Raw video streams always go through a parser, so their packets do not depend on the read size;
// other raw demuxers (data, some audio) may deliver the pieces themselves as packets.
void WidenRawVideoReads(AVFormatContext* context) {
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return;
    // A demuxer without the option is left as it is.
    media::GetAvUtilLib().av_opt_set_int(context, "raw_packet_size", kRawVideoScanReadBytes,
                                         AV_OPT_SEARCH_CHILDREN);
}

}  // namespace

bool ContainsProtectionObject(const std::uint8_t* data, std::size_t size) {
    if (!data) return false;
    for (const GuidBytes& guid :
         {kContentEncryption, kExtendedContentEncryption, kDigitalSignature})
        if (std::search(data, data + size, guid.begin(), guid.end()) != data + size) return true;
    return false;
}

int QuarterTurn(double degrees) {
    if (!std::isfinite(degrees) || std::abs(degrees) > 1e6) return 0;
    const long quarters = std::lround(degrees / 90.0) % 4;
    return static_cast<int>((quarters + 4) % 4) * 90;
}

int StreamDisplayRotation(const AVStream& stream) {
    std::size_t size = 0;
    const std::uint8_t* data =
        media::GetAvFormatLib().av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(std::int32_t)) return 0;
    // The side data holds the nine 32-bit entries, suitably aligned by the library.
    return QuarterTurn(
        media::GetAvUtilLib().av_display_rotation_get(reinterpret_cast<const std::int32_t*>(data)));
}

std::optional<TORVConverterErrorCode> InputFileProblem(const std::filesystem::path& name) {
    switch (platform::FileKind(name)) {
        case platform::TFileKind::kRegular:
            if (platform::IsReadable(name)) return std::nullopt;
            return ORV_CONVERTER_ERROR_OPEN_FAILED;
        case platform::TFileKind::kMissing:
            return ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE;
        case platform::TFileKind::kNoAccess:
            return ORV_CONVERTER_ERROR_OPEN_FAILED;
        case platform::TFileKind::kDirectory:
        case platform::TFileKind::kSpecial:
        case platform::TFileKind::kBadName:
            break;
    }
    return ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME;
}

HRESULT CMediaInputFile::OpenFile(const char16_t* name) {
    if (!name) return E_INVALIDARG;
    constexpr std::uint32_t kErrorNoUnicodeTranslation = 1113;
    std::optional<std::string> utf8 = platform::Utf16ToUtf8(name);
    if (!utf8) return HRESULT_FROM_WIN32(kErrorNoUnicodeTranslation);
    m_utf8Name = std::move(*utf8);

    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    if (media::OpenFileInput(&m_pContext, m_utf8Name) < 0) {
        m_pContext = nullptr;
        return kOpenFailed;
    }
    if (IsProtected()) return kProtectedOrUnreadable;
    NoteOwnLengths();

    // VP6 with alpha keeps no durations in its containers: read them from the packets.
    for (unsigned i = 0; i < m_pContext->nb_streams; ++i) {
        if (StreamCodec(m_pContext->streams[i]) == ORV_MEDIA_CODEC_ID_VP6A) {
            if (!ScanDurations()) return kOpenFailed;
            m_ownLengths.assign(m_pContext->nb_streams, true);
            // The stream information is read from the start.
            avformat.av_seek_frame(m_pContext, 0, 0, 0);
            break;
        }
    }

    if (avformat.avformat_find_stream_info(m_pContext, nullptr) < 0) return kOpenFailed;
    // Read from the last packets of each stream, the lengths are the streams' own.
    if (m_pContext->duration_estimation_method == AVFMT_DURATION_FROM_PTS)
        m_ownLengths.assign(m_pContext->nb_streams, true);
    m_ownLengths.resize(m_pContext->nb_streams, false);

    unsigned streamsWithoutDuration = 0;
    for (unsigned i = 0; i < m_pContext->nb_streams; ++i)
        if (HasNoDuration(m_pContext->streams[i]->duration)) ++streamsWithoutDuration;
    if (m_pContext->pb) m_pContext->pb->eof_reached = 0;
    // Nothing reads after this scan, so it leaves the file where it ends: a seek back to the start
    // would read a raw stream through a second time, its packets having no time stamp to stop at.
    if (streamsWithoutDuration == m_pContext->nb_streams && HasNoDuration(m_pContext->duration)) {
        WidenRawVideoReads(m_pContext);
        if (!ScanDurations()) return kOpenFailed;
        m_ownLengths.assign(m_pContext->nb_streams, true);
    }
    return m_pContext->iformat ? S_OK : kOpenFailed;
}

void CMediaInputFile::CloseFile() {
    if (m_pContext) media::GetAvFormatLib().avformat_close_input(&m_pContext);
    m_pContext = nullptr;
    m_utf8Name.clear();
    m_ownLengths.clear();
}

void CMediaInputFile::NoteOwnLengths() {
    m_ownLengths.assign(m_pContext->nb_streams, false);
    for (unsigned i = 0; i < m_pContext->nb_streams; ++i)
        m_ownLengths[i] = media::OwnStreamLength(*m_pContext->streams[i]).has_value();
}

bool CMediaInputFile::IsProtected() const {
    for (unsigned i = 0; i < m_pContext->nb_streams; ++i) {
        if (!IsWindowsMediaAudio(StreamCodec(m_pContext->streams[i]))) continue;
        const AVIOContext* io = m_pContext->pb;
        if (io && io->buffer && io->buffer_size > 0 &&
            ContainsProtectionObject(io->buffer, static_cast<std::size_t>(io->buffer_size)))
            return true;
        const std::u8string utf8Name(m_utf8Name.begin(), m_utf8Name.end());
        std::ifstream file(std::filesystem::path(utf8Name), std::ios::binary);
        if (!file) return true;  // unreadable counts as a failed test
        std::vector<std::uint8_t> head(kProtectedContentScanBytes);
        file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        if (ContainsProtectionObject(head.data(), static_cast<std::size_t>(file.gcount())))
            return true;
    }
    return false;
}

bool CMediaInputFile::ScanDurations() {
    const media::CAVFormatFunctions& avformat = media::GetAvFormatLib();
    const media::CAVCodecFunctions& avcodec = media::GetAvCodecLib();
    const media::CAVUtilFunctions& avutil = media::GetAvUtilLib();
    const unsigned streamCount = m_pContext->nb_streams;
    if (streamCount == 0) return false;

    std::vector<std::int64_t> lastTimestamps(streamCount, 0);
    // Raw elementary streams deliver packets without time stamps: those count from the previous
    // packet by its duration, or by one frame of the stream's base rate.
    std::vector<std::int64_t> nextTimestamps(streamCount, 0);
    std::vector<std::int64_t> frameDurations(streamCount, 0);
    for (unsigned i = 0; i < streamCount; ++i) {
        const AVStream* stream = m_pContext->streams[i];
        const AVRational rate = stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0 && stream->time_base.num > 0)
            frameDurations[i] =
                avutil.av_rescale_q(1, AVRational{rate.den, rate.num}, stream->time_base);
    }
    AVPacket* packet = avcodec.av_packet_alloc();
    if (!packet) return false;
    bool ok = true;
    while (avformat.av_read_frame(m_pContext, packet) >= 0) {
        const int index = packet->stream_index;
        if (index < 0 || static_cast<unsigned>(index) >= streamCount) {
            ok = false;
            avcodec.av_packet_unref(packet);
            break;
        }
        const std::int64_t timestamp = packet->pts != AV_NOPTS_VALUE   ? packet->pts
                                       : packet->dts != AV_NOPTS_VALUE ? packet->dts
                                                                       : nextTimestamps[index];
        lastTimestamps[index] = timestamp;
        nextTimestamps[index] =
            timestamp + (packet->duration > 0 ? packet->duration : frameDurations[index]);
        avcodec.av_packet_unref(packet);
    }
    avcodec.av_packet_free(&packet);
    if (!ok) return false;

    unsigned chosen = 0;
    for (unsigned i = 0; i < streamCount; ++i) {
        m_pContext->streams[i]->duration = lastTimestamps[i];
        if (m_pContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) chosen = i;
    }
    const AVStream* stream = m_pContext->streams[chosen];
    std::int64_t micros =
        avutil.av_rescale_q(lastTimestamps[chosen], stream->time_base, AVRational{1, 1000000});
    if (m_pContext->start_time != AV_NOPTS_VALUE) micros -= m_pContext->start_time;
    const double seconds = static_cast<double>(micros) / 1000000.0;
    m_pContext->duration = static_cast<std::int64_t>(seconds) * 1000000;
    return true;
}
