#include "media/av_libs.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace media {

namespace {

class CAVTables {
  public:
    template <typename Table>
    const Table& Get(std::atomic<const Table*>& slot) {
        if (const Table* table = slot.load(std::memory_order_acquire)) return *table;
        std::lock_guard lock(m_mutex);
        if (const Table* table = slot.load(std::memory_order_relaxed)) return *table;
        m_nBuilds.fetch_add(1, std::memory_order_relaxed);
        auto table = std::make_shared<const Table>();  // AVException leaves everything as it was
        m_created.push_back(table);
        slot.store(table.get(), std::memory_order_release);
        return *table;
    }

    // Newest first, each table unloading its library.
    void Reset() {
        std::lock_guard lock(m_mutex);
        m_format.store(nullptr, std::memory_order_relaxed);
        m_codec.store(nullptr, std::memory_order_relaxed);
        m_util.store(nullptr, std::memory_order_relaxed);
        while (!m_created.empty()) m_created.pop_back();
    }

    std::size_t Builds() const { return m_nBuilds.load(std::memory_order_relaxed); }

    std::atomic<const CAVFormatFunctions*> m_format{nullptr};
    std::atomic<const CAVCodecFunctions*> m_codec{nullptr};
    std::atomic<const CAVUtilFunctions*> m_util{nullptr};

  private:
    std::mutex m_mutex;
    std::vector<std::shared_ptr<const void>> m_created;  // in creation order
    std::atomic<std::size_t> m_nBuilds{0};
};

// Never destroyed: the libraries stay loaded until the process is gone. Unloading them at exit
// would run their dependencies' teardown after other static objects are gone, and strands what
// those dependencies keep allocated for the life of the process (libgomp's thread pool, for
// one), which LeakSanitizer then reports as leaked.
CAVTables& Tables() {
    static CAVTables* const tables = new CAVTables;
    return *tables;
}

}  // namespace

const CAVFormatFunctions& GetAvFormatLib() { return Tables().Get(Tables().m_format); }
const CAVCodecFunctions& GetAvCodecLib() { return Tables().Get(Tables().m_codec); }
const CAVUtilFunctions& GetAvUtilLib() { return Tables().Get(Tables().m_util); }

void ResetAvLibsForTesting() { Tables().Reset(); }
std::size_t AvLibBuildCountForTesting() { return Tables().Builds(); }

}  // namespace media
