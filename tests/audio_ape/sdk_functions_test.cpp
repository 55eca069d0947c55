// The SDK's C functions on files: the bytes they write, their progress reports, stop requests,
// UTF-16 paths and the error codes they return.
#include "audio/ape/sdk_functions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_ape/wav_data.h"
#include "media_fixtures.h"
#include "platform/path_text.h"
#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;

// Stored WAV files and their reference encodings, named by stem and level, such as
// mono16-2000.ape. The build supplies the directory, and the tests only read from it; whatever
// they write goes to the fixture's own directory.
const fs::path kVectors = MURAVEL_APE_REPO_VECTORS;

// What the plain callback function saw; it can raise a kill flag after some reports.
struct CallbackLog {
    // Every report in order of arrival, in thousandths of a percent, so 50000 is half way.
    std::vector<int> values;
    int* killFlag = nullptr;
    std::size_t killAfter = 0;  // reports before the flag goes up; 0 for never
};
// The callback type takes just the progress number and has no room for a context pointer, so the
// log has to be global. SetUp clears it, and tests that run several operations clear it again
// before each.
CallbackLog g_log;

// The report is stored before the count is checked, so killAfter = 1 raises the flag inside the
// first report. With killAfter = 0 the comparison can't match, as the log holds at least one value
// by then.
void MURAVEL_APE_CALL RecordProgress(int thousandths) {
    g_log.values.push_back(thousandths);
    if (g_log.killFlag != nullptr && g_log.values.size() == g_log.killAfter) *g_log.killFlag = 1;
}

// The object form of the same log. Here the work asks Kill() whether to stop, instead of reading
// an int that the caller owns.
struct RecordingProgress final : ApeProgress {
    void Progress(int thousandths) override { values.push_back(thousandths); }
    // Once the count is reached the answer stays 1, however often it is asked. The test for 0 is
    // needed because size() >= 0 holds even before the first report and would stop the work at
    // once.
    int Kill() override { return killAfter != 0 && values.size() >= killAfter; }
    std::vector<int> values;
    std::size_t killAfter = 0;
};

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream closes when the function returns, so the bytes are in the file before a test
    // hands its path to the SDK.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class SdkFunctionsTest : public testing::Test {
  protected:
    // Each test gets an empty log as well as a directory, since g_log outlives the fixture and may
    // still point to a kill flag local to an earlier test.
    void SetUp() override {
        dir_ = fixtures::OwnTestDirectory("muravel_sdk");
        g_log = {};
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path Path(const std::string& name) const { return dir_ / name; }

    fs::path dir_;
};

// The three call forms of each operation, on narrow paths (the W forms get them as UTF-16).
enum class Form { kAnsi, kWide, kObject };
const Form kForms[] = {Form::kAnsi, Form::kWide, Form::kObject};

const char* FormName(Form form) {
    return form == Form::kAnsi ? "ansi" : form == Form::kWide ? "wide" : "object";
}

// Runs one compression through the chosen form and returns the SDK's code. The ANSI and wide forms
// get a percent pointer and a lowered kill flag but no callback, so these calls also cover
// progress by pointer alone. The percent value is dropped here; the progress tests check it.
int Compress(Form form, const fs::path& in, const fs::path& out, int level) {
    int percent = -1, kill = 0;
    switch (form) {
        case Form::kAnsi:
            return CompressFile(platform::PathUtf8(in).c_str(), platform::PathUtf8(out).c_str(),
                                level, &percent, nullptr, &kill);
        case Form::kWide:
            return CompressFileW(in.u16string().c_str(), out.u16string().c_str(), level, &percent,
                                 nullptr, &kill);
        case Form::kObject: {
            RecordingProgress progress;
            return CompressFileW2(in.u16string().c_str(), out.u16string().c_str(), level,
                                  &progress);
        }
    }
    // Each enumerator returns inside the switch, so this is reached only for a value outside Form.
    return -2;
}

// The counterpart of Compress. It takes no level, as the APE file being read determines it.
int Decompress(Form form, const fs::path& in, const fs::path& out) {
    int percent = -1, kill = 0;
    switch (form) {
        case Form::kAnsi:
            return DecompressFile(platform::PathUtf8(in).c_str(), platform::PathUtf8(out).c_str(),
                                  &percent, nullptr, &kill);
        case Form::kWide:
            return DecompressFileW(in.u16string().c_str(), out.u16string().c_str(), &percent,
                                   nullptr, &kill);
        case Form::kObject: {
            RecordingProgress progress;
            return DecompressFileW2(in.u16string().c_str(), out.u16string().c_str(), &progress);
        }
    }
    return -2;
}

// Goes from one APE file to another, with the level applying to the output.
int Convert(Form form, const fs::path& in, const fs::path& out, int level) {
    int percent = -1, kill = 0;
    switch (form) {
        case Form::kAnsi:
            return ConvertFile(platform::PathUtf8(in).c_str(), platform::PathUtf8(out).c_str(),
                               level, &percent, nullptr, &kill);
        case Form::kWide:
            return ConvertFileW(in.u16string().c_str(), out.u16string().c_str(), level, &percent,
                                nullptr, &kill);
        case Form::kObject: {
            RecordingProgress progress;
            return ConvertFileW2(in.u16string().c_str(), out.u16string().c_str(), level, &progress);
        }
    }
    return -2;
}

// Verification is called here through two functions only, so kAnsi shares the wide call with
// kWide. Looping over kForms therefore runs VerifyFileW twice and VerifyFileW2 once.
int Verify(Form form, const fs::path& in, bool quick) {
    if (form == Form::kObject) {
        RecordingProgress progress;
        return VerifyFileW2(in.u16string().c_str(), &progress, quick);
    }
    int percent = -1, kill = 0;
    return VerifyFileW(in.u16string().c_str(), &percent, nullptr, &kill, quick);
}

// The stem joins with a level to name the expected encoding: mono16 at 3000 is compared with
// mono16-3000.ape.
struct Vector {
    const char* wav;
    const char* stem;
};
const Vector kVectorFiles[] = {{"mono16.wav", "mono16"}, {"tiny16.wav", "tiny16"}};

// All rounds use the same two output names, so from the second round on the calls must also
// replace an existing file completely; a leftover tail would break the byte comparison.
TEST_F(SdkFunctionsTest, CompressWritesTheReferenceBytesAndDecompressRestoresTheWav) {
    for (const Form form : kForms) {
        for (const Vector& vector : kVectorFiles) {
            for (const int level : {1000, 3000, 5000}) {
                SCOPED_TRACE(std::string(FormName(form)) + " " + vector.stem + " " +
                             std::to_string(level));
                const fs::path ape = Path("out.ape");
                const fs::path wav = Path("back.wav");
                ASSERT_EQ(Compress(form, kVectors / vector.wav, ape, level), kApeSuccess);
                const fs::path reference =
                    kVectors / (std::string(vector.stem) + "-" + std::to_string(level) + ".ape");
                EXPECT_EQ(ape_test::ReadBytes(ape), ape_test::ReadBytes(reference));
                // The input is the file just written, not the stored reference. The whole WAV is
                // compared, so its header has to come back as well as its samples.
                ASSERT_EQ(Decompress(form, ape, wav), kApeSuccess);
                EXPECT_EQ(ape_test::ReadBytes(wav), ape_test::ReadBytes(kVectors / vector.wav));
            }
        }
    }
}

TEST_F(SdkFunctionsTest, ConvertReencodesAtTheNewLevel) {
    for (const Form form : kForms) {
        SCOPED_TRACE(FormName(form));
        const fs::path out = Path("converted.ape");
        // Starting from level 1000, the result must equal the stored level 4000 encoding of the
        // same audio, so a conversion leaves no trace of the level it came from.
        ASSERT_EQ(Convert(form, kVectors / "mono16-1000.ape", out, 4000), kApeSuccess);
        EXPECT_EQ(ape_test::ReadBytes(out), ape_test::ReadBytes(kVectors / "mono16-4000.ape"));
    }
}

TEST_F(SdkFunctionsTest, VerifyAcceptsGoodFilesAndRefusesDamagedOnes) {
    auto damaged = ape_test::ReadBytes(kVectors / "mono16-2000.ape");
    // XOR with a nonzero mask is sure to change the byte, whatever it held, and leaves the file
    // size alone.
    damaged[damaged.size() - 100] ^= 0x5A;  // inside the last frame
    WriteBytes(Path("damaged.ape"), damaged);
    for (const Form form : kForms) {
        for (const bool quick : {false, true}) {
            SCOPED_TRACE(std::string(FormName(form)) + (quick ? " quick" : " full"));
            EXPECT_EQ(Verify(form, kVectors / "mono16-2000.ape", quick), kApeSuccess);
            // The quick check has to notice the damage too, and with the same code as the full
            // one.
            EXPECT_EQ(Verify(form, Path("damaged.ape"), quick), kApeErrorInvalidChecksum);
        }
    }
    EXPECT_EQ(Decompress(Form::kAnsi, Path("damaged.ape"), Path("out.wav")),
              kApeErrorInvalidChecksum);
    // The checksum error comes from the last frame, after earlier frames have decoded, yet no
    // partial WAV may remain.
    EXPECT_FALSE(fs::exists(Path("out.wav")));
}

// Reports only grow, stay within 0..100000 and end at 100000; the pointer ends at 100.
void ExpectCompleteProgress(const std::vector<int>& values) {
    // Guards the call to back() below. A fatal assertion leaves only this helper, so the calling
    // test goes on to its next check.
    ASSERT_FALSE(values.empty());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_GE(values[i], 0);
        EXPECT_LE(values[i], 100000);
        if (i > 0) {
            // Equal neighbours are allowed here; CompressionAndConversionReportEveryFrame asks for
            // strict growth.
            EXPECT_GE(values[i], values[i - 1]);
        }
    }
    EXPECT_EQ(values.back(), 100000);
}

// Each operation on the function/pointer/flag triple.
struct Operation {
    const char* name;
    // Returns the SDK's code. Output goes under dir, while the last three arguments are handed to
    // the SDK function unchanged, so each test decides how to watch and stop the work.
    std::function<int(const fs::path& dir, int* percent, ApeProgressCallback, int* kill)> run;
    // Relative to the dir given to run, so that a test can check whether the file was left behind.
    const char* output;  // nullptr for Verify
};

// The order matters: later tests pick compress as index 0 and convert as index 2. The levels
// matter as well, because the frame counts those tests expect hold for mono16 only up to level
// 3000.
const Operation kOperations[] = {
    {"compress",
     [](const fs::path& dir, int* percent, ApeProgressCallback callback, int* kill) {
         return CompressFile(platform::PathUtf8(kVectors / "mono16.wav").c_str(),
                             platform::PathUtf8(dir / "out.ape").c_str(), 2000, percent, callback,
                             kill);
     },
     "out.ape"},
    {"decompress",
     [](const fs::path& dir, int* percent, ApeProgressCallback callback, int* kill) {
         return DecompressFile(platform::PathUtf8(kVectors / "mono16-2000.ape").c_str(),
                               platform::PathUtf8(dir / "out.wav").c_str(), percent, callback,
                               kill);
     },
     "out.wav"},
    {"convert",
     [](const fs::path& dir, int* percent, ApeProgressCallback callback, int* kill) {
         return ConvertFile(platform::PathUtf8(kVectors / "mono16-2000.ape").c_str(),
                            platform::PathUtf8(dir / "out.ape").c_str(), 3000, percent, callback,
                            kill);
     },
     "out.ape"},
    {"verify",
     [](const fs::path&, int* percent, ApeProgressCallback callback, int* kill) {
         // The last argument asks for the full check, not the quick one. The directory is unused,
         // as nothing is written.
         return VerifyFileW((kVectors / "mono16-2000.ape").u16string().c_str(), percent, callback,
                            kill, false);
     },
     nullptr},
};

TEST_F(SdkFunctionsTest, ProgressGoesToTheEndInThousandthsOfAPercent) {
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        // Without this the reports of the previous operation would stay in front, and the drop
        // from its 100000 back to a low value would fail the growth check.
        g_log = {};
        int percent = -1, kill = 0;
        ASSERT_EQ(operation.run(dir_, &percent, RecordProgress, &kill), kApeSuccess);
        EXPECT_EQ(percent, 100);
        ExpectCompleteProgress(g_log.values);
    }
    // The object form has no percent pointer, so its reports are the only thing to check.
    RecordingProgress progress;
    ASSERT_EQ(DecompressFileW2((kVectors / "mono16-2000.ape").u16string().c_str(),
                               Path("object.wav").u16string().c_str(), &progress),
              kApeSuccess);
    ExpectCompleteProgress(progress.values);
}

TEST_F(SdkFunctionsTest, AKillFlagStopsTheWorkAndLeavesNoOutput) {
    for (const Operation& operation : kOperations) {
        // Raised before the start, and from the callback at the first report.
        for (const std::size_t killAfter : {std::size_t(0), std::size_t(1)}) {
            SCOPED_TRACE(std::string(operation.name) + " after " + std::to_string(killAfter));
            // For killAfter = 0 the flag is up before the call, and RecordProgress leaves it
            // alone. For 1 it starts lowered and the first report raises it.
            int percent = -1, kill = killAfter == 0 ? 1 : 0;
            g_log = {};
            // Set after the reset, which clears the pointer. The flag is a local of this round, so
            // the pointer must not be used beyond it.
            g_log.killFlag = &kill;
            g_log.killAfter = killAfter;
            EXPECT_EQ(operation.run(dir_, &percent, RecordProgress, &kill),
                      kApeErrorUserStoppedProcessing);
            if (operation.output != nullptr) {
                EXPECT_FALSE(fs::exists(Path(operation.output)));
            }
        }
    }
    // The same stop at the first report, this time answered by Kill() with no flag involved.
    RecordingProgress progress;
    progress.killAfter = 1;
    EXPECT_EQ(ConvertFileW2((kVectors / "mono16-2000.ape").u16string().c_str(),
                            Path("object.ape").u16string().c_str(), 1000, &progress),
              kApeErrorUserStoppedProcessing);
    EXPECT_FALSE(fs::exists(Path("object.ape")));
}

// mono16 holds 5 frames at every level up to 3000.
constexpr std::size_t kMono16Frames = 5;

TEST_F(SdkFunctionsTest, CompressionAndConversionReportEveryFrame) {
    struct Case {
        const Operation& operation;
        std::size_t reports;  // the first 0, one per frame decoded or encoded, the final 100000
        std::size_t halfWay;  // the report that ends decoding at 50000; 0 for none
    };
    // Compression makes 1 + 5 + 1 = 7 reports. Conversion makes 1 + 10 + 1 = 12: index 0 is the
    // start, indexes 1 to 5 are the decoded frames, so index 5 must read 50000, and the encoded
    // frames follow from index 6.
    const Case cases[] = {
        {kOperations[0], 1 + kMono16Frames + 1, 0},
        {kOperations[2], 1 + 2 * kMono16Frames + 1, 1 + kMono16Frames - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation.name);
        g_log = {};
        int percent = -1, kill = 0;
        ASSERT_EQ(c.operation.run(dir_, &percent, RecordProgress, &kill), kApeSuccess);
        EXPECT_EQ(percent, 100);
        // Fatal, because the checks below index the log by the expected count.
        ASSERT_EQ(g_log.values.size(), c.reports);
        EXPECT_EQ(g_log.values.front(), 0);
        EXPECT_EQ(g_log.values.back(), 100000);
        // Every frame must move the value forward; a repeated number would mean a report that
        // tells the caller nothing new.
        for (std::size_t i = 1; i < c.reports; ++i) EXPECT_GT(g_log.values[i], g_log.values[i - 1]);
        if (c.halfWay != 0) {
            EXPECT_EQ(g_log.values[c.halfWay], 50000);
        }
    }
}

TEST_F(SdkFunctionsTest, AKillFlagRaisedMidwayStopsAtTheNextFrame) {
    struct Case {
        const Operation& operation;
        std::size_t killAfter;
        const char* where;
    };
    // The starting report counts towards killAfter, so 3 means the start and two frames. For the
    // re-encoding case 1 + 5 + 2 = 8: the start, all five decoded frames and two encoded ones.
    const Case cases[] = {
        {kOperations[0], 3, "after two encoded frames"},
        {kOperations[2], 3, "after two decoded frames"},
        {kOperations[2], 1 + kMono16Frames + 2, "after two re-encoded frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation.name) + " " + c.where);
        int percent = -1, kill = 0;
        g_log = {};
        g_log.killFlag = &kill;
        g_log.killAfter = c.killAfter;
        EXPECT_EQ(c.operation.run(dir_, &percent, RecordProgress, &kill),
                  kApeErrorUserStoppedProcessing);
        // The report that raised the flag has to be the last one, which shows that no further
        // frame was finished and reported after it.
        EXPECT_EQ(g_log.values.size(), c.killAfter);
        EXPECT_FALSE(fs::exists(Path(c.operation.output)));
    }
    // The same two stopping points of a conversion, 3 and 8 reports, through the object form.
    for (const std::size_t killAfter : {std::size_t(3), 1 + kMono16Frames + 2}) {
        RecordingProgress progress;
        progress.killAfter = killAfter;
        EXPECT_EQ(ConvertFileW2((kVectors / "mono16-2000.ape").u16string().c_str(),
                                Path("object.ape").u16string().c_str(), 1000, &progress),
                  kApeErrorUserStoppedProcessing);
        EXPECT_EQ(progress.values.size(), killAfter);
        EXPECT_FALSE(fs::exists(Path("object.ape")));
    }
}

// A callback that holds the work at its second report until another thread has raised the flag.
struct HeldWork {
    // Guards waiting and raised, which both threads use. The counter below needs no lock because
    // one thread alone touches it.
    std::mutex mutex;
    std::condition_variable changed;
    int reports = 0;  // only the working thread counts
    bool waiting = false;
    bool raised = false;
};
// Global for the same reason as g_log. It is set before the worker starts and cleared after the
// join, so the callback finds it valid for the whole run.
HeldWork* g_held = nullptr;

void MURAVEL_APE_CALL HoldAtSecondReport(int) {
    // The first report is the starting 0 and the second follows the first frame, so the flag goes
    // up while the work is under way. Later reports return at once, and so would not block work
    // that ignored the flag.
    if (++g_held->reports != 2) return;
    std::unique_lock lock(g_held->mutex);
    g_held->waiting = true;
    g_held->changed.notify_all();
    // Waiting on the state of raised, not on the notification itself, copes with spurious wakeups
    // and with a flag raised before the wait begins. The wait gives up the mutex, which lets the
    // other thread in to raise it.
    g_held->changed.wait(lock, [] { return g_held->raised; });
}

TEST_F(SdkFunctionsTest, AKillFlagRaisedByAnotherThreadStopsTheWork) {
    // Compress and convert. An operation listed here must report at least twice, since the main
    // thread waits for the second report.
    for (const std::size_t index : {std::size_t(0), std::size_t(2)}) {
        const Operation& operation = kOperations[index];
        SCOPED_TRACE(operation.name);
        HeldWork held;
        g_held = &held;
        int percent = -1, kill = 0;
        // A starting value that is not the expected code, so the check below passes only if the
        // worker has stored a result.
        int result = -2;
        std::thread worker(
            [&] { result = operation.run(dir_, &percent, HoldAtSecondReport, &kill); });
        {
            // The inner scope frees the mutex before the join. Joining while holding it would
            // deadlock, because the worker needs the mutex to leave its wait.
            std::unique_lock lock(held.mutex);
            held.changed.wait(lock, [&] { return held.waiting; });
            // The flag is a plain int that another thread reads, so it is written atomically. The
            // store comes before raised is set under the mutex, so the worker is sure to see it
            // once it resumes.
            std::atomic_ref<int>(kill).store(1);
            held.raised = true;
        }
        held.changed.notify_all();
        worker.join();
        // Only after the join, when no callback can be running; held itself ends with this round.
        g_held = nullptr;
        EXPECT_EQ(result, kApeErrorUserStoppedProcessing);
        EXPECT_FALSE(fs::exists(Path(operation.output)));
    }
}

TEST_F(SdkFunctionsTest, NonAsciiPathsWorkInEveryForm) {
    // Latin, CJK and a character outside the BMP (a surrogate pair in UTF-16).
    const fs::path source = Path(reinterpret_cast<const char*>(u8"sourcé-音.wav"));
    fs::copy_file(kVectors / "tiny16.wav", source);
    for (const Form form : kForms) {
        SCOPED_TRACE(FormName(form));
        // In the wide and object forms U+1F3B5 travels as the two units D83C DFB5, so a conversion
        // that handled units one by one would produce a different name or fail.
        const fs::path ape = Path(reinterpret_cast<const char*>(u8"café-日本-\U0001F3B5.ape"));
        const fs::path wav = Path(reinterpret_cast<const char*>(u8"zurück-\U0001F3B5.wav"));
        ASSERT_EQ(Compress(form, source, ape, 2000), kApeSuccess);
        EXPECT_EQ(ape_test::ReadBytes(ape), ape_test::ReadBytes(kVectors / "tiny16-2000.ape"));
        EXPECT_EQ(Verify(form, ape, false), kApeSuccess);
        ASSERT_EQ(Decompress(form, ape, wav), kApeSuccess);
        EXPECT_EQ(ape_test::ReadBytes(wav), ape_test::ReadBytes(source));
        // Removed so that the next form has to create both files itself and can't pass on the
        // output of this one.
        fs::remove(ape);
        fs::remove(wav);
    }
}

TEST_F(SdkFunctionsTest, BadArgumentsAndInputsGetTheirCodes) {
    // Sixty-four letters A: neither a WAV nor an APE file, so it serves as the bad input for both
    // directions.
    WriteBytes(Path("not.ape"), std::vector<std::uint8_t>(64, 0x41));
    const fs::path wav = kVectors / "tiny16.wav";
    const fs::path missing = Path("missing.wav");
    int percent = 0, kill = 0;
    struct Case {
        const char* name;
        int code;
        int expected;
    };
    // The calls run while the array is being filled, and the loop below only compares the stored
    // codes. The row with the null output passes a WAV file to the decompressor, yet expects the
    // parameter error: the arguments are checked before the input's contents.
    const Case cases[] = {
        {"null input",
         CompressFile(nullptr, platform::PathUtf8(Path("o.ape")).c_str(), 2000, &percent, nullptr,
                      &kill),
         kApeErrorInvalidFunctionParameters},
        {"null wide output",
         DecompressFileW(wav.u16string().c_str(), nullptr, nullptr, nullptr, nullptr),
         kApeErrorInvalidFunctionParameters},
        {"level between steps",
         CompressFile(platform::PathUtf8(wav).c_str(), platform::PathUtf8(Path("o.ape")).c_str(),
                      1500, nullptr, nullptr, nullptr),
         kApeErrorBadParameter},
        {"level above insane",
         ConvertFile(platform::PathUtf8(kVectors / "tiny16-1000.ape").c_str(),
                     platform::PathUtf8(Path("o.ape")).c_str(), 6000, nullptr, nullptr, nullptr),
         kApeErrorBadParameter},
        {"missing input",
         CompressFile(platform::PathUtf8(missing).c_str(),
                      platform::PathUtf8(Path("o.ape")).c_str(), 2000, nullptr, nullptr, nullptr),
         kApeErrorIoRead},
        {"not a WAV file",
         CompressFile(platform::PathUtf8(Path("not.ape")).c_str(),
                      platform::PathUtf8(Path("o.ape")).c_str(), 2000, nullptr, nullptr, nullptr),
         kApeErrorInvalidInputFile},
        {"not an APE file",
         DecompressFile(platform::PathUtf8(Path("not.ape")).c_str(),
                        platform::PathUtf8(Path("o.wav")).c_str(), nullptr, nullptr, nullptr),
         kApeErrorInvalidInputFile},
        {"unwritable output",
         CompressFile(platform::PathUtf8(wav).c_str(),
                      platform::PathUtf8(Path("no-such-dir/o.ape")).c_str(), 2000, nullptr, nullptr,
                      nullptr),
         kApeErrorIoWrite},
        {"null format", FillWaveFormatEx(nullptr, 44100, 16, 2),
         kApeErrorInvalidFunctionParameters},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.name;
    // One check covers all the rows, since the failing calls share these names. A refused call
    // must not leave even an empty file.
    EXPECT_FALSE(fs::exists(Path("o.ape")));
    EXPECT_FALSE(fs::exists(Path("o.wav")));
    ApeWaveFormatEx format{};
    // Each triple of rate, bits and channels has a single bad value: a rate of 0, 12 bits, which
    // is not a whole number of bytes, and 0 channels.
    for (const auto& bad : {std::vector<int>{0, 16, 2}, std::vector<int>{44100, 12, 2},
                            std::vector<int>{44100, 16, 0}}) {
        EXPECT_EQ(FillWaveFormatEx(&format, bad[0], bad[1], bad[2]), kApeErrorBadParameter);
    }
}

TEST_F(SdkFunctionsTest, WaveHeaderMatchesFfmpegs) {
    // FFmpeg in bit-exact mode writes the canonical 44-byte header.
    const fs::path reference =
        fixtures::Media("sdk_stereo16_44100.wav",
                        "-f lavfi -i anoisesrc=d=0.05:sample_rate=44100 -ac 2 -c:a pcm_s16le "
                        "-bitexact -fflags +bitexact -map_metadata -1");
    const auto bytes = ape_test::ReadBytes(reference);
    // The size less 44 is used as the data length below, and the first 44 bytes are copied out, so
    // a shorter file has to end the test here.
    ASSERT_GT(bytes.size(), 44u);
    ApeWaveFormatEx format{};
    ASSERT_EQ(FillWaveFormatEx(&format, 44100, 16, 2), kApeSuccess);
    // Two channels of 16 bits take 2 * 2 = 4 bytes per block, and 44100 blocks of 4 bytes make
    // 176400 bytes per second.
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(format.cbSize, 0);
    ApeWaveHeader header{};
    ASSERT_EQ(FillWaveHeader(&header, std::int64_t(bytes.size() - 44), &format, 0), kApeSuccess);
    std::vector<std::uint8_t> ours(44);
    // Copying the struct as raw memory checks its layout along with its values: padding or a field
    // out of place would shift the bytes against FFmpeg's header.
    std::memcpy(ours.data(), &header, 44);
    EXPECT_EQ(ours, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 44));

    // Bytes after the data chunk count in the RIFF size only.
    ASSERT_EQ(FillWaveHeader(&header, 1000, &format, 10), kApeSuccess);
    // The RIFF size leaves out its own 8 bytes of tag and length, so the 44-byte header counts as
    // 36, giving 1046 in all.
    EXPECT_EQ(header.riffBytes, 36u + 1000u + 10u);
    EXPECT_EQ(header.dataBytes, 1000u);
    // The length is signed, so a negative one can reach the function and has to be refused, not
    // stored as a huge unsigned size.
    EXPECT_EQ(FillWaveHeader(&header, -1, &format, 0), kApeErrorBadParameter);
}

}  // namespace
