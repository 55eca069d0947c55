// The tags a conversion writes (title, artist, album, year, comment, track): the converter holds
// them for the host, and each road writes them its way (the converter tool's metadata, the MP3
// encoder's ID3 options, the APE tag). The fields keep the converter's member names (the contract
// fixes them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/bstr.h"

// Open takes the input's own, defaults filling what it lacks (the file name as the title, the
// current year, the configured comment); the host may change each of them before a Save.
struct TInputTags {
    com::CBstr m_bstrTitle;
    com::CBstr m_bstrArtist;
    com::CBstr m_bstrAlbum;
    com::CBstr m_bstrComment;
    std::int32_t m_nYear = 0;   // 0: none
    std::int32_t m_nTrack = 0;  // 0: none
};

enum class TTagKind { kTitle, kArtist, kAlbum, kYear, kComment, kTrack };

struct TTagText {
    TTagKind kind;
    std::u16string text;
};

// The tags that carry a value, in a fixed order; an empty text, a year outside 1-9999 and a
// track of 0 or less are left out, so that no road writes an empty tag.
inline std::vector<TTagText> NonEmptyTags(const TInputTags& tags) {
    const auto number = [](std::int32_t value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    const auto text = [](const com::CBstr& value) { return std::u16string(value.View()); };
    std::vector<TTagText> texts;
    if (tags.m_bstrTitle.Length() > 0) texts.push_back({TTagKind::kTitle, text(tags.m_bstrTitle)});
    if (tags.m_bstrArtist.Length() > 0)
        texts.push_back({TTagKind::kArtist, text(tags.m_bstrArtist)});
    if (tags.m_bstrAlbum.Length() > 0) texts.push_back({TTagKind::kAlbum, text(tags.m_bstrAlbum)});
    if (tags.m_nYear >= 1 && tags.m_nYear <= 9999)
        texts.push_back({TTagKind::kYear, number(tags.m_nYear)});
    if (tags.m_bstrComment.Length() > 0)
        texts.push_back({TTagKind::kComment, text(tags.m_bstrComment)});
    if (tags.m_nTrack > 0) texts.push_back({TTagKind::kTrack, number(tags.m_nTrack)});
    return texts;
}
