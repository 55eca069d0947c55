/*
 * Opens real files through the converter and checks its return value, its last error and the state
 * it leaves. Fixtures are made by ffmpeg and the results compared with ffprobe or with known
 * numbers. Refused input must leave no streams and no duration, and the same object must still
 * open a good file afterwards. The return value alone does not tell success: some calls give S_OK
 * while the last error holds the reason why nothing was opened. The final test reads the format
 * catalogue without opening a file.
 */
#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "converter_fixture.h"
#include "media_fixtures.h"
#include "platform/path_text.h"
#include "platform/text.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;
using fixtures::Media;

namespace {

// Two seconds of picture and mono tone; the closing space lets codec options follow directly.
const std::string kClip =
    "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 ";

// Several tests share this file under one name, so a test that needs it damaged or renamed has to
// work on a copy.
fs::path H264Mp4() {
    return Media("h264_aac.mp4", kClip + "-c:v libx264 -preset ultrafast -c:a aac");
}

// A record's text as the interfaces hand it out: absent text reads as empty.
std::string Utf8(const TRecordText& text) { return text.value_or(""); }
std::u16string Utf16(const TRecordText& text) { return platform::Utf8ToUtf16Lossy(Utf8(text)); }

com::CBstr Name(const fs::path& path) { return com::CBstr(*platform::Utf8ToUtf16(path.string())); }

// ffprobe's reading of the file as JSON, the independent witness for what Open reports.
nlohmann::json Probe(const fs::path& file) {
    return nlohmann::json::parse(fixtures::Run(fixtures::Tool("ffprobe") +
                                               " -v error -show_format -show_streams -of json " +
                                               fixtures::Quoted(file)));
}

// Adds to the converter fixture the steps that each test repeats: opening by path, reading the
// last error, and checking that nothing is left open.
class OpenTest : public ConverterTest {
  protected:
    HRESULT OpenFile(const fs::path& file) {
        com::CBstr name = Name(file);
        return m_object->Open(name.Get());
    }
    // Starts from the internal error, so a getter that wrote nothing could not pass for success.
    TORVConverterErrorCode LastError() {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
        EXPECT_EQ(m_object->GetConverterLastError(&code), S_OK);
        return code;
    }
    // Asks through the public getters, which must succeed and report zeros even after a failed
    // Open.
    void ExpectNothingOpened() {
        ULONG count = 99;
        EXPECT_EQ(m_object->GetInputVideoStreamCount(&count), S_OK);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(m_object->GetInputAudioStreamCount(&count), S_OK);
        EXPECT_EQ(count, 0u);
        // Starts below zero so that the final check proves the getter wrote its result.
        double duration = -5;
        EXPECT_EQ(m_object->get_Duration(&duration), S_OK);
        EXPECT_EQ(duration, 0.0);
    }
};

}  // namespace

// Compares the file with ffprobe's reading field by field, first in the object's own records and
// then through the stream getters.
TEST_F(OpenTest, ReportsWhatFfprobeSeesInAnH264AacFile) {
    const fs::path file = H264Mp4();
    ASSERT_EQ(OpenFile(file), S_OK);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    const nlohmann::json probe = Probe(file);
    const auto& streams = probe["streams"];
    const auto video = std::find_if(streams.begin(), streams.end(),
                                    [](const auto& s) { return s["codec_type"] == "video"; });
    const auto audio = std::find_if(streams.begin(), streams.end(),
                                    [](const auto& s) { return s["codec_type"] == "audio"; });
    // Both iterators are dereferenced below, so the test has to end here if either kind of stream
    // is missing.
    ASSERT_NE(video, streams.end());
    ASSERT_NE(audio, streams.end());

    EXPECT_EQ(Utf8(m_object->m_input.m_bstrOriginalFileFormat), probe["format"]["format_name"]);
    // ffprobe gives the duration as text with six decimals, hence the conversion and the
    // tolerance.
    EXPECT_NEAR(m_object->m_input.m_dDuration,
                std::stod(probe["format"]["duration"].get<std::string>()), 1e-6);
    EXPECT_EQ(Utf8(m_object->m_input.m_bstrOriginalVideoCodec), (*video)["codec_name"]);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoCodecId, ORV_MEDIA_CODEC_ID_H264);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoWidth, (*video)["width"]);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoHeight, (*video)["height"]);
    EXPECT_EQ(m_object->m_input.m_dOriginalVideoFrameRate, 25.0);
    // 320 by 240 with square pixels, both divided by 80, is 4:3.
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoDARx, 4);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoDARy, 3);
    EXPECT_EQ(Utf8(m_object->m_input.m_bstrOriginalAudioCodec), (*audio)["codec_name"]);
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioCodecId, ORV_MEDIA_CODEC_ID_AAC);
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioSampleRate,
              std::stoi((*audio)["sample_rate"].get<std::string>()));
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioChannels, (*audio)["channels"]);
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioBitrate,
              std::stoi((*audio)["bit_rate"].get<std::string>()));

    // The stream records, through the interface.
    TORVVideoStreamOptions videoStream{};
    ASSERT_EQ(m_object->GetInputVideoStream(0, &videoStream), S_OK);
    EXPECT_EQ(videoStream.nIndex, (*video)["index"]);
    // The format type and the native type come from two different enumerations: the converter's
    // list of formats and its list of codec ids.
    EXPECT_EQ(videoStream.nFormatType, ORV_VIDEO_FORMAT_H264_MAIN);
    EXPECT_EQ(videoStream.nNativeFormatType, ORV_MEDIA_CODEC_ID_H264);
    EXPECT_EQ(videoStream.dFrameRate, 25.0);
    TORVAudioStreamOptions audioStream{};
    ASSERT_EQ(m_object->GetInputAudioStream(0, &audioStream), S_OK);
    EXPECT_EQ(audioStream.nFormatType, ORV_AUDIO_FORMAT_AAC);
    EXPECT_EQ(audioStream.nChannels, 1);
    // The file has one audio stream, so 1 is the first index out of range. A bad index and a null
    // pointer are told apart by their codes.
    EXPECT_EQ(m_object->GetInputAudioStream(1, &audioStream), E_INVALIDARG);
    EXPECT_EQ(m_object->GetInputAudioStream(0, nullptr), E_POINTER);
    EXPECT_EQ(m_object->m_input.m_inputStreams.video[0].codecName, "h264");

    // Default tags: the title from the file name, the current year, the configured comment.
    EXPECT_EQ(Utf16(m_object->m_tags.m_bstrTitle), u"h264_aac");
    // A lower bound is enough here, as the file carries no date and the year comes from the clock.
    EXPECT_GE(m_object->m_tags.m_nYear, 2024);
    EXPECT_TRUE(m_object->m_tags.m_bstrComment.has_value());
    // MPEG-2 raw output is refused for this input.
    EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_RAW, 0, 0, 0, 0), S_FALSE);
}

// Sets an output stream, an extra command line and a time interval, each of which must be accepted
// first, and then expects Open to have dropped them all. Settings for a conversion therefore have
// to be made after Open.
TEST_F(OpenTest, OpenStartsFromAResetState) {
    TORVAudioStreamOptions request{};
    request.nFormatType = ORV_AUDIO_FORMAT_MP3;
    ASSERT_EQ(m_object->AddOutputAudioFormat(0, request), S_OK);
    com::CBstr extra(u"-threads 1");
    ASSERT_EQ(m_object->SetExVideoOptions(CMD_FFMEPG_ADDITIONAL, extra.Get(), nullptr), S_OK);
    ASSERT_EQ(m_object->SetTimeInterval(3.0, 4.0), S_OK);
    ASSERT_EQ(OpenFile(H264Mp4()), S_OK);
    EXPECT_TRUE(m_object->m_outputStreams.audio.empty());
    // The option set by CMD_FFMEPG_ADDITIONAL is kept under this name; after Open it reads as
    // empty.
    EXPECT_EQ(ReadOption(m_object->m_videoOptions, L"FFMPEG_ADDITIONAL_CMD_LINE"), L"");
    EXPECT_EQ(m_object->m_output.m_dStartOffset, 0.0);
    // An interval that is not set has the duration -1.0 and not 0, while its offset is 0.
    EXPECT_EQ(m_object->m_output.m_dIntervalDuration, -1.0);
}

TEST_F(OpenTest, TheBestVideoStreamComesFirst) {
    // Stream 1 carries the default disposition and so is the best video stream.
    const fs::path file = Media("two_video.mkv",
                                "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                                "testsrc2=size=320x240:rate=25:duration=1 -map 0 -map 1 -c:v mpeg4 "
                                "-disposition:v:0 0 -disposition:v:1 default");
    ASSERT_EQ(OpenFile(file), S_OK);
    ASSERT_EQ(m_object->m_input.m_inputStreams.video.size(), 2u);
    EXPECT_EQ(m_object->m_input.m_nInputVideoStreamIndex, 1);
    // The list is ordered by rank, but nIndex keeps the stream's place in the file, so entry 0
    // holds index 1. A position in the list must not be used as a stream index.
    EXPECT_EQ(m_object->m_input.m_inputStreams.video[0].options.nIndex, 1);
    EXPECT_EQ(m_object->m_input.m_inputStreams.video[0].options.nWidth, 320);
    EXPECT_EQ(m_object->m_input.m_inputStreams.video[1].options.nIndex, 0);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoWidth, 320);
    // No audio is shown by -1, because 0 would name the first stream.
    EXPECT_EQ(m_object->m_input.m_nInputAudioStreamIndex, -1);
    EXPECT_FALSE(m_object->m_input.m_bstrOriginalAudioCodec.has_value());
}

// The counterpart of the H.264 test, where the same request for raw output gives S_FALSE.
TEST_F(OpenTest, Mpeg2VideoAllowsRawOutput) {
    const fs::path file = Media("mpeg2.mpg", kClip + "-c:v mpeg2video -c:a mp2 -f mpeg");
    ASSERT_EQ(OpenFile(file), S_OK);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoCodecId, ORV_MEDIA_CODEC_ID_MPEG2VIDEO);
    EXPECT_EQ(m_object->m_input.m_inputStreams.video[0].options.nFormatType,
              ORV_VIDEO_FORMAT_MPEG2VIDEO);
    EXPECT_EQ(m_object->m_input.m_inputStreams.audio[0].options.nFormatType, ORV_AUDIO_FORMAT_MP2);
    // S_FALSE also counts as success for the SUCCEEDED macro, so the result is compared with S_OK
    // exactly.
    EXPECT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_RAW, 0, 0, 0, 0), S_OK);
}

TEST_F(OpenTest, PcmWaveBitRateComesFromItsSampleFormat) {
    const fs::path file =
        Media("pcm.wav", "-f lavfi -i sine=sample_rate=22050:duration=1 -ac 2 -c:a pcm_s16le");
    ASSERT_EQ(OpenFile(file), S_OK);
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioCodecId, ORV_MEDIA_CODEC_ID_PCM_S16LE);
    // Channels times sample rate times bits per sample: 2 * 22,050 * 16 = 705,600 bits per second.
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioBitrate, 2 * 22050 * 16);
    EXPECT_EQ(m_object->m_input.m_inputStreams.audio[0].options.nFormatType,
              ORV_AUDIO_FORMAT_PCM_S16LE);
    EXPECT_EQ(m_object->m_input.m_nInputVideoStreamIndex, -1);
    EXPECT_EQ(Utf8(m_object->m_input.m_bstrOriginalFileFormat), "wav");
}

// The display aspect is the width times the sample aspect, over the height. With 16/15 the width
// 720 becomes 768, and 768:576 reduces to 4:3; with square pixels 720:576 reduces to 5:4.
TEST_F(OpenTest, DisplayAspectFollowsTheSampleAspect) {
    struct Case {
        const char* name;
        const char* filter;
        int darX, darY;
    };
    for (const Case& c :
         {Case{"sar16_15.mp4", "setsar=16/15", 4, 3}, Case{"sar1_1.mp4", "setsar=1", 5, 4}}) {
        // Each filter needs a file name of its own, since the fixtures are kept by name.
        const fs::path file = Media(
            c.name, std::string("-f lavfi -i testsrc=size=720x576:rate=25:duration=0.4 -vf ") +
                        c.filter + " -c:v mpeg4");
        ASSERT_EQ(OpenFile(file), S_OK) << c.name;
        EXPECT_EQ(m_object->m_input.m_nOriginalVideoDARx, c.darX) << c.name;
        EXPECT_EQ(m_object->m_input.m_nOriginalVideoDARy, c.darY) << c.name;
    }
}

// Three seconds at 25 frames make 75 frames, the last one at 74 / 25 = 2.96 seconds, so the scan
// arrives at 2 and not 3. Without B-frames the frames are stored in the order they are shown.
TEST_F(OpenTest, RawH264WithoutContainerDurationIsScanned) {
    const fs::path file = Media("raw.h264",
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -c:v libx264 "
                                "-preset ultrafast -bf 0 -f h264");
    ASSERT_EQ(OpenFile(file), S_OK);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    // The scan counts whole seconds up to the last frame's time stamp.
    EXPECT_EQ(m_object->m_input.m_dDuration, 2.0);
    EXPECT_EQ(Utf8(m_object->m_input.m_bstrOriginalVideoCodec), "h264");
}

TEST_F(OpenTest, ProtectedWindowsMediaAudioIsRefused) {
    const fs::path plain = Media("wma.asf", "-f lavfi -i sine=duration=1 -c:a wmav2 -f asf");
    // The unchanged file has to open first; only then does the later refusal prove that the
    // inserted bytes caused it.
    ASSERT_EQ(OpenFile(plain), S_OK);
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioCodecId, ORV_MEDIA_CODEC_ID_WMAV2);

    // The same file with a content encryption object's GUID inside its first bytes.
    const fs::path protectedFile = fs::path(plain).replace_filename("wma_protected.asf");
    // Overwrites a copy that an interrupted earlier run may have left beside the fixture.
    fs::copy_file(plain, protectedFile, fs::copy_options::overwrite_existing);
    {
        // Opened for reading and writing, because writing alone would empty the file. The block's
        // end flushes the change before Open reads it.
        std::fstream file(protectedFile, std::ios::in | std::ios::out | std::ios::binary);
        const unsigned char encryption[16] = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                              0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
        // Goes to the middle and overwrites what is there, so the file keeps its size: in a file
        // of 20,000 bytes the identifier would occupy bytes 10,000 to 10,015.
        file.seekp(static_cast<std::streamoff>(fs::file_size(plain) / 2));
        file.write(reinterpret_cast<const char*>(encryption), sizeof encryption);
    }
    com::CBstr before(u"kept");
    // Planted directly in the object to show that a failed Open does not replace the input name.
    m_object->m_bstrInputFileName = before;
    EXPECT_EQ(OpenFile(protectedFile), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_DECODE_FAILED);
    EXPECT_EQ(m_object->m_bstrInputFileName.View(), u"kept");
    // The title left by the first, successful Open must be gone: a failure clears the tags
    // although it keeps the name.
    EXPECT_FALSE(m_object->m_tags.m_bstrTitle.has_value());
    fs::remove(protectedFile);
}

// This refusal differs from that of a damaged file: Open returns S_OK, the reason is in the last
// error only, and the streams are empty, yet title and input name are set. A caller has to read
// the last error as well as the result.
TEST_F(OpenTest, ACodecTextWithDrmIsUnsupported) {
    // An unknown fourcc has no decoder: its text is the tag itself, "DRM1 / 0x314D5244".
    const fs::path file = Media("drm_tag.avi",
                                "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 -c:v mpeg4 "
                                "-vtag DRM1 -strict -1");
    ASSERT_EQ(OpenFile(file), S_OK);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_UNSUPPORTED_CODEC);
    ExpectNothingOpened();
    EXPECT_EQ(Utf16(m_object->m_tags.m_bstrTitle), u"drm_tag");
    EXPECT_FALSE(m_object->m_bstrInputFileName.IsNull());
}

// Covers a container and two codecs of their own: the audio is resampled from 44,100 to 22,050 Hz
// and encoded as ADPCM, and both ids must be recognised.
TEST_F(OpenTest, FlvWithAdpcmAudio) {
    const fs::path file = Media("clip.flv", kClip + "-c:v flv1 -c:a adpcm_swf -ar 22050");
    ASSERT_EQ(OpenFile(file), S_OK);
    EXPECT_EQ(Utf8(m_object->m_input.m_bstrOriginalFileFormat), "flv");
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoCodecId, ORV_MEDIA_CODEC_ID_FLV1);
    EXPECT_EQ(m_object->m_input.m_nOriginalAudioCodecId, ORV_MEDIA_CODEC_ID_ADPCM_SWF);
}

// Puts one object through a row of failures of different kinds and then opens a valid file with
// it, so state left by any of them would show at the end.
TEST_F(OpenTest, BadInputFailsAndLeavesTheObjectUsable) {
    const fs::path dir = fixtures::OwnTestDirectory("muravel-bad-input");
    const fs::path empty = dir / "empty.mp4";
    std::ofstream(empty).close();
    const fs::path random = dir / "random.bin";
    {
        std::ofstream out(random, std::ios::binary);
        // The multiplication wraps at 32 bits and the top byte is written, which gives scattered
        // but repeatable bytes: 0, 158, 60 and so on.
        for (int i = 0; i < 65536; ++i) out.put(static_cast<char>((i * 2654435761u) >> 24));
    }
    const fs::path truncated = dir / "truncated.mp4";
    {
        const fs::path whole = H264Mp4();
        fs::copy_file(whole, truncated);
        // ffmpeg writes the MP4 index at the end of the file by default, so the first third has
        // media data but nothing that describes it.
        fs::resize_file(truncated, fs::file_size(whole) / 3);
    }
    // Characters that mean something to a shell; Windows allows no double quote in a name.
#if defined(_WIN32)
    const std::u16string strangeTitle = u"-a 'b' %c%; & ^ ü";
#else
    // Begins with a dash, as a command option does, and holds quotes, a dollar sign, a semicolon
    // and a letter outside ASCII.
    const std::u16string strangeTitle = u"-a \"b\" $c; ü";
#endif
    const fs::path strangeName = dir / platform::Utf16Path(strangeTitle + u".mp4");
    fs::copy_file(H264Mp4(), strangeName);

    for (const fs::path& bad : {empty, random, truncated}) {
        EXPECT_EQ(OpenFile(bad), E_FAIL) << bad;
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_DECODE_FAILED) << bad;
        ExpectNothingOpened();
    }
    // A name that is not valid UTF-16 cannot reach the media library.
    const char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    // Built from UTF-16 directly, as valid UTF-8 has no way to express half a surrogate pair.
    com::CBstr badName(unpaired);
    EXPECT_EQ(m_object->Open(badName.Get()), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_DECODE_FAILED);
    // A name part longer than the system allows.
    com::CBstr longName(std::u16string(1100, u'x'));
    // Such a name is reported as invalid and not as a missing file.
    EXPECT_EQ(m_object->Open(longName.Get()), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME);

    // No name at all is no failed call: the result is S_OK and only the last error says that the
    // input is undefined.
    EXPECT_EQ(m_object->Open(nullptr), S_OK);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE);

    ASSERT_EQ(OpenFile(strangeName), S_OK);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    // The title is the file name without its extension, so an exact match shows that no character
    // was lost or escaped on the way.
    EXPECT_EQ(Utf16(m_object->m_tags.m_bstrTitle), strangeTitle);
    fs::remove_all(dir);
}

// What is no readable regular file is refused before the media library sees it: a FIFO or a
// device would keep it waiting for good.
#if !defined(_WIN32)
// POSIX only: FIFOs, sockets, devices and permission bits are its kinds of files; and Windows
// refuses a long name itself, below the 2,000 characters of the next test.
TEST_F(OpenTest, WhatIsNoReadableRegularFileIsRefusedByKind) {
    // The address of the test object and the process id keep concurrent runs apart; whatever an
    // earlier run left under the same name is removed next.
    const fs::path dir =
        fs::temp_directory_path() /
        ("muravel-kinds-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
         std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fifo = dir / "fifo.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socketPath = dir / "socket.mp4";
    // Only the file that bind creates matters here, so the socket never listens. It is closed
    // after the last case.
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit sun_path, which is 108 bytes on Linux. A longer one would be cut and the
    // socket made under another name, so the directory's name must stay short.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // A name that leads to nothing gives the undefined-file error; one that leads to the wrong
    // kind of file, or that the system rejects for its length, gives the invalid-name error.
    const struct {
        const char* name;
        fs::path input;
        TORVConverterErrorCode code;
    } cases[] = {
        {"missing", dir / "missing.mp4", ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE},
        {"in a missing directory", dir / "nowhere" / "x.mp4",
         ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE},
        {"a directory", dir, ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
        {"a FIFO", fifo, ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
        {"a socket", socketPath, ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
        {"a character device", "/dev/zero", ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
        {"longer than the system allows", dir / std::string(5000, 'x'),
         ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A blocked Open fails the test instead of hanging it: its future is then left behind,
        // since destroying it would wait for the Open.
        auto* opened = new std::future<HRESULT>(
            std::async(std::launch::async, [this, name = c.input] { return OpenFile(name); }));
        // The task has its own copy of the path, because after a timeout it may still run when the
        // table is gone.
        if (opened->wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "Open did not return";
            return;
        }
        // get waits for the task to finish and passes on any exception. The object can then be
        // read from this thread, and deleting the future no longer blocks.
        const HRESULT result = opened->get();
        delete opened;
        EXPECT_EQ(result, E_FAIL);
        EXPECT_EQ(LastError(), c.code);
        ExpectNothingOpened();
    }
    ::close(socketFd);

    const fs::path unreadable = dir / "unreadable.mp4";
    fs::copy_file(H264Mp4(), unreadable);
    fs::permissions(unreadable, fs::perms::none);
    // Root reads files whatever their permission bits say, so the check would fail for it without
    // cause.
    if (::geteuid() == 0) {
        std::cout << "[ SKIPPED  ] an unreadable file: root reads it anyway\n";
    } else {
        EXPECT_EQ(OpenFile(unreadable), E_FAIL);
        // The file exists and is of the right kind, so it gets an error of its own, apart from
        // missing and invalid names.
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_OPEN_FAILED);
        ExpectNothingOpened();
    }
    fs::remove_all(dir);
}

// A long name is the system's to refuse: 2,000 characters of nested directories open.
TEST_F(OpenTest, ALongNameOpens) {
    fs::path dir = fs::temp_directory_path() /
                   ("muravel-long-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) +
                    std::to_string(::getpid()));
    // Kept because dir is about to grow; removing the top removes the whole nest. Each level adds
    // 101 bytes, a slash and 100 letters, and stays within the limit for a single name. From 60
    // bytes, 20 levels reach 2,080, and the file name brings it to 2,089.
    const fs::path top = dir;
    while (dir.native().size() < 2000) dir /= std::string(100, 'd');
    fs::create_directories(dir);
    const fs::path file = dir / "clip.mp4";
    fs::copy_file(H264Mp4(), file);
    ASSERT_GE(file.native().size(), 2000u);
    EXPECT_EQ(OpenFile(file), S_OK);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(m_object->m_input.m_nOriginalVideoCodecId, ORV_MEDIA_CODEC_ID_H264);
    fs::remove_all(top);
}
#endif

// The counts depend on the encoders of the ffmpeg in use, so another installation may need other
// numbers.
TEST_F(ConverterTest, CatalogueOfThisInstallation) {
    ULONG count = 0;
    ASSERT_EQ(m_object->GetNumberOfSupportedVideoFormats(&count), S_OK);
    EXPECT_EQ(count, 24u);  // mpeg4, msmpeg4v2 and libx264 are all installed here
    TORVVideoFormatType format{};
    EXPECT_EQ(m_object->GetSupportedVideoFormatByIndex(0, &format), S_OK);
    EXPECT_EQ(format, ORV_VIDEO_FORMAT_SAME_AS_INPUT);
    // With 24 formats the last index is 23. Index 24 is no error here: the call gives S_OK and the
    // unknown format, so a loop over the catalogue should be bounded by the count.
    EXPECT_EQ(m_object->GetSupportedVideoFormatByIndex(24, &format), S_OK);
    EXPECT_EQ(format, ORV_VIDEO_FORMAT_UNKNOWN);
    ASSERT_EQ(m_object->GetNumberOfSupportedAudioFormats(&count), S_OK);
    EXPECT_EQ(count, 18u);
    TORVAudioFormatType audio{};
    EXPECT_EQ(m_object->GetSupportedAudioFormatByIndex(18, &audio), S_OK);
    EXPECT_EQ(audio, ORV_AUDIO_FORMAT_UNKNOWN);
    EXPECT_EQ(m_object->GetNumberOfSupportedAudioFormats(nullptr), E_POINTER);

    com::CBstr name;
    EXPECT_EQ(m_object->GetCodecByFormat(ORV_VIDEO_FORMAT_MOV, name.Receive()), S_OK);
    EXPECT_EQ(name.View(), u"MPEG-4");
    EXPECT_EQ(m_object->GetCodecByFormat(ORV_VIDEO_FORMAT_RAW, name.Receive()), S_OK);
    EXPECT_EQ(name.View(), u"Same as input");
    EXPECT_EQ(m_object->GetVideoFormatName(ORV_VIDEO_FORMAT_WEBM, name.Receive()), S_OK);
    EXPECT_EQ(name.View(), u"WebM");
    // A format value without a name in the catalogue still succeeds and yields the text "UNKNOWN".
    EXPECT_EQ(m_object->GetAudioFormatName(ORV_AUDIO_FORMAT_VORBIS, name.Receive()), S_OK);
    EXPECT_EQ(name.View(), u"UNKNOWN");
    TORVMediaContainerType container{};
    TORVMediaCodecType codec{};
    // The codec behind MOV is H.264, although the name shown for that format above is "MPEG-4";
    // the name must not be used to find the codec.
    EXPECT_EQ(m_object->ExposeVideoFormat(ORV_VIDEO_FORMAT_MOV, &container, &codec), S_OK);
    EXPECT_EQ(container, ORV_MEDIA_CONTAINER_MOV);
    EXPECT_EQ(codec, ORV_MEDIA_CODEC_ID_H264);
    EXPECT_EQ(m_object->ExposeVideoFormat(ORV_VIDEO_FORMAT_MOV, nullptr, &codec), E_POINTER);

    // Before any Open there are no input streams.
    EXPECT_EQ(m_object->GetInputVideoStreamCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    TORVVideoStreamOptions stream{};
    // Unlike the catalogue, the stream getter rejects an index past the end, and with no file open
    // even 0 is past it.
    EXPECT_EQ(m_object->GetInputVideoStream(0, &stream), E_INVALIDARG);
}
