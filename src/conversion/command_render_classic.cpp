// The classic dialect: the pieces of the command line exactly as the 0.x tool takes them. The
// codec and container pieces are the classic texts of the formats' rows.
#include "conversion/classic_line.h"
#include "conversion/command_line.h"
#include "conversion/number_text.h"
#include "conversion/tool_file_name.h"

namespace conversion {

namespace {

std::wstring Int(int value) { return std::to_wstring(value); }

// Each piece brings its own leading blank, because the text is the pieces joined as they stand.
// Only kEncode goes past the switch; there a zero or unset value leaves its option out.
void AddVideo(const TVideoPart& v, CClassicLine& line) {
    switch (v.action) {
        case EVideoAction::kNothing:
            return;
        case EVideoAction::kDisable:
            line.Options(L" -vn");
            return;
        case EVideoAction::kCopy:
            line.Options(L" -vcodec copy");
            return;
        case EVideoAction::kSameAsInput:
            line.Options(L" -vcodec " + v.inputCodecName + L" -b " + Int(v.inputBitrate) + L"000");
            return;
        case EVideoAction::kEncode:
            break;
    }
    // A row with x264 settings has its option text built from them; other rows carry it
    // ready-made.
    if (v.codec.x264)
        line.Options(ClassicX264Piece(*v.codec.x264));
    else
        line.Options(v.codec.option.classic);
    if (v.frameRate != 0.0) line.Options(L" -r " + FixedText(v.frameRate, 6));
    // A 720 by 576 frame with the picture at 0, 72 gives "-vf pad=720:576:0:72:black". The piece
    // also ends in a blank, so the text has two before the next option.
    if (v.pad)
        line.Options(L" -vf pad=" + Int(v.pad->width) + L":" + Int(v.pad->height) + L":" +
                     Int(v.pad->x) + L":" + Int(v.pad->y) + L":black ");
    if (v.width != 0 && v.height != 0) line.Options(L" -s " + Int(v.width) + L"x" + Int(v.height));
    if (v.bitrate != 0) line.Options(L" -b:v " + Int(v.bitrate));
    if (v.aspect) line.Options(L" -aspect " + Int(v.aspect->x) + L":" + Int(v.aspect->y));
    if (v.bFrames != 0) line.Options(L" -bf " + Int(v.bFrames));
}

void AddAudio(const TAudioPart& a, CClassicLine& line) {
    switch (a.action) {
        case EAudioAction::kNothing:
            return;
        case EAudioAction::kDisable:
            line.Options(L" -an");
            return;
        case EAudioAction::kCopy:
            line.Options(L" -acodec copy");
            return;
        case EAudioAction::kSameAsInput:
            line.Options(L" -acodec " + a.inputCodecName + L" -ab " + Int(a.bitrate));
            return;
        case EAudioAction::kEncode:
            break;
    }
    line.Options(a.codec.classic);
    // A requested rate wins over the 128k default; with neither, the tool chooses.
    if (a.bitrate != 0)
        line.Options(L" -ab " + Int(a.bitrate));
    else if (a.default128k)
        line.Options(L" -ab 128k");
    if (a.sampleRate != 0) line.Options(L" -ar " + Int(a.sampleRate));
    if (a.channels != 0) line.Options(L" -ac " + Int(a.channels));
}

void AddContainer(const TContainerPart& c, CClassicLine& line) {
    // Maximum and minimum are the same value, which asks for a constant rate. This stands before
    // the muxer test, so it does not depend on a muxer being named.
    if (c.rateLimit != 0)
        line.Options(L" -maxrate " + Int(c.rateLimit) + L" -minrate " + Int(c.rateLimit) +
                     L" -bufsize 1835k");
    // Without a muxer the row's extra options and the thread count are dropped too.
    if (c.format.empty()) return;
    line.Options(L" -f " + c.format);
    line.Options(c.extra.classic);
    if (c.threads) line.Options(L" -threads " + Int(*c.threads));
}

CClassicLine ClassicLine(const TConversionCommand& c) {
    CClassicLine line;
    // The first piece, so the only one here without a leading blank.
    line.Options(L"-y");
    if (c.duration) line.Options(L" -t " + FixedText(*c.duration, 2));
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
        // The pre-pass WAV starts at the interval's start: moved there, the output's "-ss"
        // keeps all of it.
        if (static_cast<int>(i) == c.wavInput && c.startOffset != 0.0)
            line.Options(L" -itsoffset " + FixedText(c.startOffset, 2));
        // The name is a piece of its own so that blanks in a path do not split it in the vector.
        // An "-itsoffset" applies to the input that follows it, so nothing may come between the
        // two.
        line.Options(L" -i ").QuotedName(ClassicToolFileName(c.inputs[i]));
    }
    // The order of the maps sets the order of the output streams.
    for (const TStreamMap& map : c.maps)
        line.Options(L" -map " + Int(map.input) + L":" + Int(map.stream));
    // Written after the inputs, so it acts on the output, and written even when the offset is 0.
    line.Options(L" -ss " + FixedText(c.startOffset, 2));
    AddVideo(c.video, line);
    AddAudio(c.audio, line);
    for (const TAudioPart& further : c.moreAudio) AddAudio(further, line);
    // The aspect here is the plain picture size: 720 by 576 gives "-aspect 720:576".
    if (c.sameQuality)
        line.Options(L" -sameq -aspect " + Int(c.sameQualityAspect.x) + L":" +
                     Int(c.sameQualityAspect.y));
    AddContainer(c.container, line);
    // The host's text follows the built options, so where the tool lets the last of a repeated
    // option win, the host's value counts. It must stay before the output name to apply to that
    // file.
    if (!c.additionalCommandLine.empty()) line.Options(L" ").FreeText(c.additionalCommandLine);
    line.Options(L" ").QuotedName(ClassicToolFileName(c.outputFileName));
    // Follows the output name because "-newaudio" adds a stream to an output already given.
    for (int i = 0; i < c.newAudioCount; ++i) line.Options(L" -newaudio");
    return line;
}

}  // namespace

std::wstring ClassicText(const TConversionCommand& command) { return ClassicLine(command).Text(); }

// Builds the same pieces as ClassicText, so a change in ClassicLine reaches both forms.
std::vector<std::wstring> ClassicArguments(const TConversionCommand& command) {
    return ClassicLine(command).Arguments();
}

}  // namespace conversion
