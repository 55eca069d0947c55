#include "audio/ape/checksums.h"

#include <bit>
#include <cstring>
#include <utility>

namespace ape {
namespace {

// Eight tables, for eight bytes a step: table k advances a byte's CRC over k further zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            tables[k][i] = tables[0][tables[k - 1][i] & 0xFF] ^ (tables[k - 1][i] >> 8);
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

constexpr std::array<std::uint32_t, 64> kMd5Sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::array<int, 16> kMd5Shifts = {7, 12, 17, 22, 5, 9,  14, 20,
                                            4, 11, 16, 23, 6, 10, 15, 21};

// Eight bytes at `p` into the CRC.
constexpr std::uint32_t CrcStep(std::uint32_t crc, const std::uint8_t* p) {
    const auto& t = kCrcTables;
    const std::uint32_t low = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
           t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
}

// Long runs go as four lanes of kLaneBytes side by side: one lane's steps wait for each other,
// four lanes keep the table loads busy. The CRC register is linear, so a run's CRC from `crc` is
// its first lane's carried over the other lanes' length of zeros (the tables below), with the
// others' CRCs from 0 folded in.
constexpr std::size_t kLaneBytes = 2048;

// Table k gives, for a byte at bits 8k .. 8k + 7 of the register, the register after
// kLaneBytes zero bytes.
using CrcShiftTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr CrcShiftTables MakeCrcShiftTables() {
    std::array<std::uint32_t, 32> bit{};  // the register of one bit after the zeros
    const std::array<std::uint8_t, 8> zeros{};
    for (int b = 0; b < 32; ++b) {
        std::uint32_t c = std::uint32_t(1) << b;
        for (std::size_t i = 0; i < kLaneBytes; i += 8) c = CrcStep(c, zeros.data());
        bit[std::size_t(b)] = c;
    }
    CrcShiftTables tables{};
    for (int k = 0; k < 4; ++k) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            std::uint32_t c = 0;
            for (int b = 0; b < 8; ++b)
                if (v >> b & 1) c ^= bit[8 * std::size_t(k) + std::size_t(b)];
            tables[std::size_t(k)][v] = c;
        }
    }
    return tables;
}

constexpr CrcShiftTables kCrcShiftTables = MakeCrcShiftTables();

std::uint32_t ShiftOverLane(std::uint32_t crc) {
    const auto& t = kCrcShiftTables;
    return t[0][crc & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^ t[3][crc >> 24];
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 4 * kLaneBytes; n -= 4 * kLaneBytes, p += 4 * kLaneBytes) {
        std::uint32_t c0 = crc, c1 = 0, c2 = 0, c3 = 0;
        for (std::size_t i = 0; i < kLaneBytes; i += 8) {
            c0 = CrcStep(c0, p + i);
            c1 = CrcStep(c1, p + kLaneBytes + i);
            c2 = CrcStep(c2, p + 2 * kLaneBytes + i);
            c3 = CrcStep(c3, p + 3 * kLaneBytes + i);
        }
        crc = ShiftOverLane(ShiftOverLane(ShiftOverLane(c0) ^ c1) ^ c2) ^ c3;
    }
    for (; n >= 8; n -= 8, p += 8) crc = CrcStep(crc, p);
    const auto& t = kCrcTables;
    for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

namespace {

// One of the 64 steps, all worked out while compiling: `a` takes the new value, the roles of the
// four words turn by one each step (see Md5Quad).
template <int kStep>
inline void Md5Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                    const std::uint32_t* m) {
    constexpr int kRound = kStep / 16;
    constexpr int kWord = kRound == 0   ? kStep
                          : kRound == 1 ? (5 * kStep + 1) % 16
                          : kRound == 2 ? (3 * kStep + 5) % 16
                                        : (7 * kStep) % 16;
    std::uint32_t f;
    if constexpr (kRound == 0) {
        f = d ^ (b & (c ^ d));  // (b & c) | (~b & d)
    } else if constexpr (kRound == 1) {
        f = c ^ (d & (b ^ c));  // (d & b) | (~d & c)
    } else if constexpr (kRound == 2) {
        f = b ^ c ^ d;
    } else {
        f = c ^ (b | ~d);
    }
    a = b + std::rotl(a + f + kMd5Sines[kStep] + m[kWord], kMd5Shifts[kRound * 4 + kStep % 4]);
}

template <int kStep>
inline void Md5Quad(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                    const std::uint32_t* m) {
    Md5Step<kStep>(a, b, c, d, m);
    Md5Step<kStep + 1>(d, a, b, c, m);
    Md5Step<kStep + 2>(c, d, a, b, m);
    Md5Step<kStep + 3>(b, c, d, a, m);
}

template <int... kQuads>
inline void Md5Steps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                     const std::uint32_t* m, std::integer_sequence<int, kQuads...>) {
    (Md5Quad<kQuads * 4>(a, b, c, d, m), ...);
}

}  // namespace

// Unrolled: every step's word, constant and shift are fixed when compiling.
void Md5::Block(const std::uint8_t* block) {
    std::uint32_t m[16];
    for (std::size_t i = 0; i < 16; ++i) {
        m[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    Md5Steps(a, b, c, d, m, std::make_integer_sequence<int, 16>());
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::Update(std::span<const std::uint8_t> bytes) {
    totalBytes_ += bytes.size();
    std::size_t at = 0;
    if (pendingBytes_ > 0) {
        const std::size_t take = std::min(bytes.size(), 64 - pendingBytes_);
        std::memcpy(pending_.data() + pendingBytes_, bytes.data(), take);
        pendingBytes_ += take;
        at = take;
        if (pendingBytes_ < 64) return;
        Block(pending_.data());
        pendingBytes_ = 0;
    }
    for (; at + 64 <= bytes.size(); at += 64) Block(bytes.data() + at);
    if (at < bytes.size()) {
        pendingBytes_ = bytes.size() - at;
        std::memcpy(pending_.data(), bytes.data() + at, pendingBytes_);
    }
}

std::array<std::uint8_t, 16> Md5::Finish() {
    const std::uint64_t bits = totalBytes_ * 8;
    std::uint8_t tail[72] = {0x80};
    const std::size_t padding = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
    for (int i = 0; i < 8; ++i) tail[padding + i] = std::uint8_t(bits >> (8 * i));
    Update(std::span<const std::uint8_t>(tail, padding + 8));
    std::array<std::uint8_t, 16> digest{};
    for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(state_[i / 4] >> (8 * (i % 4)));
    return digest;
}

}  // namespace ape
