// The table of demuxers an input may be read with, against the demuxers the installed FFmpeg
// has: every name in it is one of theirs, and none of those that open other files or the network
// is in it.
#include "media/input_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "media_fixtures.h"

namespace {

// Each name of each demuxer "ffmpeg -demuxers" lists ("mov,mp4,m4a,..." gives each of them).
std::set<std::string> InstalledDemuxerNames() {
    std::istringstream lines(fixtures::Run(fixtures::Tool("ffmpeg") + " -hide_banner -demuxers"));
    std::set<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        // " D  name            description", after a header that ends with "--".
        if (line.size() < 5 || line[1] != 'D' || line[2] != ' ' || line[3] != ' ') continue;
        std::istringstream fields(line.substr(4));
        std::string list;
        fields >> list;
        std::istringstream pieces(list);
        for (std::string piece; std::getline(pieces, piece, ',');) names.insert(piece);
    }
    return names;
}

TEST(InputFormatsTest, EveryAllowedDemuxerIsOneOfTheInstalledFFmpegs) {
    const std::set<std::string> installed = InstalledDemuxerNames();
    ASSERT_GT(installed.size(), 100u);
    for (const std::string_view name : media::kAllowedDemuxers)
        EXPECT_TRUE(installed.contains(std::string(name))) << name;
}

TEST(InputFormatsTest, DemuxersThatReachBeyondTheFileAreNotAllowed) {
    for (const char* refused :
         {"hls", "dash", "concat", "imf", "webm_dash_manifest", "image2", "image2pipe", "vobsub",
          "sdp", "rtp", "rtsp", "sap", "lavfi", "ffmetadata", "data", "mpjpeg", "tedcaptions"}) {
        EXPECT_FALSE(media::IsAllowedDemuxer(refused)) << refused;
    }
    // A demuxer of several names is taken by any one of them.
    EXPECT_TRUE(media::IsAllowedDemuxer("mov,mp4,m4a,3gp,3g2,mj2"));
    EXPECT_TRUE(media::IsAllowedDemuxer("matroska,webm"));
    EXPECT_FALSE(media::IsAllowedDemuxer("hls,applehttp"));
    EXPECT_FALSE(media::IsAllowedDemuxer(""));
    EXPECT_EQ(media::AllowedDemuxerList().find(' '), std::string::npos);
}

}  // namespace
