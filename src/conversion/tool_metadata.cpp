#include "conversion/tool_metadata.h"

#include <algorithm>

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

void AppendEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        // An unescaped carriage return ends a line for the reader, as a line feed does.
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n' || c == '\r')
            out.push_back('\\');
        out.push_back(c);
    }
}

}  // namespace

std::vector<TMetadataEntry> ToolMetadata(const TInputTags& tags) {
    std::vector<TMetadataEntry> entries;
    for (const TTagText& tag : NonEmptyTags(tags)) entries.push_back({KeyOf(tag.kind), tag.text});
    return entries;
}

bool GoesByMetadataFile(const TMetadataEntry& entry) {
    return entry.value.size() > kLongestTagOnCommandLine;
}

bool NeedsMetadataFile(const std::vector<TMetadataEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), GoesByMetadataFile);
}

std::vector<std::wstring> MetadataArguments(const std::vector<TMetadataEntry>& entries) {
    std::vector<std::wstring> args;
    for (const TMetadataEntry& entry : entries) {
        if (GoesByMetadataFile(entry)) continue;
        args.emplace_back(L"-metadata");
        args.push_back(WidePiece(entry.key) + L"=" + WidePiece(entry.value));
    }
    return args;
}

std::string MetadataFileText(const std::vector<TMetadataEntry>& entries) {
    std::string text = ";FFMETADATA1\n";
    for (const TMetadataEntry& entry : entries) {
        if (!GoesByMetadataFile(entry)) continue;
        AppendEscaped(text, entry.key);
        text += '=';
        AppendEscaped(text, entry.value);
        // The reader takes a line end after an escaped '\\' for an escaped one too; a NUL, where
        // it stops reading the value, ends the line for it.
        if (entry.value.back() == '\\') text += '\0';
        text += '\n';
    }
    return text;
}

}  // namespace conversion
