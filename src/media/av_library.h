// One media library bound at run time, and the way a function table takes its entries from it.
//
// A table is a struct whose first member is the library and whose other members are declared
// with MURAVEL_AV_FUNCTION, in binding order:
//
//     struct CAVUtilFunctions {
//         CAVLibrary m_library{AVUtilFileName(), "avutil_version", LIBAVUTIL_VERSION_MAJOR};
//         MURAVEL_AV_FUNCTION(av_rescale_q);
//     };
//
// Constructing the table binds every entry in declaration order. When one cannot be bound the
// constructor throws AVException and the members already made are destroyed in reverse order,
// the library last, so a table is either complete or does not exist.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class DynamicLibrary;
}

namespace media {

class CAVLibrary {
  public:
    // Loads `fileName` (a bare name is looked for in the library search directory first), binds
    // `versionFunction` and refuses a library whose major version is not `expectedMajor`: the
    // struct layouts of the headers the component was built with would not match it.
    CAVLibrary(const std::string& fileName, const char* versionFunction, unsigned expectedMajor);
    ~CAVLibrary();
    CAVLibrary(const CAVLibrary&) = delete;
    CAVLibrary& operator=(const CAVLibrary&) = delete;

    // The address of `name`; throws AVException naming it and the library when it is missing.
    void* Address(const char* name) const;

    template <typename FunctionPointer>
    FunctionPointer Bind(const char* name) const {
        return reinterpret_cast<FunctionPointer>(Address(name));
    }

    // The full file name of the loaded library.
    const std::filesystem::path& FilePath() const;

  private:
    std::unique_ptr<platform::DynamicLibrary> m_hModule;
};

}  // namespace media

// A table entry named like the function, typed from its declaration in the FFmpeg headers.
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is a declarator; it cannot be parenthesised
#define MURAVEL_AV_FUNCTION(name) decltype(&::name) name = m_library.Bind<decltype(&::name)>(#name)
