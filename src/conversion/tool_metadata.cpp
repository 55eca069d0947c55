#include "conversion/tool_metadata.h"

#include "platform/text.h"

namespace conversion {

namespace {

const wchar_t* KeyOf(TTagKind kind) {
    switch (kind) {
        case TTagKind::kTitle:
            return L"title";
        case TTagKind::kArtist:
            return L"artist";
        case TTagKind::kAlbum:
            return L"album";
        case TTagKind::kYear:
            return L"date";
        case TTagKind::kComment:
            return L"comment";
        case TTagKind::kTrack:
            return L"track";
    }
    return L"";
}

}  // namespace

std::vector<TMetadataEntry> ToolMetadata(const TInputTags& tags) {
    std::vector<TMetadataEntry> entries;
    for (const TTagText& tag : NonEmptyTags(tags))
        entries.push_back({KeyOf(tag.kind), platform::Utf8ToWideLossy(tag.text)});
    return entries;
}

std::vector<std::wstring> MetadataArguments(const std::vector<TMetadataEntry>& entries) {
    std::vector<std::wstring> args;
    for (const TMetadataEntry& entry : entries) {
        args.emplace_back(L"-metadata");
        args.push_back(entry.key + L"=" + entry.value);
    }
    return args;
}

}  // namespace conversion
