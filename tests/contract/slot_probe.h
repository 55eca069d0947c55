// Where a member sits in its C++ vtable, read from a pointer to the member function, beside the
// slot the IDL gives it. The table of probes is generated from the IDL (slot_probes.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace contract {

struct TSlotProbe {
    const char* face;
    const char* member;  // the C++ function's name
    unsigned idlSlot;
    long cppSlot;  // -1 when the pointer is not to a virtual function in the primary vtable
};

// The Itanium C++ ABI (x86_64): a pointer to a virtual member function holds 1 + the byte
// offset of its vtable entry, and an adjustment of the object pointer (0 for the primary
// vtable).
template <class PMF>
long VtableSlot(PMF pmf) {
    static_assert(sizeof(PMF) == 2 * sizeof(std::ptrdiff_t));
    struct {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adj;
    } parts;
    std::memcpy(&parts, &pmf, sizeof parts);
#if defined(__x86_64__) || defined(__i386__)
    if ((parts.ptr & 1) == 0 || parts.adj != 0) return -1;
    return static_cast<long>((parts.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
#else
#error "VtableSlot knows the member pointers of the x86 Itanium ABI only"
#endif
}

std::vector<TSlotProbe> SlotProbes();

}  // namespace contract
