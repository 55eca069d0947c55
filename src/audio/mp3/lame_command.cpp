#include "audio/mp3/lame_command.h"

#include <array>
#include <cstdlib>

#include "conversion/classic_line.h"
#include "conversion/wide_piece.h"

namespace audio {

namespace {

constexpr std::wstring_view kLameStandardInput = L"-";
constexpr int kFirstPcmCodec = 0x10000;
constexpr int kLastPcmCodec = 0x10017;
constexpr std::array kLameSampleRates = {8000,  11025, 12000, 16000, 22050,
                                         24000, 32000, 44100, 48000};

// The encoder reads an argument that begins with '-' as an option; a relative name keeps its
// meaning with "./" in front.
std::wstring LameFileArgument(std::wstring_view name) {
    if (!name.empty() && name.front() == L'-') return L"./" + std::wstring(name);
    return std::wstring(name);
}

// The encoder's ID3 options. Its version 2 frames take the text in UTF-16 (converted from the
// arguments: in the locale's encoding on Linux, read as UTF-16 on Windows), except the comment: a
// UTF-16 comment frame comes out with a byte-order mark the media libraries refuse, so the whole
// comment is lost; in Latin-1 it is kept, with '?' for the characters Latin-1 lacks.
void AddTagOptions(const TInputTags& tags, conversion::CClassicLine& line) {
    const std::vector<TTagText> texts = NonEmptyTags(tags);
    if (texts.empty()) return;
    line.Options(L"--id3v2-utf16");
    std::wstring comment;
    for (const TTagText& tag : texts) {
        const std::wstring text = conversion::WidePiece(tag.text);
        switch (tag.kind) {
            case TTagKind::kTitle:
                line.Options(L" --tt ").QuotedName(text);
                break;
            case TTagKind::kArtist:
                line.Options(L" --ta ").QuotedName(text);
                break;
            case TTagKind::kAlbum:
                line.Options(L" --tl ").QuotedName(text);
                break;
            case TTagKind::kYear:
                line.Options(L" --ty ").QuotedName(text);
                break;
            case TTagKind::kTrack:
                line.Options(L" --tn ").QuotedName(text);
                break;
            case TTagKind::kComment:
                comment = text;
                break;
        }
    }
    if (!comment.empty()) line.Options(L" --id3v2-latin1 --tc ").QuotedName(comment);
}

}  // namespace

bool IsPcmCodec(int codecId) { return codecId >= kFirstPcmCodec && codecId <= kLastPcmCodec; }

bool IsDirectEncoderInput(int codecId, std::string_view formatName) {
    return IsPcmCodec(codecId) && formatName == "wav";
}

int NearestLameSampleRate(int rate) {
    if (rate <= 0) return 0;
    int nearest = kLameSampleRates.front();
    for (const int candidate : kLameSampleRates)
        if (std::abs(candidate - rate) < std::abs(nearest - rate)) nearest = candidate;
    return nearest;
}

std::wstring_view GetLamePresetArg(int bitrate) {
    switch (bitrate) {
        case -1:
            return L"--preset standard";
        case -2:
            return L"--preset extreme";
        case -3:
            return L"--preset insane";
        case -4:
            return L"--r3mix";
        default:
            return {};
    }
}

TLameCommand BuildLameCommand(const TLameSettings& settings, const TInputTags& tags) {
    conversion::CClassicLine line;
    line.Options(settings.inputFromStream ? L"--nohist --ignorelength" : L"--nohist");
    if (settings.bitrate >= 0) {
        line.Options(L" -b " + std::to_wstring(settings.bitrate / 1000) + L" --resample " +
                     std::to_wstring(NearestLameSampleRate(settings.sampleRate) / 1000));
        if (settings.channels == 1) line.Options(L" -a");
        if (settings.channels == 2) line.Options(L" -m s");
    } else {
        const std::wstring_view preset = GetLamePresetArg(settings.bitrate);
        line.Options(L" " + std::wstring(preset));
        // A preset picks its own rate and stereo mode; the host's rate and mono still hold.
        if (!preset.empty() && settings.sampleRate > 0)
            line.Options(L" --resample " +
                         std::to_wstring(NearestLameSampleRate(settings.sampleRate) / 1000));
        if (!preset.empty() && settings.channels == 1) line.Options(L" -a");
    }
    line.Options(L" ")
        .QuotedName(settings.inputFromStream ? std::wstring(kLameStandardInput)
                                             : conversion::WidePiece(settings.inputPath))
        .Options(L" ")
        .QuotedName(conversion::WidePiece(settings.outputPath));
    line.Options(L" --add-id3v2 ");

    std::vector<std::wstring> args = line.Arguments();
    // The two names are the last but one and last but two arguments before the tags.
    const std::size_t names = args.size() - 3;
    if (!settings.inputFromStream) args[names] = LameFileArgument(args[names]);
    args[names + 1] = LameFileArgument(args[names + 1]);

    conversion::CClassicLine tagLine;
    AddTagOptions(tags, tagLine);
    std::vector<std::wstring> tagArgs = tagLine.Arguments();
    args.insert(args.end(), tagArgs.begin(), tagArgs.end());
    return {line.Text() + tagLine.Text(), std::move(args)};
}

TWavFormat Mp3WavFormat(int hostSampleRate, int /*inputBits*/) {
    return TWavFormat{.sampleRate = NearestLameSampleRate(hostSampleRate > 0 ? hostSampleRate : 0),
                      .bitsPerSample = 16};
}

}  // namespace audio
