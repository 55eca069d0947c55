// The component's logger: binds the outside bridge library and hands it finished lines.
//
// Each component that logs owns one logger and writes through a tagged log bound to it
// (logging/tagged_log.h), whose macro tests the level before any text is built:
//
//     std::unique_ptr<logger::CLoggerImpl> m_pLogger = std::make_unique<logger::CLoggerImpl>();
//     logs::CTaggedLog m_log{m_pLogger.get(), L"CVT"};
//     ...
//     MURAVEL_LOG(m_log, kLevelStep) << L"Duration: " << m_dDuration;
//
// Without a usable bridge the logger is silent for its whole life: GetLevel() is 0, so every
// level test fails and no bridge function is called.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "logging/bridge_api.h"
#include "logging/log_record.h"
#include "logging/logger_base.h"

namespace platform {
class DynamicLibrary;
}

namespace logger {

class CLoggerImpl : public logs::CLogger {
  public:
    // Finds the bridge (see bridge_location.h), loads it and starts it with InitLogger.
    CLoggerImpl();
    // Stops the bridge with FreeLogger and unloads it.
    ~CLoggerImpl() override;

    std::int32_t GetLevel() const override;
    // Passed on only while the bridge reports itself started.
    void Write(const wchar_t* tag, std::int32_t level, const wchar_t* text) override;

    // A record bound to this logger, which must outlive it; the line is emitted when the last
    // handle goes away.
    logs::CLogRecord CreateRecord(std::int32_t level, const wchar_t* tag);

  private:
    // 0 on success (also when a library is already bound), else a system error code. The
    // table is filled only when the library has all six functions.
    std::uint32_t Load(const std::filesystem::path& path);
    void Unload() noexcept;

    std::unique_ptr<platform::DynamicLibrary> m_hModule;
    bridge::GetLoggerLevelFn* m_pfnGetLoggerLevel = nullptr;
    bridge::IsLoggerLevelEnabledFn* m_pfnIsLoggerLevelEnabled = nullptr;
    bridge::IsLoggerStartedFn* m_pfnIsLoggerStarted = nullptr;
    bridge::InitLoggerFn* m_pfnInitLogger = nullptr;
    bridge::FreeLoggerFn* m_pfnFreeLogger = nullptr;
    bridge::WriteLoggerLineFn* m_pfnWriteLoggerLine = nullptr;
};

}  // namespace logger
