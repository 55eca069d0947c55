// A converter with an opened input, a private temporary directory and polling to the end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "converter/converter_fixture.h"
#include "media_fixtures.h"
#include "platform/text.h"

namespace conversion_test {

namespace fs = std::filesystem;

inline com::CBstr Name(const fs::path& path) {
    return com::CBstr(*platform::Utf8ToUtf16(path.string()));
}

inline nlohmann::json Probe(const fs::path& file) {
    int status = 0;
    const std::string text =
        fixtures::Run(fixtures::Tool("ffprobe") + " -v error -show_format -show_streams -of json " +
                          fixtures::Quoted(file),
                      &status);
    return status == 0 ? nlohmann::json::parse(text) : nlohmann::json();
}

inline std::vector<nlohmann::json> StreamsOf(const nlohmann::json& probe, const char* type) {
    std::vector<nlohmann::json> streams;
    if (probe.contains("streams"))
        for (const auto& stream : probe["streams"])
            if (stream["codec_type"] == type) streams.push_back(stream);
    return streams;
}

// Two seconds of test picture and tone.
inline fs::path Clip(const std::string& name, const std::string& encoding,
                     const std::string& size = "320x240", double seconds = 2) {
    const std::string length = std::to_string(seconds);
    return fixtures::Media(
        name, "-f lavfi -i testsrc=size=" + size + ":rate=25:duration=" + length +
                  " -f lavfi -i sine=frequency=440:sample_rate=44100:" + "duration=" + length +
                  " " + encoding);
}

// What a stopped conversion may leave at its output's name: nothing, or a file whose video the
// media tools read. No temporary file of it stays beside the output.
inline void ExpectNothingOrPlayable(const fs::path& output) {
    if (fs::exists(output)) {
        const nlohmann::json probe = Probe(output);
        EXPECT_FALSE(probe.empty()) << output << " is left, and unreadable";
        EXPECT_FALSE(StreamsOf(probe, "video").empty()) << output << " is left without video";
    }
    for (const auto& entry : fs::directory_iterator(output.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind("." + output.stem().string() + ".", 0), 0u)
            << entry.path() << " is left";
}

inline fs::path H264Clip() {
    return Clip("road_h264_aac.mp4", "-c:v libx264 -preset ultrafast -c:a aac");
}

struct TPollResult {
    std::vector<double> times;                  // every value a poll gave before the end
    std::vector<TORVConverterErrorCode> codes;  // every non-zero code a poll gave
    bool ended = false;
};

class ConversionTest : public ConverterTest {
  protected:
    void SetUp() override {
        ConverterTest::SetUp();
        m_dir =
            fs::temp_directory_path() / ("muravel-road-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "tmp");
        // The component's temporary files go here, so that a test sees every one of them.
        m_savedTmp = std::getenv(fixtures::TempDirectoryVariable())
                         ? std::getenv(fixtures::TempDirectoryVariable())
                         : "";
        ::setenv(fixtures::TempDirectoryVariable(), (m_dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        ConverterTest::TearDown();
        if (m_savedTmp.empty())
            ::unsetenv(fixtures::TempDirectoryVariable());
        else
            ::setenv(fixtures::TempDirectoryVariable(), m_savedTmp.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    HRESULT OpenFile(const fs::path& file) { return m_object->Open(Name(file).Get()); }
    HRESULT Save(const fs::path& output) { return m_object->Save(Name(output).Get()); }
    fs::path Output(const std::string& name) const { return m_dir / name; }
    // ThreadSanitizer's runtime in a stand-in tool killed as it starts leaves its own scratch
    // file ("tsan.rodata.PID") in the temporary directory: that one is not the component's.
    bool TempDirectoryEmpty() const {
        for (const auto& entry : fs::directory_iterator(m_dir / "tmp"))
            if (!entry.path().filename().string().starts_with("tsan.")) return false;
        return true;
    }

    TORVConverterErrorCode LastError() {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
        EXPECT_EQ(m_object->GetConverterLastError(&code), S_OK);
        return code;
    }

    // Polls every few milliseconds until the end (the limit only keeps a broken build from
    // hanging), or until `stop` says so for the latest result.
    template <typename Stop>
    TPollResult PollUntil(Stop stop) {
        TPollResult result;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            double time = 0;
            TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
            EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
            if (code != ORV_CONVERTER_ERROR_SUCCESS) result.codes.push_back(code);
            if (time == -1.0) {
                result.ended = true;
                return result;
            }
            result.times.push_back(time);
            if (stop(result)) return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the conversion did not end";
        return result;
    }
    TPollResult PollToEnd() {
        return PollUntil([](const TPollResult&) { return false; });
    }

    fs::path m_dir;
    std::string m_savedTmp;
};

}  // namespace conversion_test
