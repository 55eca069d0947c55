// The tags a conversion writes (title, artist, album, year, comment, track): the converter holds
// them for the host, and each road writes them its way (the converter tool's metadata, the MP3
// encoder's ID3 options, the APE tag). The fields keep the converter's member names (the contract
// fixes them); the texts are UTF-8 whatever the names' type letter says (see record_text.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "road_seam/record_text.h"

// Open takes the input's own, defaults filling what it lacks (the file name as the title, the
// current year, the configured comment); the host may change each of them before a Save.
struct TInputTags {
    TRecordText m_bstrTitle;
    TRecordText m_bstrArtist;
    TRecordText m_bstrAlbum;
    TRecordText m_bstrComment;
    std::int32_t m_nYear = 0;   // 0: none
    std::int32_t m_nTrack = 0;  // 0: none
};

enum class TTagKind { kTitle, kArtist, kAlbum, kYear, kComment, kTrack };

struct TTagText {
    TTagKind kind;
    std::string text;  // UTF-8
};

// The tags that carry a value, in a fixed order; an empty text, a year outside 1-9999 and a
// track of 0 or less are left out, so that no road writes an empty tag.
inline std::vector<TTagText> NonEmptyTags(const TInputTags& tags) {
    std::vector<TTagText> texts;
    const auto add = [&](TTagKind kind, const TRecordText& text) {
        if (text && !text->empty()) texts.push_back({kind, *text});
    };
    add(TTagKind::kTitle, tags.m_bstrTitle);
    add(TTagKind::kArtist, tags.m_bstrArtist);
    add(TTagKind::kAlbum, tags.m_bstrAlbum);
    if (tags.m_nYear >= 1 && tags.m_nYear <= 9999)
        texts.push_back({TTagKind::kYear, std::to_string(tags.m_nYear)});
    add(TTagKind::kComment, tags.m_bstrComment);
    if (tags.m_nTrack > 0) texts.push_back({TTagKind::kTrack, std::to_string(tags.m_nTrack)});
    return texts;
}
