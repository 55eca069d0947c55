// The rules the catalogue functions give for each code and each pair of formats: the road each
// pair takes with and without a usable GPU, what a container holds, the sizes a format encodes,
// device profiles and container rates, the GPU's format words, and what a codec maps to.
#include <string>

#include "audio/ape_road/ape_rules.h"
#include "audio/mp3/lame_command.h"
#include "audio/wav_stage/wav_format.h"
#include "conversion/current_output_rules.h"
#include "conversion/geometry.h"
#include "conversion/pre_pass_command.h"
#include "converter/road_choice.h"
#include "formats/catalogue.h"
#include "formats/codec_ids.h"
#include "formats/codec_properties.h"
#include "gpu/gpu_settings.h"
#include "road_dump/codes.h"
#include "road_dump/facts_text.h"
#include "road_dump/sections.h"
#include "road_dump/wav_stage_command.h"

namespace road_dump {

namespace {

// Process shares the final return with values outside the enumeration. The switch has no default,
// so a compiler that checks enumerations can point out a road added later.
const char* RoadName(TConversionRoad road) {
    switch (road) {
        case TConversionRoad::Ape:
            return "ape";
        case TConversionRoad::Mp3:
            return "mp3";
        case TConversionRoad::Gpu:
            return "gpu";
        case TConversionRoad::Process:
            break;
    }
    return "process";
}

// Input rates for the device profiles. 0.0 is the zero case, 29.970029970029973 is 30000/1001 as a
// double, and 59.94 is the rounded decimal form instead of 60000/1001.
constexpr double kInputFrameRates[] = {0.0, 15.0, 25.0, 29.970029970029973, 50.0, 59.94};
// Input rates shared by the container rates and the WAV formats; 0 is among them to record what
// the rules do with no rate.
constexpr int kInputSampleRates[] = {0, 8000, 11025, 22050, 32000, 44100, 48000, 96000};

void DumpVideoFormatRules(int code) {
    const auto format = static_cast<TORVVideoFormatType>(code);
    const std::string context = "rules video-format code=" + std::to_string(code);
    CLine line(context);
    line.Add("gpu-capable", IsGpuCapableFormat(format));
    const std::optional<TGpuWords>& words = VideoFormatRow(format).gpuWords;
    // The words are joined by commas in a fixed order, with - for absent reference frames so that
    // the later positions do not shift. Flavour 1, profile 2, no B-frames, cabac 1, word9 0, no
    // reference frames and a GOP of 15 would read 1,2,0,1,0,-,15.
    if (words)
        line.Add("gpu-words",
                 std::to_string(words->flavour) + "," + std::to_string(words->profile) + "," +
                     std::to_string(words->bFrames) + "," + std::to_string(words->cabac) + "," +
                     std::to_string(words->word9) + "," +
                     (words->referenceFrames ? std::to_string(*words->referenceFrames) : "-") +
                     "," + std::to_string(words->gopLength))
            .Add("gpu-peak-factor", words->peakFactor);
    else
        line.Add("gpu-words", "none");
    // Both the kind and the codec are written, as numbers, so a change in either one shows.
    const TFormatCodec named = CodecOfFormatForName(format);
    line.Add("named-codec-kind", static_cast<int>(named.kind))
        .Add("named-codec", static_cast<int>(named.codec));
    // 128x96, 176x144, 352x288, 704x576 and 1408x1152 are the five standard picture sizes of
    // H.263. The others add an empty size, common sizes outside that set and one with both sides
    // odd.
    const int sizes[][2] = {{0, 0},     {128, 96},  {176, 144},   {320, 240}, {352, 288},
                            {640, 360}, {704, 576}, {1408, 1152}, {321, 241}, {1920, 1080}};
    for (const auto& size : sizes)
        line.Add("encodes-" + std::to_string(size[0]) + "x" + std::to_string(size[1]),
                 conversion::OutputSizeEncodable(format, size[0], size[1]));
    line.Print();
    // The profile is asked for once per input rate because the rate is one of its inputs; each
    // answer gets a line of its own under the same context.
    for (const double rate : kInputFrameRates) {
        CLine device(context + " input-fps=" + Number(rate));
        AddDevice(device, conversion::DeviceProfile(format, rate));
        device.Print();
    }
}

// Puts one video and audio pair on a single line: whether the container holds the audio, the road
// under each GPU condition and the container's sample rates.
void DumpPairRules(int videoCode, int audioCode) {
    const auto video = static_cast<TORVVideoFormatType>(videoCode);
    const auto audio = static_cast<TORVAudioFormatType>(audioCode);
    CLine line("rules pair");
    line.Add("v", videoCode)
        .Add("a", audioCode)
        .Add("holds-audio", ContainerHoldsAudio(video, audio));
    // Walks the four combinations of the two flags and names the pair after them, from
    // road-gpu-refused-unusable to road-gpu-allowed-usable, so a road that depends on one flag
    // alone can be read off the line.
    for (const bool allowed : {false, true})
        for (const bool usable : {false, true})
            line.Add(std::string("road-gpu-") + (allowed ? "allowed" : "refused") + "-" +
                         (usable ? "usable" : "unusable"),
                     RoadName(ChooseRoad(video, audio, allowed, usable)));
    // The input rate is part of the name, so container-rate-0 holds the answer for an input
    // without a rate.
    for (const int rate : kInputSampleRates)
        line.Add("container-rate-" + std::to_string(rate),
                 conversion::ContainerSampleRate(video, audio, rate));
    line.Print();
}

// The codec is the one thing that varies between these lines. The file format wav, the -1 passed
// for the WAV bits and the channels, rate and bitrate given to AudioBitRate stay fixed, so a
// difference between two lines comes from the code.
void DumpCodecRules(int code) {
    const auto codec = static_cast<TORVMediaCodecType>(code);
    CLine("rules codec")
        .Add("code", code)
        .Add("video-format", static_cast<int>(VideoFormatOfCodec(codec)))
        .Add("audio-format", static_cast<int>(AudioFormatOfCodec(codec)))
        .Add("pre-pass", conversion::IsPrePassCodec(codec))
        .Add("pcm", audio::IsPcmCodec(code))
        .Add("lame-direct-from-wav", audio::IsDirectEncoderInput(code, "wav"))
        .Add("wav-bits", audio::WavBitsForInput(code, -1))
        .Add("av-codec-id", AVCodecIdFromOrvCodecId(codec))
        .Add("audio-bitrate", AudioBitRate(codec, 2, 44100, 123456))
        .Print();
}

void DumpEncoderRules() {
    // The same number is given to both encoders' rules, which read the output bitrate field as a
    // preset or level. The list covers the small values around zero one by one and then an
    // ordinary bitrate in bits per second.
    for (const int bitrate : {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 128000})
        CLine("rules encoder-bitrate")
            .Add("bitrate", bitrate)
            .Word("lame-preset", std::wstring(audio::GetLamePresetArg(bitrate)))
            .Add("ape-level", audio::GetApeCompressionLevel(bitrate))
            .Print();
    // Besides standard rates the list has values just beside or between them: 7999 lies one below
    // 8000, and 46000 is 1900 away from 44100 but 2000 away from 48000, which tests the choice
    // near the midpoint.
    for (const int rate : {-1, 0, 1, 7999, 8000, 11000, 11025, 12000, 16000, 22050, 24000, 32000,
                           44100, 46000, 48000, 96000, 192000})
        CLine("rules lame-rate")
            .Add("rate", rate)
            .Add("nearest", audio::NearestLameSampleRate(rate))
            .Print();
}

}  // namespace

// Prints the encoder rules first, then formats, pairs, codecs and WAV formats.
void DumpFormatRules() {
    DumpEncoderRules();
    // Kept in variables because the nested loops below go through them repeatedly. With 69 video
    // and 39 audio codes the pair section has 2691 lines.
    const std::vector<int> videoCodes = VideoFormatCodes();
    const std::vector<int> audioCodes = AudioFormatCodes();
    for (const int video : videoCodes) DumpVideoFormatRules(video);
    for (const int video : videoCodes)
        for (const int audio : audioCodes) DumpPairRules(video, audio);
    for (const int codec : CodecCodes()) DumpCodecRules(codec);
    // Five bit depths, 39 audio codes and eight rates give 1560 lines, with the rate changing
    // fastest. A depth of 0 records the rule's answer when the input states none.
    for (const int bits : {0, 8, 16, 24, 32})
        for (const int audio : audioCodes)
            for (const int rate : kInputSampleRates) {
                const audio::TWavFormat format =
                    WavFormatOfRoad(static_cast<TORVAudioFormatType>(audio), rate, bits);
                CLine("rules wav-format")
                    .Add("a", audio)
                    .Add("host-rate", rate)
                    .Add("input-bits", bits)
                    .Add("sample-rate", format.sampleRate)
                    .Add("bits", format.bitsPerSample)
                    .Print();
            }
}

}  // namespace road_dump
