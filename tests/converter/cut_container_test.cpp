// Open's look at a cut file, per container, without decoding: the probe of an honest file finds
// nothing, the probe of the same file cut at several points finds the length its data reaches,
// within a frame or so of what ffmpeg decodes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "converter/input_probe.h"
#include "media_fixtures.h"
#include "platform/path_text.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

namespace {

// Four seconds of picture, three of tone: the audio ends first.
const std::string kPicture = "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 ";
const std::string kTone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 ";

struct TContainer {
    const char* name;
    const char* file;  // the honest file's name, by which the fixture is kept
    std::string arguments;
    const char* lame = nullptr;  // the encoder's options: it makes the file of ffmpeg's WAV
};

const TContainer kContainers[] = {
    {"flv", "cut_open.flv", kPicture + kTone + "-c:v flv1 -c:a libmp3lame -ar 44100"},
    {"mkv", "cut_open.mkv", kPicture + kTone + "-c:v libx264 -preset ultrafast -c:a aac"},
    {"webm", "cut_open.webm", kPicture + kTone + "-c:v libvpx -deadline realtime -c:a libvorbis"},
    {"flac", "cut_open.flac", kTone + "-c:a flac"},
    {"mp3", "cut_open.mp3", kTone + "-c:a libmp3lame"},
    {"mp3_vbr", "cut_open_vbr.mp3", kTone + "-c:a libmp3lame -q:a 4"},
    {"mp3_lame", "cut_open_lame.mp3", kTone + "-c:a pcm_s16le -f wav", "--quiet -b 128"},
    {"mp3_lame_vbr", "cut_open_lame_vbr.mp3", kTone + "-c:a pcm_s16le -f wav",
     "--quiet -V 2 --add-id3v2 --tt title"},
};

// The honest file of `container`: ffmpeg's, or the MP3 encoder's of ffmpeg's WAV.
fs::path Honest(const TContainer& container) {
    if (!container.lame) return fixtures::Media(container.file, container.arguments);
    const fs::path wav = fixtures::Media(std::string(container.file) + ".wav", container.arguments);
    const fs::path file = wav.parent_path() / container.file;
    if (!fs::exists(file)) {
        // Made aside and renamed, for other test programs may make it at the same time.
        const fs::path made = fixtures::OwnTestDirectory("muravel-cut-lame") / container.file;
        fixtures::Run(fixtures::Tool("lame") + " " + container.lame + " " + fixtures::Quoted(wav) +
                      " " + fixtures::Quoted(made));
        std::error_code error;
        fs::rename(made, file, error);
        if (error) fs::copy_file(made, file, fs::copy_options::overwrite_existing);
    }
    return file;
}

// The share of the honest file's bytes a case keeps; 1: the honest file itself.
const double kShares[] = {1.0, 0.3, 0.55, 0.9};

TInputProbe Probe(const fs::path& file) { return ProbeInputFile(platform::PathUtf16(file)); }

void CopyShare(const fs::path& source, const fs::path& target, double share) {
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
    std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The end of the last frame ffmpeg decodes of each stream, in seconds from the first frame.
std::map<int, double> DecodedEnds(const fs::path& file) {
    std::istringstream lines(fixtures::Run(fixtures::Tool("ffmpeg") + " -v quiet -i " +
                                           fixtures::Quoted(file) + " -map 0 -f framemd5 -"));
    std::map<int, double> base;
    std::map<int, double> ends;
    for (std::string line; std::getline(lines, line);) {
        int stream = 0;
        long long dts = 0;
        long long pts = 0;
        long long duration = 0;
        int num = 0;
        int den = 0;
        if (std::sscanf(line.c_str(), "#tb %d: %d/%d", &stream, &num, &den) == 3 && den > 0)
            base[stream] = static_cast<double>(num) / den;
        else if (std::sscanf(line.c_str(), "%d, %lld, %lld, %lld", &stream, &dts, &pts,
                             &duration) == 4)
            ends[stream] =
                std::max(ends[stream], static_cast<double>(pts + duration) * base[stream]);
    }
    return ends;
}

double LatestEnd(const std::map<int, double>& ends) {
    double latest = 0.0;
    for (const auto& [stream, end] : ends) latest = std::max(latest, end);
    return latest;
}

using TCase = std::tuple<TContainer, double>;

class CutContainerTest : public ::testing::TestWithParam<TCase> {};

TEST_P(CutContainerTest, OpenFindsWhatTheDataReaches) {
    const auto& [container, share] = GetParam();
    const fs::path honest = Honest(container);
    fs::path input = honest;
    if (share < 1.0) {
        input = fixtures::OwnTestDirectory("muravel-cut-open") / container.file;
        CopyShare(honest, input, share);
    }
    const TInputProbe probe = Probe(input);
    ASSERT_EQ(probe.outcome, TInputProbeOutcome::kProbed);
    const TInputProbe whole = Probe(honest);
    if (share == 1.0) {
        EXPECT_FALSE(probe.cut) << probe.cut->reached;
        return;
    }
    ASSERT_TRUE(probe.cut);
    const double decoded = LatestEnd(DecodedEnds(input));
    EXPECT_NEAR(probe.cut->reached, decoded, 0.1);
    EXPECT_DOUBLE_EQ(probe.properties.m_dDuration, probe.cut->reached);
    EXPECT_DOUBLE_EQ(probe.cut->claimed, whole.properties.m_dDuration);
    // The claims stay the container's: at least what the honest file claims of each kind.
    EXPECT_GE(probe.properties.m_dClaimedVideoLength,
              whole.properties.m_dClaimedVideoLength - 0.01);
    EXPECT_GE(probe.properties.m_dClaimedAudioLength,
              whole.properties.m_dClaimedAudioLength - 0.01);
}

INSTANTIATE_TEST_SUITE_P(Containers, CutContainerTest,
                         ::testing::Combine(::testing::ValuesIn(kContainers),
                                            ::testing::ValuesIn(kShares)),
                         [](const auto& param) {
                             const double share = std::get<1>(param.param);
                             return std::string(std::get<0>(param.param).name) +
                                    (share == 1.0 ? std::string("_honest")
                                                  : "_cut_at_" + std::to_string(int(share * 100)));
                         });

// An MP3 with no Xing, Info or VBRI header tells no byte count: Open cannot tell it is cut, and
// reports what the libraries estimate.
TEST(CutMp3Test, AnMp3WithNoStreamHeaderTellsNothing) {
    const TContainer plain{"mp3_plain", "cut_open_plain.mp3", kTone + "-c:a pcm_s16le -f wav",
                           "--quiet -t -b 128"};
    const fs::path input = fixtures::OwnTestDirectory("muravel-cut-open") / plain.file;
    CopyShare(Honest(plain), input, 0.5);
    const TInputProbe probe = Probe(input);
    ASSERT_EQ(probe.outcome, TInputProbeOutcome::kProbed);
    EXPECT_FALSE(probe.cut);
    EXPECT_NEAR(probe.properties.m_dDuration, LatestEnd(DecodedEnds(input)), 0.1);
}

// An FLV's container tells one length for both kinds; its last tags tell each kind's, which a
// conversion of the audio alone is judged by.
TEST(FlvKindEndsTest, EachKindClaimsTheEndOfItsLastTag) {
    const fs::path file = fixtures::Media(kContainers[0].file, kContainers[0].arguments);
    const TInputProbe probe = Probe(file);
    ASSERT_EQ(probe.outcome, TInputProbeOutcome::kProbed);
    const std::map<int, double> decoded = DecodedEnds(file);
    const TInputProperties& in = probe.properties;
    ASSERT_EQ(decoded.count(in.m_nInputVideoStreamIndex), 1u);
    ASSERT_EQ(decoded.count(in.m_nInputAudioStreamIndex), 1u);
    EXPECT_NEAR(in.m_dClaimedVideoLength, decoded.at(in.m_nInputVideoStreamIndex), 0.05);
    EXPECT_NEAR(in.m_dClaimedAudioLength, decoded.at(in.m_nInputAudioStreamIndex), 0.05);
    EXPECT_NEAR(in.m_dClaimedAudioLength, 3.0, 0.1);
    EXPECT_NEAR(in.m_dDuration, 4.0, 0.1);
}

}  // namespace
