/*
 * Reserves a file beside the output, then either renames it into place or deletes it. A non-empty
 * m_staged means this object owns a temporary file; once it is empty, Commit returns false and
 * Discard and the destructor do nothing.
 */
#include "conversion/staged_output.h"

#include <utility>

#include "platform/files.h"
#include "platform/unique_file.h"

namespace conversion {

std::optional<CStagedOutput> CStagedOutput::Beside(const std::filesystem::path& output,
                                                   std::error_code* error) {
    std::optional<std::filesystem::path> staged = platform::CreateFileBeside(output, error);
    if (!staged) return std::nullopt;
    return CStagedOutput(std::move(*staged), output);
}

CStagedOutput::~CStagedOutput() { Discard(); }

// std::exchange surely empties the source's path; a plain move might leave it, and the source's
// destructor would then delete the file.
CStagedOutput::CStagedOutput(CStagedOutput&& other) noexcept
    : m_staged(std::exchange(other.m_staged, {})), m_output(std::move(other.m_output)) {}

CStagedOutput& CStagedOutput::operator=(CStagedOutput&& other) noexcept {
    if (this != &other) {
        // The file owned until now is deleted before the other one is taken over.
        Discard();
        m_staged = std::exchange(other.m_staged, {});
        m_output = std::move(other.m_output);
    }
    return *this;
}

bool CStagedOutput::Commit(std::error_code* error) {
    if (m_staged.empty()) return false;
    const bool placed = platform::ReplaceFile(m_staged, m_output, error);
    if (placed)
        m_staged.clear();
    else
        Discard();
    return placed;
}

void CStagedOutput::Discard() noexcept {
    if (m_staged.empty()) return;
    platform::DeleteFile(m_staged);
    m_staged.clear();
}

}  // namespace conversion
