#include "converter/output_checks.h"

#include <filesystem>

#include "converter/media_input_file.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/text.h"

TORVConverterErrorCode CheckSaveFiles(std::u16string_view input, std::u16string_view output,
                                      const logs::CTaggedLog& log) {
    if (output.empty()) return ORV_CONVERTER_ERROR_SUCCESS;
    const std::filesystem::path inputPath = platform::Utf16Path(input);
    const std::filesystem::path outputPath = platform::Utf16Path(output);
    // Gone since Open: the tool's own complaint would not tell which file it means.
    if (!input.empty()) {
        if (const std::optional<TORVConverterErrorCode> problem = InputFileProblem(inputPath)) {
            MURAVEL_LOG(log, kLevelFailure) << L"The input is no readable regular file: " << input;
            return *problem;
        }
    }
    // The tools would truncate the input before reading it: the input would be lost.
    if (!input.empty() && platform::IsSameFile(inputPath, outputPath)) {
        MURAVEL_LOG(log, kLevelFailure) << L"The output is the input file: " << output;
        return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    // Found out here rather than after a whole WAV stage.
    if (!platform::IsWritableDirectory(outputPath.parent_path())) {
        MURAVEL_LOG(log, kLevelFailure)
            << L"The output's directory is missing or may not be written: " << output;
        return ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME;
    }
    return ORV_CONVERTER_ERROR_SUCCESS;
}
