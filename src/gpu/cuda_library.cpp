/*
 * Resolves the library's exports once, while a binding is constructed, and keeps them as function
 * pointers. Each wrapper tests its own pointer before calling through it, so a library lacking one
 * export still serves the others. The free functions at the end forward to one shared binding.
 */
#include "gpu/cuda_library.h"

#include <type_traits>

#include "platform/dynamic_library.h"

namespace gpu {

namespace {
// Lookup takes a function type, so the pointer is stripped from the alias: bool (*)() becomes
// bool().
template <typename FunctionPointer>
FunctionPointer Find(const platform::DynamicLibrary& library, const char* name) {
    return library.Lookup<std::remove_pointer_t<FunctionPointer>>(name);
}
}  // namespace

std::string CCudaLibrary::DefaultFileName() {
    return platform::SharedLibraryFileName("CudaTranscoder");
}

CCudaLibrary::CCudaLibrary(const std::filesystem::path& file)
    : m_library(platform::DynamicLibrary::Load(file, &m_loadError)) {
    // The four pointers then keep their null initialisers, which the wrappers rely on.
    if (!m_library) return;
    m_isAvailable = Find<IsCUDAAvailableFunc>(*m_library, "IsCUDAAvailable");
    m_create = Find<CreateCUDATranscoderFunc>(*m_library, "CreateCUDATranscoder");
    m_getInfo = Find<GetCUDAInfoFunc>(*m_library, "GetCUDAInfo");
    m_free = Find<FreeCUDATranscoderFunc>(*m_library, "FreeCUDATranscoder");
}

// Defined here because unique_ptr needs the complete DynamicLibrary to delete it, and the header
// only declares it.
CCudaLibrary::~CCudaLibrary() = default;

bool CCudaLibrary::IsCUDAAvailable() const { return m_isAvailable && m_isAvailable(); }

bool CCudaLibrary::CreateCUDATranscoder(IVideoTranscoder** transcoder) const {
    return m_create && m_create(transcoder);
}

bool CCudaLibrary::GetCUDAInfo(IVideoTranscoder* transcoder, TCUDAInfo* info) const {
    return m_getInfo && m_getInfo(transcoder, info);
}

void CCudaLibrary::FreeCUDATranscoder(IVideoTranscoder* transcoder) const {
    if (m_free) m_free(transcoder);
}

// Concurrent first calls still construct one binding; a failed load is kept too, never retried.
const CCudaLibrary& CudaLibrary() {
    // Never destroyed: a converter released during the process's exit may still hand its
    // transcoder back.
    static const CCudaLibrary* const library = new CCudaLibrary;
    return *library;
}

bool IsCUDAAvailable() { return CudaLibrary().IsCUDAAvailable(); }
bool CreateCUDATranscoder(IVideoTranscoder** transcoder) {
    return CudaLibrary().CreateCUDATranscoder(transcoder);
}
bool GetCUDAInfo(IVideoTranscoder* transcoder, TCUDAInfo* info) {
    return CudaLibrary().GetCUDAInfo(transcoder, info);
}
void FreeCUDATranscoder(IVideoTranscoder* transcoder) {
    CudaLibrary().FreeCUDATranscoder(transcoder);
}

}  // namespace gpu
