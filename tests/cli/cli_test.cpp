// The muravel program end to end, as a user runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "media_fixtures.h"

namespace fs = std::filesystem;
using fixtures::Quoted;

namespace {

fs::path Program() { return fs::path(std::getenv("MURAVEL_BIN_DIR")) / "muravel"; }

fs::path Clip() {
    return fixtures::Media("cli_clip.mp4",
                           "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                           "sine=sample_rate=44100:duration=2 -c:v libx264 -preset ultrafast "
                           "-c:a aac");
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir =
            fs::temp_directory_path() / ("muravel-cli-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "tmp");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Runs muravel with `arguments` (already quoted), standard error into standard output.
    std::string Muravel(const std::string& arguments, int* status) {
        return fixtures::Run(
            "TMPDIR=" + Quoted(m_dir / "tmp") + " " + Quoted(Program()) + " " + arguments + " 2>&1",
            status);
    }
    fs::path m_dir;
};

TEST_F(CliTest, ProbeJsonAgreesWithFfprobe) {
    int status = -1;
    const std::string text = Muravel("probe --json " + Quoted(Clip()), &status);
    ASSERT_EQ(status, 0) << text;
    const nlohmann::json probe = nlohmann::json::parse(text);
    const nlohmann::json reference = nlohmann::json::parse(
        fixtures::Run("ffprobe -v error -show_format -show_streams -of json " + Quoted(Clip())));
    EXPECT_EQ(probe["OriginalFileFormat"], reference["format"]["format_name"]);
    EXPECT_NEAR(probe["Duration"].get<double>(),
                std::stod(reference["format"]["duration"].get<std::string>()), 1e-6);
    EXPECT_EQ(probe["OriginalVideoCodec"], "h264");
    EXPECT_EQ(probe["OriginalVideoWidth"], 320);
    EXPECT_EQ(probe["OriginalAudioSampleRate"], 44100);
    EXPECT_EQ(probe["LastError"], 0);
    ASSERT_EQ(probe["VideoStreams"].size(), 1u);
    ASSERT_EQ(probe["AudioStreams"].size(), 1u);
    EXPECT_EQ(probe["AudioStreams"][0]["nIndex"], 1);
}

TEST_F(CliTest, ConvertWritesTheOutputAndSaysSo) {
    const fs::path output = m_dir / "out.mkv";
    int status = -1;
    const std::string text =
        Muravel("convert " + Quoted(Clip()) + " " + Quoted(output) + " --size 160x120", &status);
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("converted"), std::string::npos) << text;
    const nlohmann::json probe = nlohmann::json::parse(
        fixtures::Run("ffprobe -v error -show_streams -of json " + Quoted(output)));
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][0]["width"], 160);
    EXPECT_TRUE(fs::is_empty(m_dir / "tmp"));

    // The same through the direct entry.
    const fs::path direct = m_dir / "direct.mkv";
    const std::string directText = Muravel(
        "convert " + Quoted(Clip()) + " " + Quoted(direct) + " --size 160x120 --direct", &status);
    ASSERT_EQ(status, 0) << directText;
    const nlohmann::json directProbe = nlohmann::json::parse(
        fixtures::Run("ffprobe -v error -show_streams -of json " + Quoted(direct)));
    EXPECT_EQ(directProbe["streams"].size(), 2u);
}

TEST_F(CliTest, TheExampleHostCreatesTheRegisteredConverterByProgId) {
    const std::string registry = "MURAVEL_REGISTRY=" + Quoted(m_dir / "registry") + " ";
    int status = -1;
    std::string text = fixtures::Run(registry + Quoted(Program()) + " register 2>&1", &status);
    ASSERT_EQ(status, 0) << text;
    const fs::path example = Program().parent_path() / "muravel-host-example";
    text = fixtures::Run(registry + Quoted(example) + " " + Quoted(Clip()) + " " +
                             Quoted(m_dir / "hosted.mp4") + " 2>&1",
                         &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_TRUE(fs::exists(m_dir / "hosted.mp4"));
    text = fixtures::Run(registry + Quoted(Program()) + " unregister 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    text = fixtures::Run(registry + Quoted(example) + " a b 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("not registered"), std::string::npos) << text;
}

TEST_F(CliTest, FailuresNameTheErrorCode) {
    int status = -1;
    std::string text = Muravel("convert " + Quoted(Clip()) + " " + Quoted(m_dir / "x.3gp") +
                                   " --video h263 --size 640x360",
                               &status);
    EXPECT_EQ(status, 13) << text;
    EXPECT_NE(text.find("ORV_CONVERTER_ERROR_INVALID_PRESET"), std::string::npos) << text;

    std::ofstream(m_dir / "junk.mp4") << "not media at all";
    text = Muravel("probe " + Quoted(m_dir / "junk.mp4"), &status);
    EXPECT_EQ(status, 19) << text;
    EXPECT_NE(text.find("ORV_CONVERTER_ERROR_DECODE_FAILED"), std::string::npos) << text;

    text = Muravel("convert " + Quoted(Clip()) + " " + Quoted(m_dir / "y.mp4") + " --video nope",
                   &status);
    EXPECT_EQ(status, 2) << text;
}

TEST_F(CliTest, CtrlCStopsTheToolAndLeavesNoTemporaryFile) {
    // 8-bit PCM goes through a temporary WAV first; the realtime filter keeps the tool busy.
    const fs::path input =
        fixtures::Media("cli_long_u8.avi",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=30 -f lavfi -i "
                        "sine=sample_rate=22050:duration=30 -c:v mpeg4 -c:a pcm_u8");
    const fs::path log = m_dir / "out.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
        ::freopen(log.c_str(), "w", stdout);
        ::execl(Program().c_str(), "muravel", "convert", input.c_str(), (m_dir / "cut.mp4").c_str(),
                "--video", "h264-high", "--extra", "-filter:v realtime", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Wait until the conversion has made progress (the limit only guards a broken build). The
    // tool is started by the runner's waiter thread: look through every thread's children.
    auto findTool = [pid] {
        std::error_code error;
        for (const auto& task :
             fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            std::ifstream children(task.path() / "children");
            pid_t child = 0;
            if (children >> child) return child;
        }
        return pid_t{0};
    };
    pid_t tool = 0;
    for (int i = 0; i < 6000 && tool == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream text(log);
        const std::string content((std::istreambuf_iterator<char>(text)), {});
        if (content.find("0:01 /") != std::string::npos) tool = findTool();
    }
    ASSERT_GT(tool, 0) << "no tool found";
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(::kill(tool, 0), 0) << "the tool survived";
    EXPECT_TRUE(fs::is_empty(m_dir / "tmp"));
    // What is left at the output's name, if anything, plays.
    const fs::path cut = m_dir / "cut.mp4";
    if (fs::exists(cut)) {
        int probeStatus = -1;
        const std::string probe =
            fixtures::Run("ffprobe -v error -show_streams -of json " + Quoted(cut), &probeStatus);
        EXPECT_EQ(probeStatus, 0) << "an unreadable file is left";
        EXPECT_NE(probe.find("\"codec_type\": \"video\""), std::string::npos) << probe;
    }
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_NE(entry.path().filename().string().rfind(".cut.", 0), 0u) << entry.path();
}

}  // namespace
