#include "logging/narrow_text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "platform/text.h"

namespace logs {

void AppendNarrow(std::wostream& out, std::string_view text) {
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (!std::all_of(text.begin(), text.end(), isAscii)) {
        // The component's narrow text is UTF-8 on every system, not the Windows code page.
        out << platform::Utf16ToWideLossy(platform::Utf8ToUtf16Lossy(text));
        return;
    }
    // Most pieces are short ASCII: widen them byte by byte in a buffer sized for the piece and
    // its terminator, on the stack when it fits.
    const std::size_t needed = text.size() + 1;
    std::array<wchar_t, kNarrowStackChars> stackBuffer{};
    std::unique_ptr<wchar_t[]> heapBuffer;
    wchar_t* buffer = stackBuffer.data();
    if (needed > stackBuffer.size()) {
        heapBuffer.reset(new (std::nothrow) wchar_t[needed]);
        if (!heapBuffer) return;
        buffer = heapBuffer.get();
    }
    std::transform(text.begin(), text.end(), buffer,
                   [](char c) { return static_cast<wchar_t>(c); });
    out.write(buffer, static_cast<std::streamsize>(text.size()));
}

}  // namespace logs
