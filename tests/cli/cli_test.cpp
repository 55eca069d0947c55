// The muravel program end to end, as a user runs it.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media_fixtures.h"

namespace fs = std::filesystem;
using fixtures::Quoted;

namespace {

// Needs MURAVEL_BIN_DIR in the environment. The registration test also looks for the example host
// in the directory of this path.
fs::path Program() { return fs::path(std::getenv("MURAVEL_BIN_DIR")) / "muravel"; }

// The video is stream 0 and the audio stream 1, as the probe test expects. The two seconds matter
// to the hangup test, which waits for the first of them and sends its signal during the second.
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
        // A directory of its own for the program's temporary files: several tests check that it is
        // empty afterwards, so nothing else may be written there.
        fs::create_directories(m_dir / "tmp");
    }
    void TearDown() override {
        // A failed removal is reported here instead of thrown, so it does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Runs muravel with `arguments` (already quoted), standard error into standard output.
    std::string Muravel(const std::string& arguments, int* status) {
        // With both streams in one text the tests can look for a message without knowing where it
        // was written. In return, a test that parses the whole text as JSON, as the probe test
        // does, also fails on any stray warning.
        return fixtures::Run({{fixtures::TempDirectoryVariable(), (m_dir / "tmp").string()}},
                             Quoted(Program()) + " " + arguments + " 2>&1", status);
    }
    fs::path m_dir;
};

TEST_F(CliTest, ProbeJsonAgreesWithFfprobe) {
    int status = -1;
    const std::string text = Muravel("probe --json " + Quoted(Clip()), &status);
    ASSERT_EQ(status, 0) << text;
    const nlohmann::json probe = nlohmann::json::parse(text);
    // What ffprobe says of the same file is the yardstick for format name and duration, so these
    // two do not depend on how the clip was encoded.
    const nlohmann::json reference = nlohmann::json::parse(
        fixtures::Run(fixtures::Tool("ffprobe") + " -v error -show_format -show_streams -of json " +
                      Quoted(Clip())));
    EXPECT_EQ(probe["OriginalFileFormat"], reference["format"]["format_name"]);
    // ffprobe prints the duration as a string with six decimals, hence the std::stod and a
    // tolerance of one millionth.
    EXPECT_NEAR(probe["Duration"].get<double>(),
                std::stod(reference["format"]["duration"].get<std::string>()), 1e-6);
    EXPECT_EQ(probe["OriginalVideoCodec"], "h264");
    EXPECT_EQ(probe["OriginalVideoWidth"], 320);
    EXPECT_EQ(probe["OriginalAudioSampleRate"], 44100);
    EXPECT_EQ(probe["LastError"], 0);
    ASSERT_EQ(probe["VideoStreams"].size(), 1u);
    ASSERT_EQ(probe["AudioStreams"].size(), 1u);
    // The index counts over all streams of the file, not over the audio streams: the first audio
    // stream has 1 because the video is 0.
    EXPECT_EQ(probe["AudioStreams"][0]["nIndex"], 1);
}

TEST_F(CliTest, ConvertWritesTheOutputAndSaysSo) {
    const fs::path output = m_dir / "out.mkv";
    int status = -1;
    const std::string text =
        Muravel("convert " + Quoted(Clip()) + " " + Quoted(output) + " --size 160x120", &status);
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("converted"), std::string::npos) << text;
    const nlohmann::json probe = nlohmann::json::parse(fixtures::Run(
        fixtures::Tool("ffprobe") + " -v error -show_streams -of json " + Quoted(output)));
    ASSERT_EQ(probe["streams"].size(), 2u);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(probe["streams"][0]["width"], 160);
    // Checked before the second conversion, so what is found here can only come from the first.
    EXPECT_TRUE(fs::is_empty(m_dir / "tmp"));

    // The same through the direct entry.
    const fs::path direct = m_dir / "direct.mkv";
    // The same input, size and container, so --direct is the one difference between the two runs.
    const std::string directText = Muravel(
        "convert " + Quoted(Clip()) + " " + Quoted(direct) + " --size 160x120 --direct", &status);
    ASSERT_EQ(status, 0) << directText;
    const nlohmann::json directProbe = nlohmann::json::parse(fixtures::Run(
        fixtures::Tool("ffprobe") + " -v error -show_streams -of json " + Quoted(direct)));
    EXPECT_EQ(directProbe["streams"].size(), 2u);
}

TEST_F(CliTest, WithoutAGpuTheProbeSaysSoAndConvertUsesTheCpu) {
    int status = -1;
    // No device here: the GPU library, present or not, offers no GPU outside its software mode.
    const std::string report = Muravel("gpu", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_NE(report.find("CUDA available: no\n"), std::string::npos) << report;
    EXPECT_NE(report.find("GPU usable: no\n"), std::string::npos) << report;
    EXPECT_NE(report.find("GPU formats: 6 21 22 31 41 42\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" U\n"), std::string::npos) << report;

    const fs::path output = m_dir / "out.mp4";
    // --gpu is a wish and not a condition: the conversion must end with status 0, say that no GPU
    // was usable, and show no sign of having taken the GPU road.
    const std::string text = Muravel(
        "convert " + Quoted(Clip()) + " " + Quoted(output) + " --video h264-main --gpu", &status);
    ASSERT_EQ(status, 0) << text;
    EXPECT_NE(text.find("no usable GPU"), std::string::npos) << text;
    EXPECT_EQ(text.find("GPU road by"), std::string::npos) << text;
    const nlohmann::json probe = nlohmann::json::parse(fixtures::Run(
        fixtures::Tool("ffprobe") + " -v error -show_streams -of json " + Quoted(output)));
    EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
}

TEST_F(CliTest, TheExampleHostCreatesTheRegisteredConverterByProgId) {
    // Passed to all four runs below. They are separate processes and share the registration
    // through this variable alone; its place in m_dir also lets TearDown remove it.
    const fixtures::TEnvironment registry = {{"MURAVEL_REGISTRY", (m_dir / "registry").string()}};
    int status = -1;
    std::string text = fixtures::Run(registry, Quoted(Program()) + " register 2>&1", &status);
    ASSERT_EQ(status, 0) << text;
    // The host lies next to muravel in the same directory.
    const fs::path example = Program().parent_path() / "muravel-host-example";
    text = fixtures::Run(
        registry,
        Quoted(example) + " " + Quoted(Clip()) + " " + Quoted(m_dir / "hosted.mp4") + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_TRUE(fs::exists(m_dir / "hosted.mp4"));
    text = fixtures::Run(registry, Quoted(Program()) + " unregister 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    // "a" and "b" are no real files. The message asked for below shows that the host stops at the
    // missing registration and not at the missing input.
    text = fixtures::Run(registry, Quoted(example) + " a b 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("not registered"), std::string::npos) << text;
}

TEST_F(CliTest, FailuresNameTheErrorCode) {
    int status = -1;
    // H.263 knows a few fixed picture sizes, such as 176x144 and 352x288, and 640x360 is none of
    // them.
    std::string text = Muravel("convert " + Quoted(Clip()) + " " + Quoted(m_dir / "x.3gp") +
                                   " --video h263 --size 640x360",
                               &status);
    // Failures of the converter leave as 10 plus its code: 13 stands for code 3 here, and 19 below
    // for code 9.
    EXPECT_EQ(status, 13) << text;
    EXPECT_NE(text.find("ORV_CONVERTER_ERROR_INVALID_PRESET"), std::string::npos) << text;

    // The stream is a temporary and closes with the statement, so the file is complete before the
    // probe opens it.
    std::ofstream(m_dir / "junk.mp4") << "not media at all";
    text = Muravel("probe " + Quoted(m_dir / "junk.mp4"), &status);
    EXPECT_EQ(status, 19) << text;
    EXPECT_NE(text.find("ORV_CONVERTER_ERROR_DECODE_FAILED"), std::string::npos) << text;

    text = Muravel("convert " + Quoted(Clip()) + " " + Quoted(m_dir / "y.mp4") + " --video nope",
                   &status);
    // An unknown value is refused by the command line itself, with status 2 and no converter code
    // in it.
    EXPECT_EQ(status, 2) << text;
}

#if !defined(_WIN32)
// The stops by POSIX signals (Ctrl-C, hangup, terminate, kill), sent to a muravel of our own
// fork; Windows has no such signals.

// A muravel started in the background with `arguments` and its progress as JSON lines, its
// standard output and error in `log`, and the stop signals as an interactive shell gives them:
// default handling, or ignored for `ignored`.
pid_t StartMuravel(const fs::path& tmp, const std::vector<std::string>& arguments,
                   const fs::path& log, int ignored = 0) {
    // The caller has to wait for the returned process. A failed fork gives -1, which the tests
    // catch by asserting that the result is above 0.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set before execv, because default and ignored signals stay so in the new program.
        // Whatever the test runner itself had set would otherwise be inherited.
        for (int stop : {SIGINT, SIGTERM, SIGHUP})
            ::signal(stop, stop == ignored ? SIG_IGN : SIG_DFL);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::freopen(log.c_str(), "w", stdout);
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        // execv takes pointers that are not const, though it does not change the texts. They lead
        // into `arguments`, which lives until the program is replaced.
        std::vector<char*> argv{const_cast<char*>("muravel")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // WaitForProgress reads its progress from these JSON lines in the log.
        for (const char* argument : {"--progress", "json"})
            argv.push_back(const_cast<char*>(argument));
        // execv needs the closing null and returns only if it failed. The child then leaves by
        // _exit, so that it does not run the exit handlers or flush the buffers copied from the
        // test process.
        argv.push_back(nullptr);
        ::execv(Program().c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Also used while muravel is still writing, so the last line may be cut short. A file that does
// not exist yet gives an empty text.
std::string ReadText(const fs::path& path) {
    std::ifstream text(path);
    return std::string((std::istreambuf_iterator<char>(text)), {});
}

// The first child of `pid`. The tool is started by the runner's waiter thread: look through every
// thread's children.
pid_t FindTool(pid_t pid) {
    // With an error_code a process that has already gone gives an empty walk and the result 0, not
    // an exception.
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        // Linux lists in this file the children started by that one thread, separated by spaces.
        // For a thread without any, the extraction fails and the next thread is tried.
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        if (children >> child) return child;
    }
    return 0;
}

// The JSON progress lines of `text` (other lines left out).
std::vector<nlohmann::json> ProgressLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // The log also takes standard error and the closing message, which are not JSON.
        if (line.empty() || line.front() != '{') continue;
        // A line caught half written does not parse and is dropped; the next reading of the log
        // sees it whole.
        nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        if (!object.is_discarded()) lines.push_back(std::move(object));
    }
    return lines;
}

// `seconds` is the position in the media, not the time that has passed.
bool ProgressReached(const std::string& text, double seconds) {
    for (const nlohmann::json& line : ProgressLines(text))
        if (line["time"].get<double>() >= seconds) return true;
    return false;
}

// Waits until the progress shown in `log` reaches one second of media and the tool runs (the limit
// only guards a broken build); returns the tool.
pid_t WaitForProgress(pid_t pid, const fs::path& log) {
    pid_t tool = 0;
    // 6000 rounds of 10 ms are a minute at least. The loop goes on when the progress is there but
    // no tool is found, and gives 0 at the limit, which the tests treat as a failure.
    for (int i = 0; i < 6000 && tool == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ProgressReached(ReadText(log), 1.0)) tool = FindTool(pid);
    }
    return tool;
}

// Ctrl-C, the end of the terminal session and a request to terminate.
class CliStopTest : public CliTest, public ::testing::WithParamInterface<int> {};

TEST_P(CliStopTest, StopsTheToolThroughCloseAndLeavesNoTemporaryFile) {
    // 8-bit PCM goes through a temporary WAV first; the realtime filter keeps the tool busy.
    const fs::path input =
        fixtures::Media("cli_long_u8.avi",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=30 -f lavfi -i "
                        "sine=sample_rate=22050:duration=30 -c:v mpeg4 -c:a pcm_u8");
    const fs::path log = m_dir / "out.txt";
    // No shell takes part here, so the paths are not quoted, and "-filter:v realtime" is one
    // argument despite its space.
    const pid_t pid = StartMuravel(m_dir / "tmp",
                                   {"convert", input.string(), (m_dir / "cut.mp4").string(),
                                    "--video", "h264-high", "--extra", "-filter:v realtime"},
                                   log);
    ASSERT_GT(pid, 0);
    const pid_t tool = WaitForProgress(pid, log);
    ASSERT_GT(tool, 0) << "no tool found";
    // The condition that gives the later check its meaning: a directory that was empty from the
    // start would prove nothing about the cleaning up.
    ASSERT_FALSE(fs::is_empty(m_dir / "tmp")) << "no temporary WAV to remove";
    ::kill(pid, GetParam());
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program has to catch the signal and leave by itself. Had the signal ended it, WIFEXITED
    // would be false and the message would name the signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // The same status for all three signals. It is the shell's customary 128 + 2 for an interrupt.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // Signal 0 sends nothing and only asks whether the process exists. A tool that has ended but
    // was not waited for still counts as existing, so muravel has to have collected it before
    // leaving.
    EXPECT_NE(::kill(tool, 0), 0) << "the tool survived";
    EXPECT_TRUE(fs::is_empty(m_dir / "tmp"));
    // What is left at the output's name, if anything, plays.
    const fs::path cut = m_dir / "cut.mp4";
    // Both outcomes are allowed, no file or a readable one; a torn file at the output's name is
    // not.
    if (fs::exists(cut)) {
        int probeStatus = -1;
        const std::string probe = fixtures::Run(
            fixtures::Tool("ffprobe") + " -v error -show_streams -of json " + Quoted(cut),
            &probeStatus);
        EXPECT_EQ(probeStatus, 0) << "an unreadable file is left";
        EXPECT_NE(probe.find("\"codec_type\": \"video\""), std::string::npos) << probe;
    }
    // Nor may a file beginning with ".cut." stay beside the output. rfind gives 0 exactly when the
    // name starts that way.
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_NE(entry.path().filename().string().rfind(".cut.", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             // A GNU function that gives the name without its "SIG", so the tests
                             // end in INT, TERM and HUP.
                             return std::string(sigabbrev_np(signal.param));
                         });

TEST_F(CliTest, AHangupTheProgramWasToldToIgnoreStopsNothing) {
    // As under nohup: the conversion goes on to its end.
    const fs::path log = m_dir / "out.txt";
    const fs::path output = m_dir / "whole.mp4";
    // The last argument makes the child ignore SIGHUP before muravel starts, as nohup does. The
    // program must leave that as it finds it and not put a handler of its own there.
    const pid_t pid = StartMuravel(m_dir / "tmp",
                                   {"convert", Clip().string(), output.string(), "--video",
                                    "h264-high", "--extra", "-filter:v realtime"},
                                   log, SIGHUP);
    ASSERT_GT(pid, 0);
    // Returns at one second of the clip's two, and the realtime filter holds the rest back, so the
    // signal arrives while there is still work to cut short.
    ASSERT_GT(WaitForProgress(pid, log), 0) << "no tool found";
    ::kill(pid, SIGHUP);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("converted"), std::string::npos);
    // csv=p=0 leaves out the section's name, so the output is the bare number that std::stod
    // needs.
    const std::string duration =
        fixtures::Run(fixtures::Tool("ffprobe") +
                      " -v error -show_entries format=duration -of csv=p=0 " + Quoted(output));
    // The full two seconds, with a margin for the audio, which comes in whole frames. A conversion
    // cut off at the signal would be nearer to one second.
    EXPECT_NEAR(std::stod(duration), 2.0, 0.1);
}

TEST_F(CliTest, TheFilesOfAKilledConversionGoWithTheNextOne) {
    // Long enough that the WAV stage and the compressor run for a while; the APE road writes its
    // WAV file in the temporary directory (the MP3 road streams it).
    const fs::path input =
        fixtures::Media("cli_long_audio.m4a",
                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=120 -ac 2 "
                        "-c:a aac -b:a 32k");
    const fs::path tmp = m_dir / "tmp";
    const pid_t pid = StartMuravel(
        tmp, {"convert", input.string(), (m_dir / "killed.ape").string()}, m_dir / "out.txt");
    ASSERT_GT(pid, 0);
    // Killed as soon as the WAV stage has written something (the limit only guards a broken
    // build).
    auto wavWritten = [&] {
        // muravel is creating and removing files here at the same time, so errors of the walk are
        // taken as values and must not throw.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(tmp, error)) {
            // An empty file is not enough: the kill has to strike while the WAV is being written,
            // not before.
            if (entry.path().extension() == ".wav" && entry.file_size(error) > 0) return true;
        }
        return false;
    };
    // Asks every millisecond, since the stage is short, and gives up after 60000 rounds, a minute
    // at least.
    for (int i = 0; i < 60000 && !wavWritten(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so muravel has no chance to remove its own files. That is what
    // leaves something for the next run to find.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Without a file left behind, the empty directory at the end would say nothing about the next
    // run.
    ASSERT_FALSE(fs::is_empty(tmp)) << "the conversion ended before it was killed";

    const fs::path output = m_dir / "next.ape";
    // Muravel passes the same "tmp" as the killed run had, which is how this conversion comes
    // across the leftovers.
    std::string text = Muravel("convert " + Quoted(Clip()) + " " + Quoted(output), &status);
    ASSERT_EQ(status, 0) << text;
    // The names are gathered into one string so that a failure shows which files stayed, where
    // is_empty would only say that some did.
    std::string left;
    for (const auto& entry : fs::directory_iterator(tmp))
        left += entry.path().filename().string() + " ";
    EXPECT_EQ(left, "");
    // These options print the bare value, one line per stream. Exactly "ape\n" therefore also
    // shows that the clip's video was not carried over.
    EXPECT_EQ(fixtures::Run(fixtures::Tool("ffprobe") +
                            " -v error -show_entries stream=codec_name -of default=nw=1:nk=1 " +
                            Quoted(output)),
              "ape\n");
}
#endif

}  // namespace
