// The muravel program's conventions and messages, as a user and a script meet them: each case
// runs the real program on generated media and judges its exit status, which stream carries
// which text, and what it left on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "media_fixtures.h"

namespace fs = std::filesystem;
using fixtures::Quoted;

namespace {

// Runs the real program through a shell on small generated clips and judges its exit status, its
// two output streams and the files it leaves. The runs go through Muravel, which fills in the
// placeholders, points the temporary directory into the case's own directory and returns status,
// output and errors as a TRun. The table holds the cases that one command line and one expected
// text can express. The tests after it look further, into output files, tags, JSON or a changed
// environment.
fs::path Program() { return fs::path(std::getenv("MURAVEL_BIN_DIR")) / "muravel"; }

// Cases depend on these numbers: the two seconds make "--start 9" and a frame at 0:05 lie past the
// end and give the probed duration 0:02.00, and the rate of 44100 appears in the probed audio
// line.
fs::path Clip() {
    return fixtures::Media("cli_conventions_clip.mp4",
                           "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                           "sine=sample_rate=44100:duration=2 -c:v libx264 -preset ultrafast "
                           "-c:a aac");
}

// Two sound tracks after the picture: streams #1 and #2 in the file's own numbering.
fs::path TwoTracks() {
    return fixtures::Media("cli_conventions_two_tracks.mkv",
                           "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                           "sine=frequency=440:duration=1 -f lavfi -i "
                           "sine=frequency=880:duration=1 -map 0 -map 1 -map 2 -c:v libx264 "
                           "-preset ultrafast -c:a aac -metadata artist=Somebody");
}

// One channel and no picture: probe has to say "1 channel" in the singular, and the frame command
// has to refuse a file without video.
fs::path Sound() {
    return fixtures::Media("cli_conventions_sound.wav", "-f lavfi -i sine=duration=1 -ac 1");
}

// A turned phone video at 30000/1001 without a bit rate in its streams: a plain clip's packets
// under a 90-degree display matrix (the muxer writes one only when it copies).
fs::path Plain() {
    return fixtures::Media("cli_conventions_plain.mkv",
                           "-f lavfi -i testsrc=size=320x240:rate=30000/1001:duration=1 -c:v "
                           "libx264 -preset ultrafast");
}
fs::path Turned() {
    // The quarter turn swaps the sides, so the 320x240 of the plain clip is probed as 240x320.
    // Quoted is needed because the path becomes part of a command line.
    return fixtures::Media("cli_conventions_turned.mp4",
                           "-i " + Quoted(Plain()) + " -c copy -metadata:s:v:0 rotate=90");
}

struct TRun {
    // No case expects -1, so a status that was never filled in cannot pass for a result.
    int status = -1;
    std::string out;
    std::string err;
};

class CliConventionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random part keeps cases that run at the same time, or a directory left by an earlier
        // run, out of each other's way.
        m_dir = fs::temp_directory_path() /
                ("muravel-conventions-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "tmp");
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up does not turn into a
        // failed test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // `arguments` already quoted; {IN} {TWO} {WAV} {TURNED} stand for the media, {DIR} for the
    // case's directory.
    TRun Muravel(std::string arguments, fixtures::TEnvironment environment = {}) {
        // The list is built in full on each run, so every clip is requested even if the arguments
        // name one of them. The directory is the one value left unquoted, so that "{DIR}/a.mkv"
        // stays a single word; a path built in a test is quoted by that test.
        const std::vector<std::pair<std::string, std::string>> names = {
            {"{IN}", Quoted(Clip())},     {"{TWO}", Quoted(TwoTracks())},
            {"{WAV}", Quoted(Sound())},   {"{TURNED}", Quoted(Turned())},
            {"{PLAIN}", Quoted(Plain())}, {"{DIR}", m_dir.string()}};
        // Replaces each occurrence, not just the first: "convert {IN} {IN} -y" needs both. The
        // search starts again from the front after each replacement, so a value must not contain
        // its own placeholder or the loop would not end.
        for (const auto& [name, value] : names)
            for (std::size_t at; (at = arguments.find(name)) != std::string::npos;)
                arguments.replace(at, name.size(), value);
        TRun run;
        // Added for every run, so temporary files land under m_dir and go with it in TearDown.
        environment.emplace_back(fixtures::TempDirectoryVariable(), (m_dir / "tmp").string());
        // Standard error goes to a file, so what Run returns is standard output alone and a case
        // can tell which stream carried a text. The next run in the same case overwrites the file,
        // which is why it is read into the TRun at once.
        run.out = fixtures::Run(
            environment, Quoted(Program()) + " " + arguments + " 2>" + Quoted(m_dir / "err.txt"),
            &run.status);
        std::ifstream err(m_dir / "err.txt");
        run.err.assign(std::istreambuf_iterator<char>(err), {});
        return run;
    }
    // Gives one line for each stream in file order, such as "video\naudio\n" for a picture
    // followed by one sound track.
    std::string Streams(const fs::path& file) {
        return fixtures::Run(fixtures::Tool("ffprobe") +
                             " -v error -show_entries stream=codec_type -of default=nw=1:nk=1 " +
                             Quoted(file));
    }
    fs::path m_dir;
};

enum class TStream { kOut, kErr };

struct TCase {
    const char* name;
    const char* arguments;
    int status;
    TStream stream;    // where `text` must be
    const char* text;  // "" when only the status counts
    // False asks for nothing: standard output may then be empty or not.
    bool outEmpty;     // nothing at all on standard output
};

class CliConventionsTable : public CliConventionsTest,
                            public ::testing::WithParamInterface<TCase> {};

TEST_P(CliConventionsTable, StatusStreamAndText) {
    const TCase& c = GetParam();
    const TRun run = Muravel(c.arguments);
    EXPECT_EQ(run.status, c.status) << "out: " << run.out << "\nerr: " << run.err;
    const std::string& where = c.stream == TStream::kOut ? run.out : run.err;
    // An empty text is found at position 0 of any string, so a case with "" is judged by its
    // status alone.
    EXPECT_NE(where.find(c.text), std::string::npos)
        << "wanted '" << c.text << "'\nout: " << run.out << "\nerr: " << run.err;
    if (c.outEmpty) {
        EXPECT_EQ(run.out, "") << run.err;
    }
}

// Each case starts in an empty directory, so {DIR}/a.mkv does not exist yet and needs no -y.
// OutputIsTheInput does give -y, because otherwise the existing file could be the reason for the
// refusal. Conversions report on standard error, even when they succeed, while probe, formats and
// help answer on standard output. Status 2 stands for a mistake in the command line, including
// values outside the input: a start of 9 in a clip of two seconds is one. Statuses from 11 up
// belong to failures in the work itself, such as 16 for a missing file.
const TCase kCases[] = {
    // The program's own options before or after a command's.
    {"LogAfterTheCommand", "convert {IN} {DIR}/a.mkv --duration 1 --log 5:{DIR}/log.txt", 0,
     TStream::kErr, "converted", false},
    {"VersionLong", "--version", 0, TStream::kOut, "muravel 1.0", false},
    {"VersionShort", "-V", 0, TStream::kOut, "muravel 1.0", false},
    {"HelpCommand", "help", 0, TStream::kOut, "Exit status:", false},
    {"HelpOfACommand", "help convert", 0, TStream::kOut, "--audio-stream", false},
    {"HelpShowsTheStatuses", "--help", 0, TStream::kOut, "11-25", false},
    {"MistypedOption", "convert {IN} {DIR}/a.mkv --vidoe mpeg4", 2, TStream::kErr,
     "did you mean --video?", true},
    {"MistypedCommand", "covnert {IN} {DIR}/a.mkv", 2, TStream::kErr, "did you mean convert?",
     true},
    // One usage status, whatever the parser's own number for the mistake.
    {"MissingArgument", "convert {IN}", 2, TStream::kErr, "output", true},
    {"UnknownCommandHelp", "help nonsense", 2, TStream::kErr, "no command", true},
    {"NoCommand", "", 2, TStream::kErr, "", true},
    {"YesAndNoTogether", "convert {IN} {DIR}/a.mkv -y -n", 2, TStream::kErr, "excludes", true},
    // Values as users write them, nonsense refused, adjustments told.
    {"StartAsClockTime", "convert {IN} {DIR}/a.mkv --start 0:01 --duration 00:00:00.500", 0,
     TStream::kErr, "0:00.50 of media", false},
    {"BitRateWithSuffix", "convert {IN} {DIR}/a.mkv --video-bitrate 2M --audio-bitrate 96k", 0,
     TStream::kErr, "converted", false},
    {"SizeZero", "convert {IN} {DIR}/a.mkv --size 0x0", 2, TStream::kErr, "from 2 to 16384", true},
    {"FpsZero", "convert {IN} {DIR}/a.mkv --fps 0", 2, TStream::kErr, "--fps", true},
    {"StartNegative", "convert {IN} {DIR}/a.mkv --start -5", 2, TStream::kErr, "--start", true},
    {"StartPastTheEnd", "convert {IN} {DIR}/a.mkv --start 9", 2, TStream::kErr, "past the end",
     true},
    {"LogLevelNine", "--log 9 formats", 2, TStream::kErr, "1 to 6", true},
    {"BadBitRate", "convert {IN} {DIR}/a.mkv --video-bitrate 2X", 2, TStream::kErr, "no bit rate",
     true},
    {"OddSizeIsMadeEven", "convert {IN} {DIR}/a.mkv --size 161x121", 0, TStream::kErr,
     "is made 160x120", false},
    // One numbering of streams in probe and convert.
    {"AudioStreamAsProbeNumbersIt", "convert {TWO} {DIR}/a.mkv --audio-stream 2", 0, TStream::kErr,
     "converted", false},
    {"NoSuchAudioStream", "convert {TWO} {DIR}/a.mkv --audio-stream 5", 2, TStream::kErr,
     "its audio: #1, #2", true},
    // Failures name the reason: the tool's, the file's, the missing tool's.
    {"ToolReason", "convert {IN} {DIR}/a.3gp --video h263 --audio amr-nb --size 176x144", 11,
     TStream::kErr, "ffmpeg: Unknown encoder", false},
    {"NoSuchFile", "convert {DIR}/missing.mp4 {DIR}/a.mkv", 16, TStream::kErr,
     "missing.mp4: no such file", true},
    {"ProbeJsonOfMissingFilePrintsNothing", "probe --json {DIR}/missing.mp4", 16, TStream::kErr,
     "no such file", true},
    {"OutputIsTheInput", "convert {IN} {IN} -y", 15, TStream::kErr, "The output is the input file",
     true},
    // Probe says what is in the file, in people's units.
    {"ProbeOneChannel", "probe {WAV}", 0, TStream::kOut, "pcm_s16le, 44100 Hz, 1 channel,", false},
    {"ProbeClockDuration", "probe {IN}", 0, TStream::kOut, ", 0:02.00, ", false},
    {"ProbeSizeInKB", "probe {IN}", 0, TStream::kOut, " KB\n", false},
    {"ProbeAudioCodec", "probe {IN}", 0, TStream::kOut, "audio #1: aac, 44100 Hz", false},
    {"ProbeRoundedRateAndUnknownBitRate", "probe {PLAIN}", 0, TStream::kOut, "29.97 fps, unknown",
     false},
    {"ProbeRotation", "probe {TURNED}", 0, TStream::kOut,
     "240x320, 29.97 fps, 208 kbit/s, turned 90", false},
    {"ProbeLabelsTheTags", "probe {IN}", 0, TStream::kOut, "tags a conversion writes", false},
    {"ProbeSeveralFiles", "probe {IN} {WAV}", 0, TStream::kOut, "cli_conventions_sound.wav: wav",
     false},
    // Formats in words.
    {"FormatsExtensions", "formats", 0, TStream::kOut, "(.mp4 .m4v)", false},
    {"FormatsExplainTwelve", "formats", 0, TStream::kOut, "unnamed in the catalogue", false},
    {"FormatsExplainUnknown", "formats", 0, TStream::kOut, "Vorbis (the catalogue says UNKNOWN)",
     false},
    // Frame: JPEG only, within the input.
    {"FrameRefusesPng", "frame {IN} 1 {DIR}/f.png", 2, TStream::kErr, "JPEG", true},
    {"FramePastTheEnd", "frame {IN} 0:05 {DIR}/f.jpg", 2, TStream::kErr, "past the end", true},
    {"FrameAtClockTime", "frame {IN} 0:01.5 {DIR}/f.jpg", 0, TStream::kErr, "frame at 0:01.50",
     true},
    {"FrameOfSoundOnly", "frame {WAV} 0.5 {DIR}/f.jpg", 1, TStream::kErr, "has no video", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliConventionsTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& each) {
                             // The name becomes the last part of the test's name, as in
                             // Cases/CliConventionsTable.StatusStreamAndText/VersionLong, so it
                             // must be unique and made of letters, digits or underscores.
                             return std::string(each.param.name);
                         });

TEST_F(CliConventionsTest, AnExistingOutputIsKeptUnlessYesIsGiven) {
    const fs::path output = m_dir / "kept.mkv";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(output) << "precious";
    // Giving no option must refuse just as -n does; only -y overwrites.
    for (const char* refusal : {"", "-n"}) {
        const TRun run =
            Muravel("convert {IN} " + Quoted(output) + " " + refusal + " --duration 1");
        // A status of its own, so a script can tell an existing output from a usage mistake, which
        // is 2.
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        std::ifstream in(output);
        // Comparing the whole content shows that the refused run neither emptied nor touched the
        // file; its mere existence would not.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    }
    const TRun run = Muravel("convert {IN} " + Quoted(output) + " -y --duration 1");
    ASSERT_EQ(run.status, 0) << run.err;
    // The old text is gone and the file is real media with both streams of the clip.
    EXPECT_EQ(Streams(output), "video\naudio\n");
}

TEST_F(CliConventionsTest, AChosenAudioStreamKeepsTheVideoAndTheInputsTags) {
    const fs::path output = m_dir / "second.mkv";
    const TRun run = Muravel("convert {TWO} " + Quoted(output) + " --audio-stream 2");
    ASSERT_EQ(run.status, 0) << run.err;
    // The input has three streams. Exactly one audio line here means that the other sound track
    // was left out and that choosing a track did not drop the picture.
    EXPECT_EQ(Streams(output), "video\naudio\n");
    const std::string tags =
        fixtures::Run(fixtures::Tool("ffprobe") +
                      " -v error -show_entries format_tags -of default=nw=1 " + Quoted(output));
    // Only the value is searched for, with its equals sign, because the case of the tag's name can
    // differ between containers. The comment tag is looked for in both spellings below for the
    // same reason.
    EXPECT_NE(tags.find("=Somebody"), std::string::npos) << tags;
    // The component's configured web address is not stamped into the user's file.
    EXPECT_EQ(tags.find("comment"), std::string::npos) << tags;
    EXPECT_EQ(tags.find("COMMENT"), std::string::npos) << tags;
}

TEST_F(CliConventionsTest, ProbeJsonKeepsTheContractsNamesWithNullForUnknown) {
    // This clip has a picture but no sound, so its audio properties are the unknown ones.
    const TRun run = Muravel("probe --json {TURNED}");
    ASSERT_EQ(run.status, 0) << run.err;
    // parse throws on anything around the JSON, so a stray message on standard output would fail
    // the test here.
    nlohmann::json probe = nlohmann::json::parse(run.out);
    EXPECT_EQ(probe["OriginalVideoCodec"], "h264");
    EXPECT_TRUE(probe["OriginalAudioCodec"].is_null()) << probe.dump();
    EXPECT_TRUE(probe["OriginalAudioSampleRate"].is_null()) << probe.dump();
    EXPECT_TRUE(probe["Artist"].is_null()) << probe.dump();
    EXPECT_EQ(probe["Rotation"], 90);
    ASSERT_EQ(probe["VideoStreams"].size(), 1u);
    EXPECT_EQ(probe["VideoStreams"][0]["codec"], "h264");
    EXPECT_EQ(probe["AudioStreams"].size(), 0u);

    const TRun several = Muravel("probe --json {IN} {WAV}");
    ASSERT_EQ(several.status, 0) << several.err;
    nlohmann::json both = nlohmann::json::parse(several.out);
    // One file gives a single object, as above; several give an array in the order of the
    // arguments, so both[1] is the WAV file.
    ASSERT_TRUE(both.is_array());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1]["AudioStreams"][0]["codec"], "pcm_s16le");
}

#if !defined(_WIN32)
// The Windows build puts the tools beside the module, where the lookup looks first.
TEST_F(CliConventionsTest, AMissingToolIsNamedWithWhereItWasLookedFor) {
    // Both places are changed because a tool found through either would let the conversion run.
    // The program itself still starts, being called by its path, and the clips are made outside
    // this environment.
    const TRun run = Muravel("convert {IN} {DIR}/a.mkv",
                             {{"MURAVEL_TOOLS_DIR", "/nowhere"}, {"PATH", "/nowhere"}});
    EXPECT_EQ(run.status, 12) << run.err;
    EXPECT_NE(run.err.find("The tool ffmpeg was not found; looked in:"), std::string::npos)
        << run.err;
    // The message has to list the directories searched, not just name the tool, so the user can
    // see which setting to correct.
    EXPECT_NE(run.err.find("/nowhere"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}
#endif

}  // namespace
