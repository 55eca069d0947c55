/*
 * Binds a bridge library at run time and forwards finished log lines to it. The constructor finds,
 * loads and starts the bridge; the destructor stops and unloads it. m_hModule is the one sign of a
 * bound bridge: the function pointers are set together with it and cleared together with it, so
 * code that finds it non-null may call through them.
 */
#include "logging/logger_impl.h"

#include "logging/bridge_location.h"
#include "platform/dynamic_library.h"

namespace logger {

namespace {

// The Windows error codes the outcomes of binding are known by.
constexpr std::uint32_t kErrorModNotFound = 126;
constexpr std::uint32_t kErrorProcNotFound = 127;
constexpr std::uint32_t kErrorInvalidParameter = 87;

}  // namespace

CLoggerImpl::CLoggerImpl() {
    // A logger without a bridge is silent; why binding failed is nobody's business.
    if (Load(FindBridgeLibrary(SystemBridgeSearchPlaces())) == 0) m_pfnInitLogger();
}

CLoggerImpl::~CLoggerImpl() {
    // FreeLogger lives inside the library, so it has to run before Unload lets the module go.
    if (m_hModule) m_pfnFreeLogger();
    Unload();
}

std::int32_t CLoggerImpl::GetLevel() const { return m_hModule ? m_pfnGetLoggerLevel() : 0; }

void CLoggerImpl::Write(const wchar_t* tag, std::int32_t level, const wchar_t* text) {
    // The module test comes first, because m_pfnIsLoggerStarted is null while nothing is bound.
    // The bridge takes the level before the tag, the reverse of this method's own order.
    if (m_hModule && m_pfnIsLoggerStarted()) m_pfnWriteLoggerLine(level, tag, text, 0);
}

logs::CLogRecord CLoggerImpl::CreateRecord(std::int32_t level, const wchar_t* tag) {
    return logs::CLogRecord(new logs::CLogRecordBase(this, level, tag));
}

std::uint32_t CLoggerImpl::Load(const std::filesystem::path& path) {
    if (path.empty()) return kErrorInvalidParameter;
    // A second call keeps the library already bound, whatever path it names; an empty path is
    // refused even then.
    if (m_hModule) return 0;
    auto module = platform::DynamicLibrary::Load(path);
    if (!module) return kErrorModNotFound;
    auto* getLoggerLevel = module->Lookup<bridge::GetLoggerLevelFn>(bridge::kGetLoggerLevel);
    auto* isLoggerLevelEnabled =
        module->Lookup<bridge::IsLoggerLevelEnabledFn>(bridge::kIsLoggerLevelEnabled);
    auto* isLoggerStarted = module->Lookup<bridge::IsLoggerStartedFn>(bridge::kIsLoggerStarted);
    auto* initLogger = module->Lookup<bridge::InitLoggerFn>(bridge::kInitLogger);
    auto* freeLogger = module->Lookup<bridge::FreeLoggerFn>(bridge::kFreeLogger);
    auto* writeLoggerLine = module->Lookup<bridge::WriteLoggerLineFn>(bridge::kWriteLoggerLine);
    // A library short of one function is not used at all; `module` unloads it on return.
    if (!getLoggerLevel || !isLoggerLevelEnabled || !isLoggerStarted || !initLogger ||
        !freeLogger || !writeLoggerLine)
        return kErrorProcNotFound;
    // Members change only from here on, after all six lookups have succeeded, so a failed load
    // leaves the logger unbound.
    m_hModule = std::move(module);
    m_pfnGetLoggerLevel = getLoggerLevel;
    m_pfnIsLoggerLevelEnabled = isLoggerLevelEnabled;
    m_pfnIsLoggerStarted = isLoggerStarted;
    m_pfnInitLogger = initLogger;
    m_pfnFreeLogger = freeLogger;
    m_pfnWriteLoggerLine = writeLoggerLine;
    return 0;
}

void CLoggerImpl::Unload() noexcept {
    m_hModule.reset();
    m_pfnGetLoggerLevel = nullptr;
    m_pfnIsLoggerLevelEnabled = nullptr;
    m_pfnIsLoggerStarted = nullptr;
    m_pfnInitLogger = nullptr;
    m_pfnFreeLogger = nullptr;
    m_pfnWriteLoggerLine = nullptr;
}

}  // namespace logger
