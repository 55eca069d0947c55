/*
 * Holds a fixed table of conversion settings, finds an entry by name, and copies its values into a
 * conversion's settings where these are still open. The table is a compile-time constant that
 * lives as long as the program, so the span and pointers handed out stay valid and need no
 * freeing. Zero and the empty string mean "not set" both in the table and in the settings, and the
 * merging rests on that.
 */
#include "presets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iostream>

namespace muravel_cli {

namespace {

// The MP3 encoder's "--preset standard" (variable bit rate, about 190 kbit/s), and the APE
// level 4000 ("extra high"), as the audio bit rate's codes name them.
constexpr int kLameStandardVbr = -1;
// Like the code above it, this is not zero, so ApplyPreset passes it on as a set value.
constexpr int kApeLevel4000 = 3;

// Fields an entry leaves out keep the defaults of TPreset, and the initialisers must follow its
// order of declaration. Names must be lower case, since FindPreset lowers only the name it is
// asked for. The descriptions repeat the numbers as text, so change both together.
constexpr std::array kPresets = {
    TPreset{.name = "web-1080p",
            .description = "H.264 Main up to 1920x1080, constant quality, AAC 128 kbit/s",
            .video = "h264-main",
            .audio = "aac",
            .size = "1920x1080",
            .fit = true,
            .audioBitrate = 128000,
            .extension = "mp4"},
    TPreset{.name = "web-720p",
            .description = "H.264 Main up to 1280x720, constant quality, AAC 128 kbit/s",
            .video = "h264-main",
            .audio = "aac",
            .size = "1280x720",
            .fit = true,
            .audioBitrate = 128000,
            .extension = "mp4"},
    TPreset{.name = "phone",
            .description = "H.264 Baseline up to 960x540, constant quality, AAC 96 kbit/s",
            .video = "h264-baseline",
            .audio = "aac",
            .size = "960x540",
            .fit = true,
            .audioBitrate = 96000,
            .extension = "mp4"},
    TPreset{.name = "dvd-pal",
            .description = "DVD MPEG-2 720x576 at 25 fps, 5 Mbit/s, MP2 48 kHz 192 kbit/s",
            .video = "dvd",
            .audio = "mp2",
            .size = "720x576",
            .fps = 25,
            .videoBitrate = 5000000,
            .audioBitrate = 192000,
            .sampleRate = 48000,
            .extension = "mpg"},
    TPreset{.name = "dvd-ntsc",
            .description = "DVD MPEG-2 720x480 at 29.97 fps, 5 Mbit/s, MP2 48 kHz 192 kbit/s",
            .video = "dvd",
            .audio = "mp2",
            .size = "720x480",
            .fps = 30000.0 / 1001.0,
            .videoBitrate = 5000000,
            .audioBitrate = 192000,
            .sampleRate = 48000,
            .extension = "mpg"},
    TPreset{.name = "psp",
            .description = "H.264 for the PSP: its size, rate and bit rate, AAC",
            .video = "h264-psp-hard",
            .audio = "aac",
            .extension = "mp4"},
    TPreset{.name = "mp3-vbr",
            .description = "MP3, variable bit rate (the encoder's standard preset), no video",
            .video = "none",
            .audio = "mp3",
            .audioBitrate = kLameStandardVbr,
            .extension = "mp3"},
    TPreset{.name = "archive-flac",
            .description = "FLAC, lossless, no video",
            .video = "none",
            .audio = "flac",
            .extension = "flac"},
    TPreset{.name = "archive-ape",
            .description = "Monkey's Audio, lossless at level 4000 (extra high), no video",
            .video = "none",
            .audio = "ape",
            .audioBitrate = kApeLevel4000,
            .extension = "ape"},
};

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char can hold for non-ASCII text.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::span<const TPreset> Presets() { return kPresets; }

// "DVD-PAL" is lowered to "dvd-pal" and found; an unknown or empty name gives null, which the
// caller must check.
const TPreset* FindPreset(const std::string& name) {
    const std::string lower = Lower(name);
    for (const TPreset& preset : kPresets)
        if (lower == preset.name) return &preset;
    return nullptr;
}

// With "phone" and a user's audio bit rate of 64000, the 64000 stays, while the size becomes
// 960x540. A 0 in the settings counts as open, and a 0 in the preset leaves it open.
void ApplyPreset(const TPreset& p, TConvertOptions& o) {
    if (o.video.empty()) o.video = p.video;
    if (o.audio.empty()) o.audio = p.audio;
    // Size and fit travel together: a user's own size must not pick up the preset's fitting. A
    // preset without a size, such as "psp", leaves both alone.
    if (o.size.empty() && *p.size) {
        o.size = p.size;
        o.fitSize = p.fit;
    }
    if (o.fps == 0) o.fps = p.fps;
    if (o.videoBitrate == 0) o.videoBitrate = p.videoBitrate;
    if (o.audioBitrate == 0) o.audioBitrate = p.audioBitrate;
    if (o.sampleRate == 0) o.sampleRate = p.sampleRate;
    if (o.channels == 0) o.channels = p.channels;
}

int ListPresets() {
    for (const TPreset& preset : kPresets) {
        char line[160];
        // The columns are padded to 13 and 5 characters to line up; a longer name would shift its
        // row. Text beyond the buffer would be cut, along with the line break.
        std::snprintf(line, sizeof line, "%-13s .%-5s %s\n", preset.name, preset.extension,
                      preset.description);
        std::cout << line;
    }
    // CPresetBatchOptions::ListPresets hands this on as its own result.
    return 0;
}

}  // namespace muravel_cli
