// The runner's own log lines, written through the in-tree bridge.
#include <gtest/gtest.h>

#include <filesystem>

#include "logging/bridge_fixture.h"
#include "platform/scratch.h"
#include "platform/text.h"
#include "process/execute.h"
#include "support/stand_in_tool.h"

namespace {

class ExecuteLogTest : public logging_test::BridgeFixture {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
    }
    std::string LogText() const { return platform_test::ReadAll(m_logFile); }
};

TEST_F(ExecuteLogTest, ARunLogsCreationCommandLineAndDestruction) {
    platform_test::ScratchDir dir;
    const std::filesystem::path tool =
        stand_in::Install(dir.Path() / "tool", {stand_in::Line({"exit", "0"})});
    {
        CExecute execute(tool, true, true);
        ASSERT_TRUE(execute.Run({L"-c", L"exit 0"}));
    }
    // The program as the command line's text quotes it (its backslashes doubled on Windows).
    EXPECT_EQ(LogText(),
              "4 Execute Created\n"
              "4 Execute " +
                  platform::WideToUtf8Lossy(CExecute::CommandLineText({tool.wstring()})) +
                  " -c \"exit 0\"\n"
                  "4 Execute [CExecute] ~CExecute\n");
}

TEST_F(ExecuteLogTest, AFailedStartLogsTheSystemErrorCode) {
    {
        CExecute execute("/nonexistent/tool", true, false);
        EXPECT_FALSE(execute.Run({L"-y"}));
    }
    // The format text stays unformatted; 0, then ENOENT follow it.
    EXPECT_EQ(LogText(),
              "4 Execute Created\n"
              "4 Execute \"/nonexistent/tool\" -y\n"
              "4 Execute CreateProcess Failed. Res: %i. Error: 0x%x\r\n02\n"
              "4 Execute [CExecute] ~CExecute\n");
}

}  // namespace
