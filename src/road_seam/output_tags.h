// The tags a host gives an output (title, artist, album, year, comment, track), as each road
// writes them: the converter tool's metadata, the MP3 encoder's ID3 options, the APE tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TOutputTags {
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    std::int32_t year = 0;  // 0: none
    std::u16string comment;
    std::int32_t track = 0;  // 0: none
};

enum class TTagKind { kTitle, kArtist, kAlbum, kYear, kComment, kTrack };

struct TTagText {
    TTagKind kind;
    std::u16string text;
};

// The tags that carry a value, in a fixed order; an empty text, a year outside 1-9999 and a
// track of 0 or less are left out, so that no road writes an empty tag.
inline std::vector<TTagText> NonEmptyTags(const TOutputTags& tags) {
    const auto number = [](std::int32_t value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    std::vector<TTagText> texts;
    if (!tags.title.empty()) texts.push_back({TTagKind::kTitle, tags.title});
    if (!tags.artist.empty()) texts.push_back({TTagKind::kArtist, tags.artist});
    if (!tags.album.empty()) texts.push_back({TTagKind::kAlbum, tags.album});
    if (tags.year >= 1 && tags.year <= 9999) texts.push_back({TTagKind::kYear, number(tags.year)});
    if (!tags.comment.empty()) texts.push_back({TTagKind::kComment, tags.comment});
    if (tags.track > 0) texts.push_back({TTagKind::kTrack, number(tags.track)});
    return texts;
}
