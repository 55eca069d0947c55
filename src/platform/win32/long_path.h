// Calls that fill a caller's buffer with a path and report the length they need.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// Runs `call(buffer, size)` with growing buffers until the whole path fits; `call` returns the
// length written (without the terminator) like GetModuleFileNameW, 0 on failure.
template <typename Call>
std::wstring FillPath(Call call) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A truncated path fills the buffer entirely.
        if (length < buffer.size() - 1) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
