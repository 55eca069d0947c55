// The fixed model of the residual overflow symbol (format 3990).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ape {

inline constexpr int kModelBits = 16;
inline constexpr int kEscapeSymbol = 63;
// Symbols 0-20 have these cumulative frequencies; every value from 65493 on is a symbol of its own.
inline constexpr std::array<std::uint32_t, 22> kOverflowStarts = {
    0,     19578, 36160, 48417, 56323, 60899, 63265, 64435, 64971, 65232, 65351,
    65416, 65447, 65466, 65476, 65482, 65485, 65488, 65490, 65491, 65492, 65493};
inline constexpr std::uint32_t kDirectSymbolStart = 65493;
inline constexpr std::uint32_t kDirectSymbolBase = 21;

// Where the decoder's search for the symbol of a cumulative frequency cf below kDirectSymbolStart
// starts: entry cf >> kOverflowGuessShift is the symbol holding the lowest cf of that slice, so
// the search rarely takes a step.
inline constexpr int kOverflowGuessShift = 6;
inline constexpr std::array<std::uint8_t, (kDirectSymbolStart >> kOverflowGuessShift) + 1>
    kOverflowGuess = [] {
        std::array<std::uint8_t, (kDirectSymbolStart >> kOverflowGuessShift) + 1> guess{};
        std::uint8_t symbol = 0;
        for (std::size_t i = 0; i < guess.size(); ++i) {
            const std::uint32_t cf = std::uint32_t(i) << kOverflowGuessShift;
            while (kOverflowStarts[symbol + 1] <= cf) ++symbol;
            guess[i] = symbol;
        }
        return guess;
    }();

// Range coder geometry: 32-bit code, renormalised a byte at a time.
inline constexpr std::uint32_t kCodeTop = 1u << 31;
inline constexpr std::uint32_t kCodeBottom = kCodeTop >> 8;
inline constexpr int kExtraBits = 7;

}  // namespace ape
