// An output written under a temporary name beside its final one, and put in place by one rename
// only once the road has judged it good. A failed or stopped conversion leaves nothing at the
// output's name, and an earlier file of that name stays as it was until the rename.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace conversion {

class CStagedOutput {
  public:
    // Reserves the temporary name beside `output`; nullopt when nothing can be made there.
    static std::optional<CStagedOutput> Beside(const std::filesystem::path& output,
                                               std::error_code* error = nullptr);
    // Removes the temporary file unless it has been put in place.
    ~CStagedOutput();
    CStagedOutput(CStagedOutput&& other) noexcept;
    CStagedOutput& operator=(CStagedOutput&& other) noexcept;
    CStagedOutput(const CStagedOutput&) = delete;
    CStagedOutput& operator=(const CStagedOutput&) = delete;

    // Where the road writes.
    const std::filesystem::path& Path() const { return m_staged; }
    const std::filesystem::path& Output() const { return m_output; }

    // Renames the temporary file to the output's name; false when it cannot (it is removed).
    bool Commit(std::error_code* error = nullptr);
    // Removes the temporary file.
    void Discard() noexcept;

  private:
    CStagedOutput(std::filesystem::path staged, std::filesystem::path output)
        : m_staged(std::move(staged)), m_output(std::move(output)) {}

    std::filesystem::path m_staged;  // empty once committed or discarded
    std::filesystem::path m_output;
};

}  // namespace conversion
