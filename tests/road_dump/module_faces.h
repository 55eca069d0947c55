// The built module as a host meets it: loaded by path, the converter made through its exported
// class object and seen through its catalogue face, and a transcoder of its direct entry.
#pragma once

#include <filesystem>
#include <memory>

#include "muravel/interfaces.h"
#include "muravel/media_transcoder.h"

namespace platform {
class DynamicLibrary;
}

namespace road_dump {

class CModuleFaces {
  public:
    // Throws std::runtime_error with the reason when the module or a face cannot be had.
    explicit CModuleFaces(const std::filesystem::path& module);
    ~CModuleFaces();
    CModuleFaces(const CModuleFaces&) = delete;
    CModuleFaces& operator=(const CModuleFaces&) = delete;

    IAVInformationExtractor2& Catalogue() const { return *m_catalogue; }
    IMediaTranscoder& Direct() const { return *m_direct; }

  private:
    std::unique_ptr<platform::DynamicLibrary> m_module;
    IAVInformationExtractor2* m_catalogue = nullptr;
    IMediaTranscoder* m_direct = nullptr;
    FreeMediaTranscoderFunction* m_freeDirect = nullptr;
};

}  // namespace road_dump
