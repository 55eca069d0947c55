/*
 * Checks the converter's settings from their defaults through changes, clearing and reset, without
 * opening a media file. The tests call the converter's methods and then read its members directly,
 * which shows what was stored even where the return value alone would not. Where a setting depends
 * on the input, they write the input fields themselves. The clearing and reset tests first move
 * values away from their defaults, so that both what is restored and what is kept can be seen.
 */
#include <string>
#include <vector>

#include "com/bstr.h"
#include "converter_fixture.h"

namespace {

// Builds a stream request whose nIndex of 99 is a marker: the index passed to AddOutputVideoFormat
// must replace it, while nId 7 must survive. Fields not set here are zero from the braces.
TORVVideoStreamOptions VideoRequest(TORVVideoFormatType format) {
    TORVVideoStreamOptions options{};
    options.nId = 7;
    options.nIndex = 99;
    options.nWidth = 640;
    options.nHeight = 480;
    options.nBitRate = 800000;
    options.dFrameRate = 25.0;
    options.nFormatType = format;
    return options;
}

// The audio counterpart, with the same marker of 99 in nIndex.
TORVAudioStreamOptions AudioRequest(TORVAudioFormatType format) {
    TORVAudioStreamOptions options{};
    options.nId = 3;
    options.nIndex = 99;
    options.nBitRate = 128000;
    options.nSampleRate = 44100;
    options.nChannels = 2;
    options.nFormatType = format;
    return options;
}

std::wstring Option(const COptionsHolder& options, const wchar_t* name) {
    return ReadOption(options, name);
}

}  // namespace

TEST_F(ConverterTest, StartsWithTheDefaultSettings) {
    const CVideoConverter& c = *m_object;
    EXPECT_EQ(c.m_output.m_nOutputVideoFormat, ORV_VIDEO_FORMAT_MPEG4);
    EXPECT_EQ(c.m_output.m_nOutputVideoWidth, 352);
    EXPECT_EQ(c.m_output.m_nOutputVideoHeight, 240);
    // Compared exactly, without a tolerance, so a default that differs only in its last digit
    // fails.
    EXPECT_EQ(c.m_output.m_dOutputVideoFrameRate, 29.970029970029973);
    EXPECT_EQ(c.m_output.m_nOutputVideoBitrate, 1500000);
    EXPECT_EQ(c.m_output.m_nOutputAudioFormat, ORV_AUDIO_FORMAT_AAC);
    EXPECT_EQ(c.m_output.m_nOutputAudioBitrate, 0);
    EXPECT_EQ(c.m_output.m_dStartOffset, 0.0);
    EXPECT_EQ(c.m_output.m_dIntervalDuration, -1.0);
    // No stream is chosen yet. -1 cannot clash with a real choice, because the methods that add
    // output streams refuse negative indexes.
    EXPECT_EQ(c.m_input.m_nInputVideoStreamIndex, -1);
    EXPECT_EQ(c.m_input.m_nInputAudioStreamIndex, -1);
    EXPECT_EQ(c.m_lastError.Get(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(c.Road(), nullptr);
    EXPECT_TRUE(c.m_hConversionMutex);
    const std::size_t videoKeys =
        c.m_videoOptions.With([](const TOptionsMap& m) { return m.size(); });
    const std::size_t audioKeys =
        c.m_audioOptions.With([](const TOptionsMap& m) { return m.size(); });
    EXPECT_EQ(videoKeys, 3u);  // same quality, additional command line, tool dialect
    EXPECT_EQ(audioKeys, 0u);
    // Starts as an error so that reading success below proves the call wrote it.
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    EXPECT_EQ(m_object->GetConverterLastError(&code), S_OK);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(m_object->GetConverterLastError(nullptr), E_POINTER);
}

TEST_F(ConverterTest, RawVideoIsOnlyAcceptedForMpeg2InputButAlwaysStored) {
    // S_FALSE still passes the SUCCEEDED macro, so a caller has to compare with S_OK to notice
    // that raw video does not suit the input. The settings are stored all the same.
    EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_RAW, 720, 576, 25.0, 4000000),
              S_FALSE);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoFormat, ORV_VIDEO_FORMAT_RAW);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoWidth, 720);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoBitrate, 4000000);

    // Stands in for an opened MPEG-2 file; the same request now returns S_OK.
    m_object->m_input.m_nOriginalVideoCodecId = ORV_MEDIA_CODEC_ID_MPEG2VIDEO;
    EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_RAW, 720, 576, 25.0, 4000000), S_OK);
    m_object->m_input.m_nOriginalVideoCodecId = ORV_MEDIA_CODEC_ID_H264;
    EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_H264_MAIN, -5, 0, 0.0, 0), S_OK);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoWidth, -5);  // stored unchecked

    EXPECT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, 192000, 48000, 1), S_OK);
    EXPECT_EQ(m_object->m_output.m_nOutputAudioSampleRate, 48000);
    EXPECT_EQ(m_object->SetTimeInterval(1.5, 10.0), S_OK);
    EXPECT_EQ(m_object->m_output.m_dIntervalDuration, 10.0);
}

TEST_F(ConverterTest, OutputVideoListHoldsOneStream) {
    // An unknown format counts as success although nothing is added, so S_OK alone does not mean
    // that the list grew.
    EXPECT_EQ(m_object->AddOutputVideoFormat(2, VideoRequest(ORV_VIDEO_FORMAT_UNKNOWN)), S_OK);
    EXPECT_TRUE(m_object->m_outputStreams.video.empty());  // format -1 is never stored

    EXPECT_EQ(m_object->AddOutputVideoFormat(2, VideoRequest(ORV_VIDEO_FORMAT_H264_HIGH)), S_OK);
    ASSERT_EQ(m_object->m_outputStreams.video.size(), 1u);
    // This reference is used only before the next add, so it cannot be left pointing at an entry
    // that has moved.
    const TVideoStreamEntry& entry = m_object->m_outputStreams.video[0];
    EXPECT_EQ(entry.options.nIndex, 2);  // the input stream chosen replaces nIndex
    EXPECT_EQ(entry.options.nId, 7);
    EXPECT_EQ(entry.options.dFrameRate, 25.0);
    EXPECT_TRUE(entry.codecName.empty());

    // E_OUTOFMEMORY here means that the list is full, not that memory ran out: one video stream is
    // the limit.
    EXPECT_EQ(m_object->AddOutputVideoFormat(3, VideoRequest(ORV_VIDEO_FORMAT_MPEG4)),
              E_OUTOFMEMORY);
    // The list is still full, so E_INVALIDARG shows that the index is checked first.
    EXPECT_EQ(m_object->AddOutputVideoFormat(-1, VideoRequest(ORV_VIDEO_FORMAT_MPEG4)),
              E_INVALIDARG);
    EXPECT_EQ(m_object->m_outputStreams.video.size(), 1u);
}

TEST_F(ConverterTest, OutputAudioListHolds128Streams) {
    EXPECT_EQ(m_object->AddOutputAudioFormat(-4, AudioRequest(ORV_AUDIO_FORMAT_AAC)), E_INVALIDARG);
    // Fills the list with indexes 0 to 127. ASSERT_EQ ends the test at the first refusal, so entry
    // 127 is read below only if it exists.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(m_object->AddOutputAudioFormat(i, AudioRequest(ORV_AUDIO_FORMAT_AAC)), S_OK) << i;
    EXPECT_EQ(m_object->m_outputStreams.audio[127].options.nIndex, 127);
    EXPECT_EQ(m_object->AddOutputAudioFormat(1, AudioRequest(ORV_AUDIO_FORMAT_AAC)), E_OUTOFMEMORY);
    // With the list full, even an unknown format is refused, so the room check comes before the
    // format is looked at.
    EXPECT_EQ(m_object->AddOutputAudioFormat(1, AudioRequest(ORV_AUDIO_FORMAT_UNKNOWN)),
              E_OUTOFMEMORY);
    // The argument check comes before the full-list check.
    EXPECT_EQ(m_object->AddOutputAudioFormat(-1, AudioRequest(ORV_AUDIO_FORMAT_AAC)), E_INVALIDARG);
    EXPECT_EQ(m_object->m_outputStreams.audio.size(), 128u);
}

// Each clear call must touch only its own side. Video, audio and the interval all get values other
// than the defaults first, so a clear that reached too far would show.
TEST_F(ConverterTest, ClearingOutputsRestoresDefaultsAndEmptiesOptionValues) {
    com::CBstr name(u"SAME_VIDEO_QUALITY"), value(u"yes");
    ASSERT_EQ(m_object->SetExtendedVideoOptions(name.Get(), value.Get(), nullptr), S_OK);
    ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_WEBM, 1280, 720, 30.0, 2000000),
              S_OK);
    ASSERT_EQ(m_object->AddOutputVideoFormat(0, VideoRequest(ORV_VIDEO_FORMAT_WEBM)), S_OK);
    ASSERT_EQ(m_object->AddOutputAudioFormat(1, AudioRequest(ORV_AUDIO_FORMAT_OGG)), S_OK);
    ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_OGG, 96000, 22050, 1), S_OK);
    ASSERT_EQ(m_object->SetTimeInterval(1.0, 2.0), S_OK);
    // Set by hand, as no file is open; 0 and 1 differ from the cleared value of -1.
    m_object->m_input.m_nInputVideoStreamIndex = 0;
    m_object->m_input.m_nInputAudioStreamIndex = 1;

    EXPECT_EQ(m_object->ClearOutputVideoFormats(), S_OK);
    EXPECT_TRUE(m_object->m_outputStreams.video.empty());
    EXPECT_EQ(m_object->m_outputStreams.audio.size(), 1u);
    // Clearing is not quite a return to the starting state: the format becomes unknown, whereas a
    // new converter has MPEG4. The size, frame rate and bit rate do go back to their starting
    // values.
    EXPECT_EQ(m_object->m_output.m_nOutputVideoFormat, ORV_VIDEO_FORMAT_UNKNOWN);
    EXPECT_EQ(m_object->m_input.m_nInputVideoStreamIndex, -1);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoWidth, 352);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoHeight, 240);
    EXPECT_EQ(m_object->m_output.m_dOutputVideoFrameRate, 29.970029970029973);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoBitrate, 1500000);
    // Only the value is emptied. The three keys stay, and they are what makes an option name
    // known, so options can be set again afterwards.
    EXPECT_EQ(Option(m_object->m_videoOptions, L"SAME_VIDEO_QUALITY"), L"");
    EXPECT_EQ(m_object->m_videoOptions.With([](const TOptionsMap& m) { return m.size(); }), 3u);
    // The audio and the interval stay as they were.
    EXPECT_EQ(m_object->m_output.m_nOutputAudioFormat, ORV_AUDIO_FORMAT_OGG);
    EXPECT_EQ(m_object->m_output.m_nOutputAudioSampleRate, 22050);
    EXPECT_EQ(m_object->m_input.m_nInputAudioStreamIndex, 1);
    EXPECT_EQ(m_object->m_output.m_dStartOffset, 1.0);

    EXPECT_EQ(m_object->ClearOutputAudioFormats(), S_OK);
    EXPECT_TRUE(m_object->m_outputStreams.audio.empty());
    EXPECT_EQ(m_object->m_output.m_nOutputAudioFormat, ORV_AUDIO_FORMAT_UNKNOWN);
    EXPECT_EQ(m_object->m_input.m_nInputAudioStreamIndex, -1);
    EXPECT_EQ(m_object->m_output.m_nOutputAudioBitrate, 0);
    EXPECT_EQ(m_object->m_output.m_nOutputAudioSampleRate, 0);
    EXPECT_EQ(m_object->m_output.m_nOutputAudioChannels, 0);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoFormat, ORV_VIDEO_FORMAT_UNKNOWN);
    EXPECT_EQ(m_object->m_output.m_dIntervalDuration, 2.0);
}

// A reset drops the output streams and option values along with the input's data, so a caller has
// to give them again afterwards. The time interval and the tags survive it.
TEST_F(ConverterTest, ResetInputInfoClearsInputAndRequestsButKeepsSettings) {
    ASSERT_EQ(m_object->AddOutputAudioFormat(1, AudioRequest(ORV_AUDIO_FORMAT_OGG)), S_OK);
    com::CBstr extra(u"-threads 2"), title(u"T");
    ASSERT_EQ(m_object->SetExVideoOptions(CMD_FFMEPG_ADDITIONAL, extra.Get(), nullptr), S_OK);
    ASSERT_EQ(m_object->put_Title(title.Get()), S_OK);
    ASSERT_EQ(m_object->SetTimeInterval(2.0, 3.0), S_OK);
    m_object->m_input.m_nOriginalVideoCodecId = 28;
    m_object->m_input.m_nOriginalAudioCodecId = 86017;
    m_object->m_input.m_dDuration = 12.5;
    m_object->m_input.m_nOriginalVideoWidth = 640;
    // Planted so that the success code read after the reset shows that the old error was cleared.
    m_object->m_lastError.Set(ORV_CONVERTER_ERROR_OPEN_FAILED);

    m_object->ResetInputInfo();

    EXPECT_TRUE(m_object->m_outputStreams.audio.empty());
    EXPECT_EQ(Option(m_object->m_videoOptions, L"FFMPEG_ADDITIONAL_CMD_LINE"), L"");
    EXPECT_EQ(m_object->m_input.m_dDuration, 0.0);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoWidth, 0);
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioCodecId, 0);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoCodecId, 28);  // kept for later opens without video
    EXPECT_EQ(m_object->m_lastError.Get(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(m_object->m_output.m_dStartOffset, 2.0);
    EXPECT_EQ(m_object->m_tags.m_bstrTitle.value_or(""), "T");
}

TEST_F(ConverterTest, TagsAreCopiedInAndOut) {
    // A made-up non-null pointer: finding null afterwards proves that get_Title wrote the result
    // for a missing tag. It must never be read or freed.
    BSTR out = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(m_object->get_Title(&out), S_OK);
    EXPECT_EQ(out, nullptr);
    // A null result pointer is accepted by this text getter, while get_Track below answers
    // E_POINTER.
    EXPECT_EQ(m_object->get_Comment(nullptr), S_OK);

    // Letters outside ASCII test the text conversion both ways; the last character takes two
    // UTF-16 units, a surrogate pair.
    com::CBstr artist(u"Ärtist \U0001F3B5");
    ASSERT_EQ(m_object->put_Artist(artist.Get()), S_OK);
    com::CBstr copy;
    ASSERT_EQ(m_object->get_Artist(copy.Receive()), S_OK);
    EXPECT_EQ(copy.View(), artist.View());
    // The caller gets a string of its own, not the pointer it passed in.
    EXPECT_NE(copy.Get(), artist.Get());
    // Null removes the tag, leaving no value rather than an empty text.
    ASSERT_EQ(m_object->put_Artist(nullptr), S_OK);
    EXPECT_FALSE(m_object->m_tags.m_bstrArtist.has_value());

    LONG year = -1;
    ASSERT_EQ(m_object->put_Year(2026), S_OK);
    ASSERT_EQ(m_object->get_Year(&year), S_OK);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(m_object->get_Track(nullptr), E_POINTER);
}
