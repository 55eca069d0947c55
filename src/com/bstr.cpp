/*
 * Copying a CBstr allocates a second string, while a move passes the pointer on and leaves the
 * source null, so two owners never free the same one.
 */
#include "com/bstr.h"

#include <new>

namespace com {

CBstr::CBstr(std::u16string_view text)
    : m_bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (!m_bstr) throw std::bad_alloc();
}

CBstr::CBstr(const CBstr& other) : m_bstr(other.Copy()) {}

CBstr& CBstr::operator=(const CBstr& other) {
    if (this != &other) {
        // Copy may throw, so it runs before the old string is freed; on failure this object keeps
        // its text.
        BSTR copy = other.Copy();
        SysFreeString(m_bstr);
        m_bstr = copy;
    }
    return *this;
}

CBstr& CBstr::operator=(CBstr&& other) noexcept {
    if (this != &other) {
        SysFreeString(m_bstr);
        m_bstr = std::exchange(other.m_bstr, nullptr);
    }
    return *this;
}

CBstr CBstr::Attach(BSTR bstr) {
    CBstr owner;
    owner.m_bstr = bstr;
    return owner;
}

BSTR CBstr::Copy() const {
    if (!m_bstr) return nullptr;
    // Counting bytes rather than characters keeps embedded zeros and an odd last byte.
    BSTR copy =
        SysAllocStringByteLen(reinterpret_cast<const char*>(m_bstr), SysStringByteLen(m_bstr));
    if (!copy) throw std::bad_alloc();
    return copy;
}

BSTR* CBstr::Receive() {
    SysFreeString(std::exchange(m_bstr, nullptr));
    return &m_bstr;
}

}  // namespace com
