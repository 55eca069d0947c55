/*
 * Turns Win32 error codes into values and text that callers can use without knowing Windows. Codes
 * with a close POSIX counterpart become generic errors, so a comparison with std::errc works; the
 * rest keep their number in the system category. The text is built separately from the original
 * code, so it still tells apart codes that share one portable condition.
 */
#include "platform/win32/system_error.h"

#include <cerrno>

#include "platform/text.h"

namespace platform {

std::error_code WindowsError(DWORD code) {
    int portable = 0;
    switch (code) {
        case ERROR_SUCCESS:
            // A default error_code tests as false, so success reads as no error.
            return {};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_MOD_NOT_FOUND:
            portable = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD:
            portable = EACCES;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            portable = EEXIST;
            break;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            portable = EINVAL;
            break;
        case ERROR_INVALID_HANDLE:
            portable = EBADF;
            break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            portable = ENOMEM;
            break;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            portable = EPIPE;
            break;
        case ERROR_NOT_SAME_DEVICE:
            portable = EXDEV;
            break;
        case ERROR_DIR_NOT_EMPTY:
            portable = ENOTEMPTY;
            break;
        case ERROR_DIRECTORY:
            portable = ENOTDIR;
            break;
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
            portable = ENOEXEC;
            break;
        case ERROR_FILENAME_EXCED_RANGE:
            portable = ENAMETOOLONG;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            portable = ENOSPC;
            break;
        case ERROR_WRITE_PROTECT:
            portable = EROFS;
            break;
        case ERROR_NOT_SUPPORTED:
            portable = ENOTSUP;
            break;
        default:
            // Keeps the original number, so the system category can still supply its message.
            return {static_cast<int>(code), std::system_category()};
    }
    return {portable, std::generic_category()};
}

std::string WindowsErrorText(DWORD code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer through this argument,
    // hence the cast. IGNORE_INSERTS is needed because a message may contain placeholders such as
    // %1 and no arguments are given.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // On failure the pointer is still null and the length 0, which gives an empty message.
    std::wstring message(text ? text : L"", length);
    if (text) ::LocalFree(text);
    // Drops the ending so the number can follow in the same sentence: "Access is denied.\r\n" for
    // code 5 becomes "Access is denied (error 5)".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    std::string result = WideToUtf8Lossy(message);
    // A code without a system message gives just the number in brackets, so the result is never
    // empty.
    if (!result.empty()) result += ' ';
    result += "(error " + std::to_string(code) + ")";
    return result;
}

}  // namespace platform
