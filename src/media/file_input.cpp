/*
 * Opens or probes a file through the bound FFmpeg tables, prefixing the name so that it cannot
 * select another protocol. Opening passes its restrictions in a dictionary freed on return.
 * Probing opens just the byte stream and reports which demuxer matches.
 */
#include "media/file_input.h"

#include <memory>

#include "media/av_libs.h"
#include "media/input_formats.h"

namespace media {

namespace {

// An options dictionary freed with its owner.
class COptions {
  public:
    COptions() = default;
    ~COptions() { GetAvUtilLib().av_dict_free(&m_dictionary); }
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    void Set(const char* key, const std::string& value) {
        GetAvUtilLib().av_dict_set(&m_dictionary, key, value.c_str(), 0);
    }
    // avformat_open_input frees the dictionary it is given and leaves one holding the unused
    // options in its place, which the destructor then frees.
    AVDictionary** Address() { return &m_dictionary; }

  private:
    AVDictionary* m_dictionary = nullptr;
};

}  // namespace

std::string FileUrl(std::string_view utf8Name) { return "file:" + std::string(utf8Name); }

int OpenFileInput(AVFormatContext** context, std::string_view utf8Name) {
    COptions options;
    options.Set("protocol_whitelist", std::string(kAllowedProtocols));
    options.Set("format_whitelist", AllowedDemuxerList());
    // MOV and MP4 data references name other files; the demuxer's default already ignores them.
    options.Set("enable_drefs", "0");
    return GetAvFormatLib().avformat_open_input(context, FileUrl(utf8Name).c_str(), nullptr,
                                                options.Address());
}

std::string ProbeDemuxerName(std::string_view utf8Name) {
    const CAVFormatFunctions& avformat = GetAvFormatLib();
    const std::string url = FileUrl(utf8Name);
    AVIOContext* io = nullptr;
    if (avformat.avio_open(&io, url.c_str(), AVIO_FLAG_READ) < 0) return {};
    // Holds the address of io, so each return below closes the stream.
    const std::unique_ptr<AVIOContext*, void (*)(AVIOContext**)> closer(
        &io, [](AVIOContext** owned) { GetAvFormatLib().avio_closep(owned); });
    const AVInputFormat* format = nullptr;
    // The allowed list is not applied here, so the name of a barred demuxer can come back.
    if (avformat.av_probe_input_buffer2(io, &format, url.c_str(), nullptr, 0, 0) < 0 || !format)
        return {};
    return format->name ? format->name : "";
}

}  // namespace media
