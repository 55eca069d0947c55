// The GPU road's settings words and its muxing command line, as plain values.
#include <gtest/gtest.h>

#include "gpu/gpu_mux_command.h"
#include "gpu/gpu_settings.h"
#include "support/tool_arguments.h"

namespace {

using conversion::TWordPair;

// A rate the host gave wins, and 0 leaves the choice to the input's rate. SettleGpuPicture makes
// that choice, then GpuFrameRateWords turns the settled rate into a numerator over the fixed
// denominator 1001: 25 becomes 25025 and 30 becomes 30030. The second step works on the result of
// the first, so a wrong choice shows in both checks.
TEST(GpuWordsTest, FrameRateWordsAndTheRateOfTheInput) {
    const struct {
        double output;     // the host's rate
        double inputRate;  // the input's
        TWordPair words;   // 19 and 20
        double settledRate;
    } cases[] = {
        // The object's default rate.
        {29.970029970029973, 25.0, {30000, 1001}, 29.970029970029973},
        // 0 keeps the input's rate when that is at most 30.
        {0.0, 29.97, {0, 1001}, 0.0},
        // Above 30 it becomes 30.
        {0.0, 50.0, {30030, 1001}, 30.0},
        {25.0, 50.0, {25025, 1001}, 25.0},
        // A rate no word holds is the nearest word, not undefined behaviour.
        {1e12, 25.0, {2147483647, 1001}, 1e12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.output << " from " << c.inputRate);
        TConversionJob job;
        job.output.m_dOutputVideoFrameRate = c.output;
        job.input.m_dOriginalVideoFrameRate = c.inputRate;
        const conversion::TGpuPicture picture = conversion::SettleGpuPicture(job);
        // Compared exactly, because settling takes a rate over unchanged or puts 30 in its place.
        // The huge rate also settles as 1e12; only its numerator, 1e12 x 1001, is held at
        // 2147483647, the largest signed 32-bit value.
        EXPECT_EQ(picture.frameRate, c.settledRate);
        EXPECT_EQ(conversion::GpuFrameRateWords(picture.frameRate), c.words);
    }
}

// The words are the pixel shape that makes the scaled frame look like the input: inW x outH over
// inH x outW, reduced by their greatest common divisor. For 1920x1080 shown in 640x480 that is 921
// 600 over 691 200, and dividing both by 230 400 gives 4:3. An unchanged size gives 1:1.
TEST(GpuWordsTest, SampleAspectWordsKeepTheInputsShape) {
    const struct {
        int inW, inH, outW, outH;
        TWordPair words;
    } cases[] = {
        // 345 600 and 368 640 divided by 23 040.
        {720, 576, 640, 480, {15, 16}},
        {1280, 720, 1280, 720, {1, 1}},
        {1920, 1080, 640, 480, {4, 3}},
        // Sides whose products pass 32 bits.
        {7680, 4320, 7680, 4320, {1, 1}},
        // Nothing known: nothing to divide.
        {0, 0, 640, 480, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.inW << "x" << c.inH << " -> " << c.outW << "x" << c.outH);
        // For the 0x0 input both products are 0, and so is their common divisor. The pair has to
        // stay {0, 0}, since dividing by that divisor would be a division by zero.
        EXPECT_EQ(conversion::GpuSampleAspectWords(c.inW, c.inH, c.outW, c.outH), c.words);
    }
}

// Stands in for the settings as the GPU library hands them out. Word i holds 100 + i, so a word
// that WriteGpuSettings leaves alone can be told from a written one and also names its own index:
// an untouched word 12 reads 112.
TCUDASettings Defaults() {
    TCUDASettings settings{};
    for (std::size_t i = 0; i < TCUDASettings::kWordCount; ++i)
        settings.words[i] = static_cast<std::int32_t>(100 + i);
    return settings;
}

// Takes six formats through SettleGpuPicture and WriteGpuSettings with the same size, rate and bit
// rate, so that differences between the rows come from the format alone. Together the checks cover
// words 0 to 20, written and untouched ones alike.
TEST(GpuWordsTest, EachFormatWritesItsRowAndThePeakBitRate) {
    // Words 0, 1, 7, 8, 9, 10, 11 and 14 for a bit rate of 1 000 000.
    const struct {
        TORVVideoFormatType format;
        // Only the words that depend on the format have a column. The others are compared with
        // fixed values in the loop below.
        std::int32_t w0, w1, w7, w8, w9, w10, w11, w14;
    } cases[] = {
        {ORV_VIDEO_FORMAT_FLV, 2, 1, 3, 1, 1, 1, 25, 1'500'000},
        {ORV_VIDEO_FORMAT_H264_MAIN, 0, 1, 3, 0, 1, 1, 25, 1'500'000},
        {ORV_VIDEO_FORMAT_H264_BASELINE, 0, 0, 0, 0, 1, 1, 25, 1'200'000},
        {ORV_VIDEO_FORMAT_H264_HIGH, 0, 2, 6, 1, 1, 1, 50, 1'500'000},
        {ORV_VIDEO_FORMAT_H264_PSP_HARD, 0, 1, 3, 1, 1, 1, 25, 1'300'000},
        // Word 10 stays the library's.
        {ORV_VIDEO_FORMAT_H264_PSP_LITE, 0, 1, 1, 0, 1, 110, 25, 1'100'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        // A new job for each format, so nothing set for one row can reach the next.
        TConversionJob job;
        job.output.m_nOutputVideoFormat = c.format;
        // The keep-aspect flag is no part of the width.
        job.output.m_nOutputVideoWidth = 0x40000000 | 640;
        job.output.m_nOutputVideoHeight = 480;
        job.output.m_nOutputVideoBitrate = 1'000'000;
        job.output.m_dOutputVideoFrameRate = 25.0;
        job.input.m_nOriginalVideoWidth = 720;
        job.input.m_nOriginalVideoHeight = 576;
        // Stream 0 is a real choice and must arrive in word 2 as 0. It must not be taken for
        // "nothing chosen", which would leave the default 102 there.
        job.input.m_nInputVideoStreamIndex = 0;
        // The defaults are filled in again for each row; otherwise a word written for the previous
        // format could pass for one written for this format.
        TCUDASettings settings = Defaults();
        conversion::WriteGpuSettings(job, conversion::SettleGpuPicture(job), settings);
        const std::int32_t* w = settings.words;
        EXPECT_EQ(w[0], c.w0);
        EXPECT_EQ(w[1], c.w1);
        EXPECT_EQ(w[2], 0);
        // The host's width is 0x40000000 | 640, and only the low part may reach the word: the flag
        // left in would give 1 073 742 464.
        EXPECT_EQ(w[3], 640);
        EXPECT_EQ(w[4], 480);
        // 720x576 shown in 640x480 gives 15:16. The flag has to be off the width before this
        // division too, or the pair would come out wrong even with word 3 right.
        EXPECT_EQ(w[5], 15);
        EXPECT_EQ(w[6], 16);
        EXPECT_EQ(w[7], c.w7);
        EXPECT_EQ(w[8], c.w8);
        EXPECT_EQ(w[9], c.w9);
        EXPECT_EQ(w[10], c.w10);
        EXPECT_EQ(w[11], c.w11);
        EXPECT_EQ(w[13], 1'000'000);
        // The peak is the bit rate of word 13 times a factor of the format: 1.5 for FLV, main and
        // high, 1.2 for baseline, 1.3 for PSP hard and 1.1 for PSP lite.
        EXPECT_EQ(w[14], c.w14);
        // 25 x 1001, over the 1001 in word 20.
        EXPECT_EQ(w[19], 25025);
        EXPECT_EQ(w[20], 1001);
        // The words this system does not name keep the library's defaults.
        for (const std::size_t kept : {12u, 15u, 16u, 17u, 18u})
            EXPECT_EQ(w[kept], static_cast<std::int32_t>(100 + kept)) << "word " << kept;
    }
}

// A size or bit rate of 0 means that the host gave none, and the input's value is used in its
// place. Where the input has none either, the library's default stays.
TEST(GpuWordsTest, WhatTheHostLeftOpenComesFromTheInput) {
    TConversionJob job;
    job.output.m_nOutputVideoFormat = ORV_VIDEO_FORMAT_H264_MAIN;
    job.output.m_nOutputVideoWidth = 0;
    job.output.m_nOutputVideoHeight = 0;
    job.output.m_nOutputVideoBitrate = 0;
    job.input.m_nOriginalVideoWidth = 1280;
    job.input.m_nOriginalVideoHeight = 720;
    job.input.m_nOriginalVideoBitrate = 2'000'000;
    job.input.m_dOriginalVideoFrameRate = 25.0;
    TCUDASettings settings = Defaults();
    conversion::WriteGpuSettings(job, conversion::SettleGpuPicture(job), settings);
    EXPECT_EQ(settings.words[3], 1280);
    EXPECT_EQ(settings.words[4], 720);
    EXPECT_EQ(settings.words[13], 2'000'000);
    // The factor of the main format applies to a bit rate taken from the input just as to one from
    // the host: 2 000 000 x 1.5.
    EXPECT_EQ(settings.words[14], 3'000'000);
    // No video stream chosen: the library's choice stays.
    EXPECT_EQ(settings.words[2], 102);

    // Neither a bit rate nor the input's: the peak follows the library's own rate.
    job.input.m_nOriginalVideoBitrate = 0;
    // The first call wrote 2 000 000 into word 13. Without fresh defaults that value would still
    // be there, and the check for an untouched 113 would fail.
    settings = Defaults();
    conversion::WriteGpuSettings(job, conversion::SettleGpuPicture(job), settings);
    EXPECT_EQ(settings.words[13], 113);
    // 113 x 1.5 is 169.5, and the fraction is dropped, not rounded up.
    EXPECT_EQ(settings.words[14], 169);
}

// A complete, ordinary input from which the mux tests start; they change only the fields they are
// about. The two bit rates differ, 128000 for the input and 96000 for the output, so a command
// shows which of them it used.
conversion::TGpuMuxInput MuxInput() {
    conversion::TGpuMuxInput in;
    in.gpuVideoFile = "/tmp/orv1-2-0001.tmp";
    // The blank in the name shows whether quoting works: the text form needs quotes to keep the
    // name in one piece, while the argument lists carry it bare.
    in.inputFileName = "/media/in put.mp4";
    in.outputFileName = "/media/out.mp4";
    in.videoFormat = ORV_VIDEO_FORMAT_H264_MAIN;
    in.inputAudioStreamIndex = 1;
    in.inputAudioCodecName = "aac";
    in.inputAudioBitrate = 128000;
    in.inputAudioCodecId = 0x15002;
    in.audioFormat = ORV_AUDIO_FORMAT_AAC;
    in.audioBitrate = 96000;
    in.audioSampleRate = 44100;
    in.audioChannels = 2;
    return in;
}

// One input gives the command in two dialects. The classic one exists both as a single text and as
// a list, which differ only in the quotes around the names. The current one uses the newer option
// names and the aac encoder, adds -movflags +faststart for MP4, and puts "file:" before the
// output's name.
TEST(GpuMuxCommandTest, BothDialectsOfAWholeCommand) {
    const conversion::TGpuMuxCommand command = conversion::BuildGpuMuxCommand(MuxInput());
    EXPECT_EQ(command.classicText,
              L"-y -i \"/tmp/orv1-2-0001.tmp\" -i \"/media/in put.mp4\" -map 0:0 -vcodec copy "
              L"-map 1:1 -acodec libvo_aacenc -ab 96000 -ar 44100 -ac 2 -f mp4 -threads 0 "
              L"\"/media/out.mp4\"");
    const std::vector<std::wstring> classic = {L"-y",
                                               L"-i",
                                               L"/tmp/orv1-2-0001.tmp",
                                               L"-i",
                                               L"/media/in put.mp4",
                                               L"-map",
                                               L"0:0",
                                               L"-vcodec",
                                               L"copy",
                                               L"-map",
                                               L"1:1",
                                               L"-acodec",
                                               L"libvo_aacenc",
                                               L"-ab",
                                               L"96000",
                                               L"-ar",
                                               L"44100",
                                               L"-ac",
                                               L"2",
                                               L"-f",
                                               L"mp4",
                                               L"-threads",
                                               L"0",
                                               L"/media/out.mp4"};
    EXPECT_EQ(command.classicArgs, classic);
    const std::vector<std::wstring> current = {L"-y",
                                               L"-i",
                                               L"/tmp/orv1-2-0001.tmp",
                                               L"-i",
                                               L"/media/in put.mp4",
                                               L"-map",
                                               L"0:0",
                                               L"-c:v",
                                               L"copy",
                                               L"-map",
                                               L"1:1",
                                               L"-c:a",
                                               L"aac",
                                               L"-b:a",
                                               L"96000",
                                               L"-ar",
                                               L"44100",
                                               L"-ac",
                                               L"2",
                                               L"-f",
                                               L"mp4",
                                               L"-movflags",
                                               L"+faststart",
                                               L"-threads",
                                               L"0",
                                               L"file:/media/out.mp4"};
    // RestrictedInputs turns the plain list above into the form in which the command is expected,
    // so the list here can leave out what that helper adds for the inputs.
    EXPECT_EQ(command.currentArgs, tool_arguments::RestrictedInputs(current));
}

// Starts from MuxInput, changes one thing about the audio and compares both dialects in full. They
// differ on purpose in places: without audio the classic text still says -map 1:1 before -an,
// while the current list has -an alone; with no stream chosen the classic text names 1:1, the
// current list 1:a:0.
TEST(GpuMuxCommandTest, TheAudioPartInEachCase) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; one with a
        // capture would not convert to it.
        void (*change)(conversion::TGpuMuxInput&);
        std::wstring classicAudio;  // from " -map 1:..." up to the container
        std::vector<std::wstring> currentAudio;
    } cases[] = {
        {"no input stream chosen",
         [](auto& in) { in.inputAudioStreamIndex = -1; },
         L" -map 1:1 -acodec libvo_aacenc -ab 96000 -ar 44100 -ac 2",
         {L"-map", L"1:a:0", L"-c:a", L"aac", L"-b:a", L"96000", L"-ar", L"44100", L"-ac", L"2"}},
        {"the input's third stream",
         [](auto& in) { in.inputAudioStreamIndex = 2; },
         L" -map 1:2 -acodec libvo_aacenc -ab 96000 -ar 44100 -ac 2",
         {L"-map", L"1:2", L"-c:a", L"aac", L"-b:a", L"96000", L"-ar", L"44100", L"-ac", L"2"}},
        {"same as input",
         [](auto& in) { in.audioFormat = ORV_AUDIO_FORMAT_SAME_AS_INPUT; },
         L" -map 1:1 -acodec aac -ab 128000",
         {L"-map", L"1:1", L"-c:a", L"aac", L"-b:a", L"128000"}},
        {"an input without audio",
         [](auto& in) { in.inputAudioCodecName.clear(); },
         L" -map 1:1 -an",
         {L"-an"}},
        {"no audio asked for",
         [](auto& in) { in.audioFormat = ORV_AUDIO_FORMAT_UNKNOWN; },
         L" -map 1:1 -an",
         {L"-an"}},
        {"copied",
         [](auto& in) { in.audioFormat = ORV_AUDIO_FORMAT_RAW; },
         L" -map 1:1 -acodec copy",
         {L"-map", L"1:1", L"-c:a", L"copy"}},
        {"an AAC input and no bit rate",
         [](auto& in) {
             // With a bit rate of 0 the AAC encoder is given 128k. A sample rate or channel count
             // of 0 leaves out -ar or -ac.
             in.audioBitrate = 0;
             in.audioSampleRate = 0;
             in.audioChannels = 0;
         },
         L" -map 1:1 -acodec libvo_aacenc -ab 128k",
         {L"-map", L"1:1", L"-c:a", L"aac", L"-b:a", L"128k"}},
        {"MP3",
         [](auto& in) {
             in.audioFormat = ORV_AUDIO_FORMAT_MP3;
             in.audioSampleRate = 0;
             in.audioChannels = 0;
         },
         L" -map 1:1 -acodec libmp3lame -ab 96000",
         {L"-map", L"1:1", L"-c:a", L"libmp3lame", L"-b:a", L"96000"}},
        {"Vorbis: no codec in the classic text",
         [](auto& in) {
             in.audioFormat = ORV_AUDIO_FORMAT_VORBIS;
             in.audioBitrate = 0;
             in.audioSampleRate = 0;
             in.audioChannels = 0;
             // Here no bit rate is written at all. The classic part ends in a blank of its own, so
             // the whole text has two blanks before -f, and the comparison is exact about them.
             in.inputAudioCodecId = 0;
         },
         L" -map 1:1 ",
         {L"-map", L"1:1", L"-c:a", L"libvorbis"}},
        // The classic road named the codec of its own list of formats only; the current one
        // names every format's encoder.
        {"M4A: the container's codec in the classic text",
         [](auto& in) { in.audioFormat = ORV_AUDIO_FORMAT_M4A; },
         L" -map 1:1 -ab 96000 -ar 44100 -ac 2",
         {L"-map", L"1:1", L"-c:a", L"aac", L"-b:a", L"96000", L"-ar", L"44100", L"-ac", L"2"}},
        {"AC3: the container's codec in the classic text",
         [](auto& in) { in.audioFormat = ORV_AUDIO_FORMAT_AC3; },
         L" -map 1:1 -ab 96000 -ar 44100 -ac 2",
         {L"-map", L"1:1", L"-c:a", L"ac3", L"-b:a", L"96000", L"-ar", L"44100", L"-ac", L"2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conversion::TGpuMuxInput in = MuxInput();
        c.change(in);
        const conversion::TGpuMuxCommand command = conversion::BuildGpuMuxCommand(in);
        // The picture's part is the same in all cases: stream 0 of the GPU's file, copied and not
        // encoded again.
        const std::wstring head =
            L"-y -i \"/tmp/orv1-2-0001.tmp\" -i \"/media/in put.mp4\" "
            L"-map 0:0 -vcodec copy";
        EXPECT_EQ(command.classicText,
                  head + c.classicAudio + L" -f mp4 -threads 0 \"/media/out.mp4\"");
        std::vector<std::wstring> current = {
            L"-y",   L"-i",  L"/tmp/orv1-2-0001.tmp", L"-i", L"/media/in put.mp4", L"-map", L"0:0",
            L"-c:v", L"copy"};
        current.insert(current.end(), c.currentAudio.begin(), c.currentAudio.end());
        current.insert(current.end(), {L"-f", L"mp4", L"-movflags", L"+faststart", L"-threads",
                                       L"0", L"file:/media/out.mp4"});
        EXPECT_EQ(command.currentArgs, tool_arguments::RestrictedInputs(current));
    }
}

// A colon near the start of a name can make the tool take what precedes it for a protocol, such as
// "c" in c:out.flv. The current list therefore puts "file:" first, while the classic text keeps
// the quoted name as it is.
TEST(GpuMuxCommandTest, FlashVideoAndNamesTheToolWouldMisread) {
    conversion::TGpuMuxInput in = MuxInput();
    in.videoFormat = ORV_VIDEO_FORMAT_FLV;
    in.inputFileName = "-odd:name.mp4";
    in.outputFileName = "c:out.flv";
    const conversion::TGpuMuxCommand command = conversion::BuildGpuMuxCommand(in);
    EXPECT_NE(command.classicText.find(L" -f flv -threads 0 \"c:out.flv\""), std::wstring::npos);
    const std::vector<std::wstring>& args = command.currentArgs;
    // Index 12 is read next, so a shorter list has to stop the test here.
    ASSERT_GE(args.size(), 13u);
    // In the plain list the second input's name is at index 4; the restricted form puts eight more
    // entries before it.
    EXPECT_EQ(args[12], L"file:-odd:name.mp4");
    EXPECT_EQ(args.back(), L"file:c:out.flv");
    // The four entries before the output's name. They show that FLV gets no -movflags, which the
    // MP4 command has between the container and -threads.
    EXPECT_EQ(std::vector<std::wstring>(args.end() - 5, args.end() - 1),
              (std::vector<std::wstring>{L"-f", L"flv", L"-threads", L"0"}));
}

}  // namespace
