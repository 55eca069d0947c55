#include "conversion/tool_metadata.h"

#include "conversion/wide_piece.h"

namespace conversion {

namespace {

const char* KeyOf(TTagKind kind) {
    switch (kind) {
        case TTagKind::kTitle:
            return "title";
        case TTagKind::kArtist:
            return "artist";
        case TTagKind::kAlbum:
            return "album";
        case TTagKind::kYear:
            return "date";
        case TTagKind::kComment:
            return "comment";
        case TTagKind::kTrack:
            return "track";
    }
    return "";
}

}  // namespace

std::vector<TMetadataEntry> ToolMetadata(const TInputTags& tags) {
    std::vector<TMetadataEntry> entries;
    for (const TTagText& tag : NonEmptyTags(tags)) entries.push_back({KeyOf(tag.kind), tag.text});
    return entries;
}

std::vector<std::wstring> MetadataArguments(const std::vector<TMetadataEntry>& entries) {
    std::vector<std::wstring> args;
    for (const TMetadataEntry& entry : entries) {
        args.emplace_back(L"-metadata");
        args.push_back(WidePiece(entry.key) + L"=" + WidePiece(entry.value));
    }
    return args;
}

}  // namespace conversion
