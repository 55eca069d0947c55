// Keeps exceptions inside a COM method, since none may cross the binary interface: a failure to
// get memory becomes E_OUTOFMEMORY, any other exception E_FAIL.
#pragma once

#include <new>

#include "com/types.h"

template <typename Body>
HRESULT ComGuard(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
