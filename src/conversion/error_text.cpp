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

// The tool tells a file it cannot open, write or close as "<name>: <reason>", also after
// "av_interleaved_write_frame()", "Error writing trailer of <name>" and "Error closing file
// <name>" while writing; newer tools name the side: "Error opening input: <reason>".
struct TFileReason {
    std::string_view text;
    TORVConverterErrorCode inputCode;  // when the line names the input
};
constexpr TFileReason kFileReasons[] = {
    {"No such file or directory", ORV_CONVERTER_ERROR_UNDEFINED_INPUT_FILE},
    {"Permission denied", ORV_CONVERTER_ERROR_OPEN_FAILED},
    {"Is a directory", ORV_CONVERTER_ERROR_INVALID_INPUT_FILE_NAME},
    // Only writing fails so.
    {"No space left on device", ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME},
    {"Read-only file system", ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME},
};
constexpr std::string_view kInputMark = "Error opening input";
constexpr std::string_view kOutputMark = "output";
// "<name>: Invalid data found when processing input", also the end of a decoding error's line.
constexpr std::string_view kInvalidInputText = ": Invalid data found when processing input";

std::string_view LineAround(std::string_view text, std::size_t position) {
    const std::size_t start = text.find_last_of("\r\n", position);
    const std::size_t begin = start == std::string_view::npos ? 0 : start + 1;
    const std::size_t end = text.find_first_of("\r\n", position);
    return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

bool Holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The code of the first line that tells a file the tool could not use. A line of the older tools'
// "<name>: <reason>" form does not say whether it names the input or the output: it counts as the
// output, since Open and Save have found the input a readable regular file just before.
std::optional<TORVConverterErrorCode> FileErrorCode(std::string_view text) {
    std::optional<TORVConverterErrorCode> found;
    std::size_t first = std::string_view::npos;
    for (const TFileReason& reason : kFileReasons) {
        const std::size_t at = text.find(reason.text);
        if (at == std::string_view::npos || at >= first) continue;
        const std::string_view line = LineAround(text, at);
        const bool input = Holds(line, kInputMark);
        first = at;
        found = input ? reason.inputCode : ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    return found;
}

// A decoding error, or the input the tool cannot read as media at all. A chunk may begin in the
// middle of a decoding error's line, where only its end is left: both count alike.
bool IsDecodeErrorText(std::string_view text, std::size_t length) {
    if (length >= kDecodeFailureMinLength && Holds(text, kDecodeErrorText)) return true;
    const std::size_t at = text.find(kInvalidInputText);
    return at != std::string_view::npos && !Holds(LineAround(text, at), kOutputMark);
}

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
    if (const std::optional<TORVConverterErrorCode> file = FileErrorCode(text)) return file;
    if (IsDecodeErrorText(text, length)) return ORV_CONVERTER_ERROR_DECODE_FAILED;
    return std::nullopt;
}
