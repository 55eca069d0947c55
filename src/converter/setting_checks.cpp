/*
 * Checks the values a Save is about to convert with and logs the first one that cannot be carried
 * out. FirstRefusal goes through the stream requests, then the main video and audio settings, then
 * the interval, and stops at the first finding, so a refused Save gives one log line from here.
 * The checks return an empty TFinding for a good value, or else the pieces of text from which
 * CheckOutputSettings builds its sentence. They keep no state and change none of what they are
 * given.
 */
#include "converter/setting_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/setting_bounds.h"
#include "formats/output_formats.h"

namespace {

using namespace settings;

// The pieces are joined as "The setting value is not allowed", so `allowed` has to read on after
// "is not", its article included.
struct TRefusal {
    std::wstring setting;
    std::wstring value;
    std::wstring allowed;  // what the value is not, with its bounds
};
using TFinding = std::optional<TRefusal>;

template <typename T>
std::wstring Text(T value) {
    // Default stream formatting gives a double six significant digits: 23.976023 is logged as
    // 23.976.
    std::wostringstream text;
    text << value;
    return text.str();
}

// A setting's name where it was set: the main settings or one stream request.
class CPlace {
  public:
    // Without a stream number the place is the main settings.
    CPlace() = default;
    explicit CPlace(std::int32_t inputStream) : m_inputStream(inputStream) {}
    // "video width" becomes "output video width" for the main settings and "video width requested
    // for input stream 2" for a request on stream 2.
    std::wstring Name(std::wstring_view setting) const {
        if (!m_inputStream) return L"output " + std::wstring(setting);
        return std::wstring(setting) + L" requested for input stream " + Text(*m_inputStream);
    }

  private:
    std::optional<std::int32_t> m_inputStream;
};

// 0 or 1 to `most`; `unit` names what the value counts, `zero` what 0 stands for.
TFinding CountRefusal(const CPlace& place, std::wstring_view setting, std::int32_t value,
                      std::int32_t most, std::wstring_view unit, std::wstring_view zero) {
    // 0 passes along with the counts, and a negative value is refused. With `most` at 64, both 0
    // and 64 pass while 65 and -1 do not.
    if (value >= 0 && value <= most) return std::nullopt;
    return TRefusal{place.Name(setting), Text(value),
                    L"a number of " + std::wstring(unit) + L" (0 for " + std::wstring(zero) +
                        L", or 1 to " + Text(most) + L")"};
}

// The MP3 road's bit rate may also name a preset.
TFinding AudioBitrateRefusal(const CPlace& place, std::int32_t bitrate, bool mp3Road) {
    // Only a negative value on the MP3 road can be a preset; the rest is an ordinary count. So -3
    // passes on that road and -5 is refused, while on other roads both are refused.
    if (!mp3Road || bitrate >= 0)
        return CountRefusal(place, L"audio bit rate", bitrate, kMostAudioBitrate,
                            L"bits per second", L"the encoder's");
    if (bitrate >= kLeastMp3Preset) return std::nullopt;
    return TRefusal{place.Name(L"audio bit rate"), Text(bitrate),
                    L"a number of bits per second or a preset (" + Text(kLeastMp3Preset) +
                        L" to -1, 0 for the encoder's, or 1 to " + Text(kMostAudioBitrate) + L")"};
}

// `side` is what is tested and `value` what is logged. They differ for a width, whose flags are
// taken off before the test but stay in the log as the host set them.
TFinding SideRefusal(const CPlace& place, std::wstring_view setting, std::int32_t value,
                     std::int32_t side) {
    if (side == 0 || (side >= kLeastPictureSide && side <= kMostPictureSide)) return std::nullopt;
    return TRefusal{place.Name(setting), Text(value),
                    L"a picture side (0 for the input's, or " + Text(kLeastPictureSide) + L" to " +
                        Text(kMostPictureSide) + L" pixels)"};
}

TFinding VideoRefusal(const CPlace& place, std::int32_t width, std::int32_t height,
                      double frameRate, std::int32_t bitrate) {
    // A flag the width cannot carry would be read as part of the size.
    const std::int32_t widthSide =
        (width & ~(kWidthSizeMask | kKeepAspectFlag)) == 0 ? width & kWidthSizeMask : -1;
    // A width of 0x40000780 is the keep-aspect flag plus 1920 and is tested as 1920. In 0x01000780
    // a bit is set that is neither flag nor size, so the side is -1, which SideRefusal turns down.
    // Negative widths end the same way unless all their other bits happen to fit, which the sign
    // bit rules out.
    if (TFinding found = SideRefusal(place, L"video width", width, widthSide)) return found;
    if (TFinding found = SideRefusal(place, L"video height", height, height)) return found;
    // Written as a negated range because comparisons with NaN are false: this way NaN is refused,
    // while "below or above" would let it through.
    if (frameRate != 0.0 && !(frameRate >= kLeastFrameRate && frameRate <= kMostFrameRate))
        return TRefusal{place.Name(L"frame rate"), Text(frameRate),
                        L"a number of frames per second (0 for the input's, or " +
                            Text(kLeastFrameRate) + L" to " + Text(kMostFrameRate) + L")"};
    return CountRefusal(place, L"video bit rate", bitrate, kMostVideoBitrate, L"bits per second",
                        L"the input's");
}

TFinding AudioRefusal(const CPlace& place, std::int32_t bitrate, std::int32_t sampleRate,
                      std::int32_t channels, bool mp3Road) {
    if (TFinding found = AudioBitrateRefusal(place, bitrate, mp3Road)) return found;
    if (TFinding found = CountRefusal(place, L"sample rate", sampleRate, kMostSampleRate,
                                      L"samples per second", L"the input's"))
        return found;
    return CountRefusal(place, L"channel count", channels, kMostChannels, L"channels",
                        L"the input's");
}

TFinding IntervalRefusal(const TOutputInterval& interval, const TInputProperties& input,
                         bool videoConverted) {
    const double start = interval.m_dStartOffset;
    const double duration = interval.m_dIntervalDuration;
    // What must be left after the start: the shortest interval, and a frame of the video.
    double rest = kShortestInterval;
    // At 25 frames per second a frame lasts 0.04 s, more than the shortest interval, so a 10 s
    // input may start at 9.96 s at the latest. Without video the limit would be 9.99 s.
    if (videoConverted && input.m_dOriginalVideoFrameRate > 0.0)
        rest = std::max(rest, 1.0 / input.m_dOriginalVideoFrameRate);
    const bool endKnown = input.m_dDuration > 0.0;
    // An input of unknown length sets no upper limit, so just a negative or NaN start is refused.
    // For an input shorter than `rest` the limit is 0, which still lets a conversion from the
    // beginning pass.
    const double latest = endKnown ? std::max(0.0, input.m_dDuration - rest) : HUGE_VAL;
    if (!(start >= 0.0 && start <= latest + kTimeSlack))
        return TRefusal{L"interval's start", Text(start),
                        endKnown ? L"a time of the input (0 to " + Text(latest) + L" s)"
                                 : std::wstring(L"a time of the input (0 or more seconds)")};
    // Zero and finite negative lengths pass as "the rest of the input"; 0.005, infinity and NaN
    // are refused. The length is not compared with what is left after the start.
    if (!std::isfinite(duration) || (duration > 0.0 && duration < kShortestInterval))
        return TRefusal{L"interval's duration", Text(duration),
                        L"a length of time (0 or less for the rest of the input, or " +
                            Text(kShortestInterval) + L" s or more)"};
    return std::nullopt;
}

// A request must name a stream of its kind that the input holds: the tool would map whatever
// stream has that number, or fail on none.
template <typename Entry>
TFinding StreamRefusal(std::wstring_view kind, std::size_t position, std::int32_t inputStream,
                       const std::vector<Entry>& inputStreams) {
    // The list of valid numbers is gathered during the search and is used only when the search
    // fails, as in: audio request 1's input stream 5 is not one of the input's audio streams (1,
    // 2).
    std::wstring streams;
    for (const Entry& entry : inputStreams) {
        if (entry.options.nIndex == inputStream) return std::nullopt;
        streams += (streams.empty() ? L"" : L", ") + Text(entry.options.nIndex);
    }
    return TRefusal{std::wstring(kind) + L" request " + Text(position) + L"'s input stream",
                    Text(inputStream),
                    L"one of the input's " + std::wstring(kind) + L" streams (" +
                        (streams.empty() ? std::wstring(L"it has none") : streams) + L")"};
}

// Looks at all requests, not just the first of each kind that Save copies into the main settings.
// The stream is checked before the values, and `position` counts from 1 within each kind, as the
// log shows it.
TFinding RequestRefusal(const TStreamLists& requests, const TInputProperties& input, bool mp3Road) {
    std::size_t position = 0;
    for (const TVideoStreamEntry& request : requests.video) {
        const TORVVideoStreamOptions& o = request.options;
        if (TFinding found =
                StreamRefusal(L"video", ++position, o.nIndex, input.m_inputStreams.video))
            return found;
        if (TFinding found =
                VideoRefusal(CPlace(o.nIndex), o.nWidth, o.nHeight, o.dFrameRate, o.nBitRate))
            return found;
    }
    position = 0;
    for (const TAudioStreamEntry& request : requests.audio) {
        const TORVAudioStreamOptions& o = request.options;
        if (TFinding found =
                StreamRefusal(L"audio", ++position, o.nIndex, input.m_inputStreams.audio))
            return found;
        if (TFinding found =
                AudioRefusal(CPlace(o.nIndex), o.nBitRate, o.nSampleRate, o.nChannels, mp3Road))
            return found;
    }
    return std::nullopt;
}

TFinding FirstRefusal(const TOutputSettings& output, const TStreamLists& requests,
                      const TInputProperties& input) {
    const bool video = output.m_nOutputVideoFormat != ORV_VIDEO_FORMAT_UNKNOWN;
    // Has to agree with ChooseRoad, which picks the MP3 road on the same two conditions. If they
    // differed, presets would be refused on the road that knows them, or let through to one that
    // does not.
    const bool mp3Road = !video && AudioFormatRow(output.m_nOutputAudioFormat).audioOnlyRoad ==
                                       EAudioOnlyRoad::kMp3Encoder;
    if (TFinding found = RequestRefusal(requests, input, mp3Road)) return found;
    if (video) {
        if (TFinding found =
                VideoRefusal(CPlace(), output.m_nOutputVideoWidth, output.m_nOutputVideoHeight,
                             output.m_dOutputVideoFrameRate, output.m_nOutputVideoBitrate))
            return found;
    }
    if (output.m_nOutputAudioFormat != ORV_AUDIO_FORMAT_UNKNOWN) {
        if (TFinding found = AudioRefusal(CPlace(), output.m_nOutputAudioBitrate,
                                          output.m_nOutputAudioSampleRate,
                                          output.m_nOutputAudioChannels, mp3Road))
            return found;
    }
    // With a video format set but no input video stream in use (index -1) no picture is converted,
    // so the one-frame minimum does not apply.
    return IntervalRefusal(output, input, video && input.m_nInputVideoStreamIndex != -1);
}

}  // namespace

TORVConverterErrorCode CheckOutputSettings(const TOutputSettings& output,
                                           const TStreamLists& requests,
                                           const TInputProperties& input,
                                           const logs::CTaggedLog& log) {
    const TFinding refusal = FirstRefusal(output, requests, input);
    if (!refusal) return ORV_CONVERTER_ERROR_SUCCESS;
    // The returned code is the same for every refusal; which setting it was can be learned from
    // this line alone.
    MURAVEL_LOG(log, kLevelFailure) << L"Save. The " << refusal->setting << L" " << refusal->value
                                    << L" is not " << refusal->allowed << L": refused";
    return ORV_CONVERTER_ERROR_INVALID_PRESET;
}
