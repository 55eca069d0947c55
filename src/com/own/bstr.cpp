// Our own BSTR allocation; on Windows the system's (oleaut32) allocates them.
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Layout of one allocation: [uint32 byte count][characters][u'\0'].
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// Undoes the offset AllocateBytes adds before handing the pointer out, so `bstr` must be non-null
// and come from this allocator.
std::uint32_t* PrefixOf(BSTR bstr) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(bstr) - kPrefix);
}

BSTR AllocateBytes(const void* data, std::size_t bytes) {
    // Keeps the count within its 32-bit prefix, and the sum of prefix, data and two-byte
    // terminator from wrapping where size_t has 32 bits.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2) return nullptr;
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto count = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    if (data)
        std::memcpy(block + kPrefix, data, bytes);
    else
        std::memset(block + kPrefix, 0, bytes);
    // The terminator; an odd byte count still gets a whole zero character after it.
    std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + kPrefix);
}

std::size_t Length(const OLECHAR* psz) {
    std::size_t n = 0;
    while (psz[n]) ++n;
    return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    return AllocateBytes(psz, Length(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* psz, UINT len) {
    // A null `psz` gives `len` zero characters to be filled in later; a `len` of 0 gives an empty
    // string, not null.
    return AllocateBytes(psz, std::size_t{len} * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* psz, UINT len) { return AllocateBytes(psz, len); }

BOOL SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return FALSE;
    // The copy is made before the old string is freed, because `psz` may point into it; when
    // memory runs out the old string stays. A null `psz` succeeds and leaves null.
    BSTR copy = SysAllocString(psz);
    if (psz && !copy) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = copy;
    return TRUE;
}

void SysFreeString(BSTR bstr) {
    if (bstr) std::free(PrefixOf(bstr));
}

UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    std::uint32_t count;
    std::memcpy(&count, PrefixOf(bstr), kPrefix);
    return count;
}

// The division drops an odd last byte: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }
