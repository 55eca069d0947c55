// Binding the real bridge library the way a deployed component finds it.
#include <gtest/gtest.h>

#include "bridge_fixture.h"
#include "logging/logger_impl.h"

namespace logging_test {
namespace {

using Lines = std::vector<std::wstring>;

class LoggerBinding : public BridgeFixture {};

TEST_F(LoggerBinding, FindsTheBridgeInTheDllFolderOfAQuotedSharedDir) {
    const fs::path shared = m_dir / "shared dir";
    const fs::path library = InstallBridge(shared, BuiltBridge());
    // The value combines a leading blank, quotes and a trailing tab, and the path itself contains
    // a space. It must be stored before the logger is constructed.
    SetSharedDir(L" \"" + shared.wstring() + L"\"\t");

    logger::CLoggerImpl logger;
    EXPECT_EQ(logger.GetLevel(), 4);
    // The common files folder is empty here, so only the copy in the shared directory can have
    // been bound.
    EXPECT_TRUE(IsMapped(library));
    logger.CreateRecord(4, L"CVT") << L"bound";
    EXPECT_EQ(LogLines(), Lines{L"4 CVT bound"});
}

TEST_F(LoggerBinding, FallsBackToCommonFilesWhenSharedDirIsMissing) {
    SetSharedDir((m_dir / "missing").wstring());
    InstallBridge(m_commonFiles, BuiltBridge());

    logger::CLoggerImpl logger;
    logger.CreateRecord(2, L"Execute") << L"from common files";
    EXPECT_EQ(LogLines(), Lines{L"2 Execute from common files"});
}

TEST_F(LoggerBinding, StaysSilentWithoutABridge) {
    logger::CLoggerImpl logger;
    // Without a bridge the level is 0, which leaves even level 2 disabled.
    EXPECT_EQ(logger.GetLevel(), 0);
    EXPECT_FALSE(logger.IsEnabled(2));
    logger.CreateRecord(2, L"CVT") << L"lost";
    // Write takes its text directly, without a record, so it is checked on its own.
    logger.Write(L"CVT", 2, L"lost too");
    EXPECT_FALSE(LogFileExists());
}

TEST_F(LoggerBinding, RefusesAndUnloadsABridgeLackingAFunction) {
    const fs::path library = InstallBridge(m_commonFiles, BridgeWithoutLevelEnabled());

    logger::CLoggerImpl logger;
    EXPECT_EQ(logger.GetLevel(), 0);
    // The logger is still alive here, so the library was released when binding failed and not by
    // the destructor.
    EXPECT_FALSE(IsMapped(library));
    logger.Write(L"CVT", 2, L"lost");
    EXPECT_FALSE(LogFileExists());
}

TEST_F(LoggerBinding, EachLoggerHoldsTheBridgeUntilItIsDestroyed) {
    const fs::path library = InstallBridge(m_commonFiles, BuiltBridge());
    // Pointers let the test choose when each logger goes away.
    auto first = std::make_unique<logger::CLoggerImpl>();
    auto second = std::make_unique<logger::CLoggerImpl>();

    second.reset();
    // The first logger still holds the library, so destroying the second must neither unmap nor
    // stop it.
    EXPECT_TRUE(IsMapped(library));
    EXPECT_EQ(first->GetLevel(), 4) << "one logger's FreeLogger stopped the other's bridge";
    first->CreateRecord(4, L"CVT") << L"still bound";
    EXPECT_EQ(LogLines(), Lines{L"4 CVT still bound"});

    first.reset();
    // With the last holder gone, the library has to leave the process.
    EXPECT_FALSE(IsMapped(library));
}

}  // namespace
}  // namespace logging_test
