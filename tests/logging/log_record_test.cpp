// Assembling and emitting lines through a logger bound to the real bridge.
#include "logging/log_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <set>
#include <string>
#include <thread>

#include "bridge_fixture.h"

namespace logging_test {
namespace {

using Lines = std::vector<std::wstring>;

class LogRecord : public BridgeFixture {};

TEST_F(LogRecord, RecordsAboveTheBridgeLevelEmitNothing) {
    auto logger = ConnectedLogger();
    EXPECT_TRUE(logger->IsEnabled(4));
    EXPECT_FALSE(logger->IsEnabled(5));

    // Level 5 lies above the bridge's 4, so this text is dropped. The next record is at the limit
    // and passes, written as level, source and text.
    logger->CreateRecord(5, L"Execute") << L"console text " << 42;
    logger->CreateRecord(4, L"CVT") << L"step";
    EXPECT_EQ(LogLines(), Lines{L"4 CVT step"});
}

TEST_F(LogRecord, LevelIsTestedAgainWhenTheLineIsEmitted) {
    // The bridge takes up its level when a logger starts it, so this must come before
    // ConnectedLogger.
    SetBridgeLevel(5);
    auto logger = ConnectedLogger();
    {
        logs::CLogRecord record = logger->CreateRecord(5, L"CVT");
        record << L"appended while enabled";
        SetBridgeLevel(4);
        // Both loggers use the same loaded library, so this start lowers the level for the first
        // one too. Declared after the record, this logger is destroyed before it, and the record
        // then meets level 4 with its level 5 text.
        logger::CLoggerImpl restarts;  // starting the bridge again takes up level 4
        ASSERT_EQ(logger->GetLevel(), 4);
    }
    EXPECT_FALSE(LogFileExists());
}

TEST_F(LogRecord, EmitsOnceTheLastHandleGoesAway) {
    auto logger = ConnectedLogger();
    {
        // Copies and assignments share one line, so pieces join in the order they are appended,
        // whichever handle takes them.
        logs::CLogRecord record = logger->CreateRecord(4, L"CVT");
        record << L"first ";
        {
            logs::CLogRecord copy = record;
            copy << L"second ";
            logs::CLogRecord assigned;
            assigned = copy;
            const logs::CLogRecord& self = assigned;
            // Self-assignment must neither emit the line early nor lose it.
            assigned = self;
        }
        // The inner handles are gone by now, but the outer one still holds the line.
        EXPECT_FALSE(LogFileExists());
        record << L"third";
    }
    EXPECT_EQ(LogLines(), Lines{L"4 CVT first second third"});
}

TEST_F(LogRecord, EmptyAndNullPiecesAddNothing) {
    auto logger = ConnectedLogger();
    const wchar_t* noWide = nullptr;
    const char* noNarrow = nullptr;
    const char16_t* noUtf16 = nullptr;
    // The temporary record dies at the end of the statement, so anything it had to emit would be
    // in the file before the next check.
    logger->CreateRecord(4, L"CVT") << L"" << "" << noWide << noNarrow << noUtf16 << std::string();
    EXPECT_FALSE(LogFileExists()) << "a record without text was emitted";

    // Null pieces in the middle must not cut off what follows, so "a" and "b" end up side by side.
    logger->CreateRecord(4, L"CVT") << L"a" << noWide << noNarrow << noUtf16 << L"b";
    EXPECT_EQ(LogLines(), Lines{L"4 CVT ab"});
}

// A global locale that groups digits and uses a decimal comma: records must not follow it.
struct GroupingPunct : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    // The string holds one character of value 3, meaning groups of three digits: under this locale
    // 1500000 would read 1.500.000.
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(LogRecord, FormatsNumbersInTheClassicLocaleWithThePointShown) {
    // The locale owns the new facet and deletes it. It becomes global before the logger and its
    // records exist, so a stream they create starts out with it.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    auto logger = ConnectedLogger();
    // Floating-point values show six significant digits and keep trailing zeros: 25.0 gives
    // 25.0000. 1234567.0 has seven digits before the point, so it switches to 1.23457e+06.
    const struct {
        std::function<void(const logs::CLogRecord&)> append;
        std::wstring expected;
    } cases[] = {
        {[](auto& r) { r << 25.0; }, L"25.0000"},
        {[](auto& r) { r << 0.5; }, L"0.500000"},
        {[](auto& r) { r << 29.970029970029973; }, L"29.9700"},
        {[](auto& r) { r << 1234567.0; }, L"1.23457e+06"},
        {[](auto& r) { r << 1500000; }, L"1500000"},
        {[](auto& r) { r << -7; }, L"-7"},
        {[](auto& r) { r << 4000000000u; }, L"4000000000"},
        {[](auto& r) { r << std::size_t{42} << L' ' << -9000000000LL; }, L"42 -9000000000"},
        {[](auto& r) { r << true << L"/" << false; }, L"true/false"},
        {[](auto& r) { r << 'c' << u"BSTR \u00e9"; }, L"cBSTR \u00e9"},
        {[](auto& r) { r << L"id: " << 1 << L" " << 352 << L"x" << 240 << L" fps"; },
         L"id: 1 352x240 fps"},
    };
    Lines expected;
    for (const auto& c : cases) {
        c.append(logger->CreateRecord(4, L"CVT"));
        expected.push_back(L"4 CVT " + c.expected);
    }
    // The global locale affects the whole process, so it is put back before the results are
    // compared.
    std::locale::global(previous);
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(LogRecord, NarrowPiecesAreDecodedAsUtf8AtAnyLength) {
    auto logger = ConnectedLogger();
    // Lengths 511 and 512 sit on either side of the buffer limit. The row of 600 letters plus a
    // two-byte character has 602 bytes but decodes to 601 characters, so the byte count can't
    // serve as the text length. An invalid byte becomes U+FFFD and the text after it survives.
    const struct {
        std::string piece;
        std::wstring expected;
    } cases[] = {
        {std::string(511, 'a'), std::wstring(511, L'a')},  // the largest on the stack
        {std::string(512, 'b'), std::wstring(512, L'b')},  // the smallest on the heap
        {std::string(5000, 'c'), std::wstring(5000, L'c')},
        {"Gr\xc3\xb6\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9d\x84\x9e",
         L"Gr\u00f6\u00dfe \u20ac \U0001D11E"},
        {std::string(600, 'd') + "\xc3\xa9", std::wstring(600, L'd') + L"\u00e9"},
        {"bad \xff byte", L"bad \uFFFD byte"},
    };
    Lines expected;
    for (const auto& c : cases) {
        // Each piece goes through both the pointer and the string overload, and the marks around
        // them expose a lost or extra character at either end.
        logger->CreateRecord(4, L"CVT") << L"<" << c.piece.c_str() << L"|" << c.piece << L">";
        expected.push_back(L"4 CVT <" + c.expected + L"|" + c.expected + L">");
    }
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(LogRecord, LinesFromSeveralThreadsStayWhole) {
    // The library is installed once, before any thread constructs a logger that looks for it.
    InstallBridge(m_commonFiles, BuiltBridge());
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each writer owns its logger, as each child-process runner does.
        threads.emplace_back([t] {
            logger::CLoggerImpl logger;
            for (int i = 0; i < kLinesEach; ++i)
                logger.CreateRecord(4, L"Execute") << L"thread " << t << L" line " << i;
        });
    }
    // All writers must finish before the file is read.
    for (auto& thread : threads) thread.join();

    std::set<std::wstring> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLinesEach; ++i)
            expected.insert(L"4 Execute thread " + std::to_wstring(t) + L" line " +
                            std::to_wstring(i));
    const Lines lines = LogLines();
    // The size is compared separately because a set would hide a line written twice. Sets are used
    // since the order between threads is not fixed; 8 threads with 100 lines each must give 800
    // different whole lines.
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_EQ(std::set<std::wstring>(lines.begin(), lines.end()), expected);
}

}  // namespace
}  // namespace logging_test
