// The names of our temporary files, which tell the process that owns each one:
// "<prefix><process id>-<start time>-<four hex digits>.tmp", e.g. "orv4711-389211-0A1F.tmp",
// with at most one extension a caller appends ("….tmp.wav"). The same on every platform.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_identity.h"

namespace platform {

// `unique` is taken modulo 0x10000.
inline std::string TempFileName(std::string_view prefix, const ProcessIdentity& owner,
                                unsigned unique) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string name(prefix);
    name += std::to_string(owner.id);
    name += '-';
    name += std::to_string(owner.startTime);
    name += '-';
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(unique >> shift) & 0xF];
    name += ".tmp";
    return name;
}

namespace temp_file_name_detail {

inline bool TakeNumber(std::string_view& text, std::size_t mostDigits, std::uint64_t& value) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > mostDigits) return false;
    std::from_chars(text.data(), text.data() + digits, value);
    text.remove_prefix(digits);
    return true;
}

inline bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

inline bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace temp_file_name_detail

// The owner a name of that form with exactly this prefix tells; nullopt for any other name.
inline std::optional<ProcessIdentity> TempFileOwner(std::string_view name,
                                                    std::string_view prefix) {
    using namespace temp_file_name_detail;
    constexpr std::size_t kMostExtension = 8;
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    name.remove_prefix(prefix.size());
    ProcessIdentity owner;
    // Ten digits hold every 32-bit id, nineteen every 63-bit time.
    if (!TakeNumber(name, 10, owner.id) || owner.id == 0) return std::nullopt;
    if (name.empty() || name.front() != '-') return std::nullopt;
    name.remove_prefix(1);
    if (!TakeNumber(name, 19, owner.startTime)) return std::nullopt;
    if (name.size() < 9 || name.front() != '-') return std::nullopt;
    for (char c : name.substr(1, 4))
        if (!IsUpperHex(c)) return std::nullopt;
    if (name.substr(5, 4) != ".tmp") return std::nullopt;
    name.remove_prefix(9);
    if (name.empty()) return owner;
    if (name.front() != '.' || name.size() == 1 || name.size() > kMostExtension + 1)
        return std::nullopt;
    for (char c : name.substr(1))
        if (!IsAlphanumeric(c)) return std::nullopt;
    return owner;
}

}  // namespace platform
