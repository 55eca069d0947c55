/*
 * Pairs the text of each non-empty tag with its APE key, in the order NonEmptyTags gives them.
 */
#include "audio/ape_road/ape_tag_items.h"

namespace audio {

namespace {

const char* KeyOf(TTagKind kind) {
    switch (kind) {
        case TTagKind::kTitle:
            return "Title";
        case TTagKind::kArtist:
            return "Artist";
        case TTagKind::kAlbum:
            return "Album";
        case TTagKind::kYear:
            return "Year";
        case TTagKind::kComment:
            return "Comment";
        case TTagKind::kTrack:
            return "Track";
    }
    // Reached by a kind without a case above. Leaving out a default lets compilers warn about an
    // enumerator that is not handled.
    return "";
}

}  // namespace

std::vector<ape::TagItem> ApeTagItems(const TInputTags& tags) {
    std::vector<ape::TagItem> items;
    for (const TTagText& tag : NonEmptyTags(tags)) items.push_back({KeyOf(tag.kind), tag.text});
    return items;
}

}  // namespace audio
