#include "conversion/error_text.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kEncoderOpenText = "Error while opening encoder";
constexpr std::string_view kIncorrectParametersText = "maybe incorrect parameters";
constexpr std::string_view kDecodeErrorText = "Error while decoding stream";
// The shortest chunks that can hold both encoder texts, or the decoding text.
constexpr std::size_t kEncoderFailureMinLength = 53;
constexpr std::size_t kDecodeFailureMinLength = 27;

}  // namespace

std::optional<TORVConverterErrorCode> ClassifyErrorText(const char* chunk, std::size_t length) {
    if (!chunk || length == 0) return std::nullopt;
    const std::string_view text(chunk, strnlen(chunk, length));
    if (text.empty()) return std::nullopt;
    if (length >= kEncoderFailureMinLength) {
        const std::size_t encoder = text.find(kEncoderOpenText);
        const std::size_t parameters = text.find(kIncorrectParametersText);
        if (parameters != std::string_view::npos &&
            (encoder == std::string_view::npos || parameters > encoder))
            return ORV_CONVERTER_ERROR_INVALID_PRESET;
    }
    if (length >= kDecodeFailureMinLength && text.find(kDecodeErrorText) != std::string_view::npos)
        return ORV_CONVERTER_ERROR_DECODE_FAILED;
    return std::nullopt;
}
