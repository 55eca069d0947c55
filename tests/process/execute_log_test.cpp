// The runner's own log lines, written through the in-tree bridge.
#include <gtest/gtest.h>

#include "logging/bridge_fixture.h"
#include "platform/scratch.h"
#include "process/execute.h"

namespace {

class ExecuteLogTest : public logging_test::BridgeFixture {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        logging_test::InstallBridge(m_commonFiles, logging_test::BuiltBridge());
    }
    std::string LogText() const { return platform_test::ReadAll(m_logFile); }
};

#ifndef _WIN32
// The tool is the POSIX shell.
TEST_F(ExecuteLogTest, ARunLogsCreationCommandLineAndDestruction) {
    {
        CExecute execute("/bin/sh", true, true);
        ASSERT_TRUE(execute.Run({L"-c", L"exit 0"}));
    }
    EXPECT_EQ(LogText(),
              "4 Execute Created\n"
              "4 Execute \"/bin/sh\" -c \"exit 0\"\n"
              "4 Execute [CExecute] ~CExecute\n");
}
#endif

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
