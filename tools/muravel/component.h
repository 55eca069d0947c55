// The component as a host meets it: the module loaded from this program's directory by path,
// the converter created through the module's exported class object, used only through the
// public interfaces.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/program_support.h"
#include "muravel/interfaces.h"

namespace muravel_cli {

// An interface pointer released when it goes.
template <typename Face>
class CFacePtr {
  public:
    CFacePtr() = default;
    explicit CFacePtr(Face* face) : m_face(face) {}
    ~CFacePtr() { Reset(); }
    CFacePtr(const CFacePtr&) = delete;
    CFacePtr& operator=(const CFacePtr&) = delete;
    CFacePtr(CFacePtr&& other) noexcept : m_face(other.m_face) { other.m_face = nullptr; }
    CFacePtr& operator=(CFacePtr&& other) noexcept {
        if (this != &other) {
            Reset();
            m_face = other.m_face;
            other.m_face = nullptr;
        }
        return *this;
    }
    Face* operator->() const { return m_face; }
    Face* Get() const { return m_face; }
    explicit operator bool() const { return m_face != nullptr; }
    void Reset() {
        if (m_face) m_face->Release();
        m_face = nullptr;
    }

  private:
    Face* m_face = nullptr;
};

class CComponent {
  public:
    // Loads the module; throws std::runtime_error with a readable reason when it cannot.
    CComponent();
    ~CComponent();

    // A new converter, seen through the faces a host uses.
    struct TConverter {
        CFacePtr<IVideoConverter4> streams;       // the converter itself, with per-stream outputs
        CFacePtr<IVideoConverter5> progress;      // polls and error codes
        CFacePtr<IVideoConverter6> options;       // extended options
        CFacePtr<IAVInformationExtractor2> info;  // input streams and the catalogue
        CFacePtr<IOrvIntegrator> integrator;      // GPU properties
    };
    TConverter CreateConverter() const;

    // The module's exported function `name`, null when it has none.
    void* Function(const char* name) const;
    const std::filesystem::path& ModulePath() const;

  private:
    std::unique_ptr<host::DynamicLibrary> m_module;
};

}  // namespace muravel_cli
