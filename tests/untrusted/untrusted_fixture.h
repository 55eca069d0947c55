// A converter whose log is read, working in a directory of its own that is also the working
// directory (the hostile names are relative), beside the "other" file an input must never reach:
// red pictures, a 1234 Hz tone and a title of its own. The ordinary input is blue, 440 Hz and
// titled "Ordinary clip", with PCM audio so that the process road runs its pre-pass.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge_fixture.h"
#include "com/bstr.h"
#include "converter/video_converter.h"
#include "media_fixtures.h"
#include "muravel/guids.h"
#include "platform/text.h"
#include "support/local_listener.h"

namespace untrusted_test {

namespace fs = std::filesystem;

inline constexpr double kOrdinaryTone = 440.0;
inline constexpr double kOtherTone = 1234.0;
inline constexpr const char* kOtherTitle = "OTHER-FILE-TITLE";

inline fs::path OrdinaryClip() {
    return fixtures::Media(
        "untrusted_ordinary_s24.mov",
        "-f lavfi -i color=c=blue:size=160x120:rate=25:duration=2 -f lavfi -i "
        "sine=frequency=440:sample_rate=44100:duration=2 -c:v mpeg4 -c:a pcm_s24le -ac 2 "
        "-metadata title=\"Ordinary clip\"");
}

inline fs::path OtherClip() {
    return fixtures::Media(
        "untrusted_other.mp4",
        "-f lavfi -i color=c=red:size=160x120:rate=25:duration=2 -f lavfi -i "
        "sine=frequency=1234:sample_rate=44100:duration=2 -c:v mpeg4 -c:a aac -metadata "
        "title=" +
            std::string(kOtherTitle));
}

inline std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The tone of the file's audio in Hz from the zero crossings of its first channel, decoded at
// 8 kHz; nullopt when it has no audio the tool decodes.
inline std::optional<double> ToneOf(const fs::path& file) {
    const fs::path raw = file.parent_path() / (file.filename().string() + ".tone.raw");
    int status = 0;
    fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -v error -y -i " + fixtures::Quoted(file) +
                      " -vn -ac 1 -ar 8000 -f s16le " + fixtures::Quoted(raw),
                  &status);
    const std::string bytes = FileBytes(raw);
    std::error_code ignored;
    fs::remove(raw, ignored);
    const std::size_t samples = bytes.size() / 2;
    if (status != 0 || samples < 800) return std::nullopt;
    int crossings = 0;
    bool wasNegative = false;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto sample =
            static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                      (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
        const bool negative = sample < 0;
        if (i > 0 && negative != wasNegative) ++crossings;
        wasNegative = negative;
    }
    return crossings / 2.0 / (static_cast<double>(samples) / 8000.0);
}

// The mean colour of the file's first picture as red, green and blue; empty without one.
inline std::string ColourOf(const fs::path& file) {
    const fs::path raw = file.parent_path() / (file.filename().string() + ".colour.raw");
    // Quiet: a file without pictures is an answer here, not an error.
    fixtures::Run(fixtures::Tool("ffmpeg") + " -nostdin -v quiet -y -i " + fixtures::Quoted(file) +
                  " -frames:v 1 -vf scale=1:1 -f rawvideo -pix_fmt rgb24 " + fixtures::Quoted(raw));
    std::string bytes = FileBytes(raw);
    std::error_code ignored;
    fs::remove(raw, ignored);
    return bytes.size() == 3 ? bytes : std::string();
}

inline bool IsBlue(const std::string& rgb) {
    return rgb.size() == 3 && static_cast<std::uint8_t>(rgb[2]) > 150 &&
           static_cast<std::uint8_t>(rgb[0]) < 100;
}

// Every tag of the file's container and streams, as ffprobe shows them.
inline std::string TagsOf(const fs::path& file) {
    return fixtures::Run(fixtures::Tool("ffprobe") + " -v error -show_entries " +
                         "format_tags:stream_tags -of json " + fixtures::Quoted(file));
}

// Nothing of the other file is in `file`: not its title, not its tone, not its colour.
inline void ExpectNothingOfTheOther(const fs::path& file) {
    if (!fs::exists(file)) return;
    EXPECT_EQ(TagsOf(file).find(kOtherTitle), std::string::npos) << file;
    EXPECT_EQ(FileBytes(file).find(kOtherTitle), std::string::npos) << file;
    if (const std::optional<double> tone = ToneOf(file)) {
        EXPECT_GT(std::abs(*tone - kOtherTone), 100.0) << file;
    }
    const std::string colour = ColourOf(file);
    if (!colour.empty()) {
        EXPECT_FALSE(static_cast<std::uint8_t>(colour[0]) > 150 &&
                     static_cast<std::uint8_t>(colour[2]) < 100)
            << file << " shows the other file's red";
    }
}

// The roads a conversion of the ordinary input takes, by its output formats.
struct TRoad {
    const char* name;
    TORVVideoFormatType video;
    TORVAudioFormatType audio;
    int audioBitRate;
    int audioRate;
    int audioChannels;
    const char* extension;
    bool hasVideo;
};

inline constexpr TRoad kRoads[] = {
    {"the process road, with its pre-pass of the PCM audio", ORV_VIDEO_FORMAT_MPEG4,
     ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2, "mp4", true},
    {"the MP3 road", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, 128000, 44100, 2, "mp3",
     false},
    {"the APE road", ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE, 0, 0, 0, "ape", false},
};

class UntrustedInputTest : public logging_test::BridgeFixture {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        ASSERT_GT(m_listener.Port(), 0);
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
        SetBridgeLevel(5);
        void* face = nullptr;
        ASSERT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter6, &face), S_OK);
        m_face = static_cast<IVideoConverter6*>(face);
        m_object = CVideoConverter::FromUnknown(m_face);
        m_work = m_dir / "work";
        fs::create_directories(m_work / "tmp");
        const char* savedTmp = std::getenv(fixtures::TempDirectoryVariable());
        m_savedTmp = savedTmp ? savedTmp : "";
        ::setenv(fixtures::TempDirectoryVariable(), (m_work / "tmp").c_str(), 1);
        m_savedCwd = fs::current_path();
        fs::current_path(m_work);
        fs::copy_file(OtherClip(), m_work / "other.mp4");
    }
    void TearDown() override {
        if (m_face) {
            m_face->Close();
            m_face->Release();
        }
        if (!m_savedCwd.empty()) fs::current_path(m_savedCwd);
        if (m_savedTmp.empty())
            ::unsetenv(fixtures::TempDirectoryVariable());
        else
            ::setenv(fixtures::TempDirectoryVariable(), m_savedTmp.c_str(), 1);
        EXPECT_EQ(m_listener.Accepted(), 0) << "a connection was made";
        BridgeFixture::TearDown();
    }

    static com::CBstr Bstr(const std::string& utf8) {
        return com::CBstr(*platform::Utf8ToUtf16(utf8));
    }
    HRESULT Open(const std::string& name) { return m_object->Open(Bstr(name).Get()); }
    TORVConverterErrorCode LastError() {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
        EXPECT_EQ(m_object->GetConverterLastError(&code), S_OK);
        return code;
    }
    std::string Title() {
        BSTR title = nullptr;
        if (m_object->get_Title(&title) != S_OK || !title) return {};
        const com::CBstr owned(com::CBstr::Attach(title));
        return platform::Utf16ToUtf8Lossy(owned.View());
    }
    // Sets the road's formats and saves into `output`.
    HRESULT Save(const TRoad& road, const std::string& output) {
        EXPECT_EQ(m_object->SetOutputVideoFormat(road.video, road.hasVideo ? 160 : 0,
                                                 road.hasVideo ? 120 : 0, road.hasVideo ? 25 : 0,
                                                 road.hasVideo ? 200000 : 0),
                  S_OK);
        EXPECT_EQ(m_object->SetOutputAudioFormat(road.audio, road.audioBitRate, road.audioRate,
                                                 road.audioChannels),
                  S_OK);
        return m_object->Save(Bstr(output).Get());
    }
    bool LogHas(const std::wstring& part) const {
        for (const std::wstring& line : LogLines())
            if (line.find(part) != std::wstring::npos) return true;
        return false;
    }

    // Runs the conversion to its end; the non-zero codes its polls gave.
    std::vector<TORVConverterErrorCode> PollToEnd() {
        std::vector<TORVConverterErrorCode> codes;
        for (int polls = 0; polls < 24000; ++polls) {
            double time = 0;
            TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
            EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
            if (code != ORV_CONVERTER_ERROR_SUCCESS) codes.push_back(code);
            if (time == -1.0) return codes;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the conversion did not end";
        return codes;
    }

    test_support::CLocalListener m_listener;
    IVideoConverter6* m_face = nullptr;
    CVideoConverter* m_object = nullptr;
    fs::path m_work;
    fs::path m_savedCwd;
    std::string m_savedTmp;
};

}  // namespace untrusted_test
