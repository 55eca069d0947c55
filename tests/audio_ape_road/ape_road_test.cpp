// Whole conversions to APE: straight from PCM WAV, re-compressed from APE, and through the WAV
// stage, each decoded back by the installed converter tool.
#include "audio/ape_road/ape_road.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio/ape/sdk_functions.h"
#include "audio/ape_road/monkey.h"
#include "audio_ape/wav_data.h"
#include "conversion_road/conversion_fixture.h"
#include "platform/path_text.h"
#include "process/process_probe.h"

namespace {

using namespace conversion_test;
using process_test::HasChildren;

// Stereo 16-bit PCM: the compressor takes it as it is.
fs::path PcmWav(int seconds = 3) {
    // The length is part of the name, so the 3 s and 60 s files never stand in for each other. The
    // noise has a fixed seed, and a test that calls this again for its expected samples relies on
    // getting the same ones.
    return fixtures::Media(
        "ape_road_pcm_" + std::to_string(seconds) + "s.wav",
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds) +
            " -f lavfi -i anoisesrc=color=pink:seed=7:sample_rate=44100:amplitude=0.3:duration=" +
            std::to_string(seconds) +
            " -filter_complex [0:a][1:a]amerge=inputs=2[a] -map [a] -c:a pcm_s16le");
}

// The input that cannot be compressed as it is: it has to be decoded to a WAV file first, which
// brings the road's first stage into play.
fs::path AacAudio() {
    return fixtures::Media("ape_road_aac.m4a",
                           "-f lavfi -i sine=frequency=330:sample_rate=44100:duration=3 -ac 2 "
                           "-c:a aac -b:a 96k");
}

// The sound of `file` as the converter tool decodes it: interleaved 16-bit samples.
std::vector<std::uint8_t> DecodedPcm(const fs::path& file, const fs::path& scratch,
                                     const std::string& options = "") {
    // One fixed name per scratch directory, so calls that share a directory must run one after
    // another. Two calls inside one comparison are fine, since function calls never interleave.
    const fs::path raw = scratch / "decoded.raw";
    // Starts as a failure, so the check below passes only if the run really stored 0.
    int status = -1;
    fixtures::Run(fixtures::Tool("ffmpeg") + " -v error -y -i " + fixtures::Quoted(file) + " " +
                      options + " -f s16le -c:a pcm_s16le " + fixtures::Quoted(raw),
                  &status);
    // Not an ASSERT, which can only return from a void function; after a failure the bytes are
    // still read and the caller's comparison goes on.
    EXPECT_EQ(status, 0) << "the converter tool could not decode " << file;
    std::vector<std::uint8_t> bytes = ape_test::ReadBytes(raw);
    fs::remove(raw);
    return bytes;
}

// The compression level written in a Monkey's Audio header.
int LevelOf(const fs::path& ape) {
    const std::vector<std::uint8_t> bytes = ape_test::ReadBytes(ape);
    constexpr std::size_t kLevelAt = 52;  // after the 52-byte descriptor
    // Too short to hold the field: -1 equals no level, so the caller's comparison fails instead of
    // reading past the end.
    if (bytes.size() < kLevelAt + 2) return -1;
    // Little-endian 16 bits: level 5000 is 0x1388, stored as 88 13, and 0x88 | 0x13 << 8 gives
    // 5000 again.
    return bytes[kLevelAt] | bytes[kLevelAt + 1] << 8;
}

// Checks the polled times of one conversion. Equal neighbours pass, for a poll may come before any
// new progress. With `from` at 0.0 the closing -1.0 would fail, so `times` must hold only what was
// reported before the end. An empty list passes.
void ExpectRisingWithin(const std::vector<double>& times, double from, double to) {
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_GE(times[i], from) << "at poll " << i;
        EXPECT_LE(times[i], to) << "at poll " << i;
        if (i > 0) {
            EXPECT_GE(times[i], times[i - 1]) << "at poll " << i;
        }
    }
}

// Adds to the conversion fixture what the APE tests share: asking for the format, reaching the
// road behind the converter, and the checks after an end.
class ApeRoadTest : public ConversionTest {
  protected:
    // Call it between OpenFile and Save. The tests below expect setting 1 to give level 2000, 2 to
    // give 3000, 3 to give 4000, 4 to give 5000, and the unknown 7 to give 2000. A failed ASSERT
    // here leaves only this helper; the test itself goes on.
    void AskForApe(int setting) {
        ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
        ASSERT_EQ(m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_APE, setting, 0, 0), S_OK);
    }
    // The road the last Save chose, which must be the APE road.
    CApeRoad& Road() {
        // The cast gives null both for another kind of road and for no road at all, as after
        // Close. The exception then fails the one test instead of a null reference ending the
        // whole program.
        auto* road = dynamic_cast<CApeRoad*>(m_object->Road());
        if (!road) throw std::logic_error("no APE road");
        return *road;
    }
    int State() { return static_cast<int>(Road().ConversionState().Get()); }
    double Duration() {
        double duration = 0;
        // If the call fails the result stays 0, which as an upper bound also fails every later
        // positive time.
        EXPECT_EQ(m_object->get_Duration(&duration), S_OK);
        return duration;
    }
    // Nothing of the conversion is left behind but its output.
    void ExpectNothingLeft() {
        // For use after polling to the end, while the road still exists: State() throws once Close
        // has dropped it, so the Close test makes its own checks.
        EXPECT_TRUE(TempDirectoryEmpty());
        EXPECT_FALSE(HasChildren());
        EXPECT_EQ(State(), 1);
    }
};

TEST_F(ApeRoadTest, PcmWavIsCompressedStraightAwayAtTheInsaneLevel) {
    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    AskForApe(4);
    const fs::path output = Output("direct.ape");
    ASSERT_EQ(Save(output), S_OK);
    // Without a WAV stage the first progress is -1 from the start and no WAV file is held; the
    // whole time line belongs to the compression.
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(Road().MonkeyProgress1, -1);
    EXPECT_FALSE(Road().HasWavFile());

    const double duration = Duration();
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    ExpectRisingWithin(result.times, 0.0, duration);
    EXPECT_EQ(Road().MonkeyProgress2, CMonkey::kComplete);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);
    ExpectNothingLeft();

    EXPECT_EQ(LevelOf(output), 5000);
    // The codec is lossless, so the decoded samples must equal the WAV file's data chunk byte for
    // byte.
    EXPECT_EQ(DecodedPcm(output, m_dir), ape_test::WavDataChunk(ape_test::ReadBytes(PcmWav())));

    // Finished stays finished.
    double time = 0;
    // Starts as an error, so the check below also proves that the poll wrote the code.
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    EXPECT_EQ(time, -1.0);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
}

TEST_F(ApeRoadTest, ApeInputIsRecompressedAtTheNormalLevelForAnUnknownSetting) {
    const fs::path fast = Output("fast.ape");
    // Made by the codec directly at level 1000, so that the 2000 expected at the end cannot be the
    // input's own level carried over.
    ASSERT_EQ(CompressFile(platform::PathUtf8(PcmWav()).c_str(), platform::PathUtf8(fast).c_str(),
                           1000, nullptr, nullptr, nullptr),
              kApeSuccess);
    ASSERT_EQ(OpenFile(fast), S_OK);
    AskForApe(7);
    const fs::path output = Output("normal.ape");
    ASSERT_EQ(Save(output), S_OK);
    const TPollResult result = PollToEnd();
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    ExpectRisingWithin(result.times, 0.0, Duration());
    ExpectNothingLeft();

    EXPECT_EQ(LevelOf(output), 2000);
    // Two lossless compressions in a row still have to give the samples of the first WAV file.
    EXPECT_EQ(DecodedPcm(output, m_dir), ape_test::WavDataChunk(ape_test::ReadBytes(PcmWav())));
}

TEST_F(ApeRoadTest, CompressedAudioGoesThroughTheWavStageAndReportsOneTimeLine) {
    ASSERT_EQ(OpenFile(AacAudio()), S_OK);
    AskForApe(2);
    // Letters outside ASCII check that the name survives every step down to the codec.
    const fs::path output = Output("Ŝtudio ☂.ape");
    ASSERT_EQ(Save(output), S_OK);
    // The opposite of the direct case: the first progress counts from 0, while -1 marks the
    // compression as not yet begun.
    EXPECT_EQ(Road().MonkeyProgress1, 0);
    EXPECT_EQ(Road().MonkeyProgress2, -1);
    EXPECT_EQ(Road().WavStage().m_nStage, audio::TWavStageState::kCurrent);

    const double duration = Duration();
    // The number of times recorded when the first progress was first seen at -1, with 0 for not
    // seen yet. If that happens with five times recorded, the poll in question is times[4].
    std::size_t firstCompressionPoll = 0;
    const TPollResult result = PollUntil([&](const TPollResult& sofar) {
        if (firstCompressionPoll == 0 && Road().MonkeyProgress1 == -1)
            firstCompressionPoll = sofar.times.size();
        // Never asks to stop, so the polling runs on to the conversion's end.
        return false;
    });
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    // Guards the index below: 0 - 1 would wrap round to a huge one.
    ASSERT_GT(firstCompressionPoll, 0u);
    // The poll that sees the WAV stage end reports the middle exactly.
    EXPECT_EQ(result.times[firstCompressionPoll - 1], duration / 2);
    ExpectRisingWithin(result.times, 0.0, duration);
    // The WAV stage has the first half of the time line and the compression the second: for an
    // input of 3 s, no poll before the change may report more than 1.5.
    for (std::size_t i = 0; i + 1 < firstCompressionPoll; ++i)
        EXPECT_LE(result.times[i], duration / 2);
    ExpectNothingLeft();

    EXPECT_EQ(LevelOf(output), 3000);
    // AAC is lossy, so the expected samples come from decoding the input itself, not from the tone
    // it was made of.
    EXPECT_EQ(DecodedPcm(output, m_dir), DecodedPcm(AacAudio(), m_dir, "-ar 44100 -ac 2"));
}

TEST_F(ApeRoadTest, ASecondConversionForgetsTheEarlierWavStage) {
    ASSERT_EQ(OpenFile(AacAudio()), S_OK);
    AskForApe(0);
    ASSERT_EQ(Save(Output("first.ape")), S_OK);
    ASSERT_TRUE(PollToEnd().ended);
    // Shows that the first conversion did leave a WAV stage in the road, without which the check
    // after the second Save would prove nothing.
    ASSERT_NE(Road().Monkey(), nullptr);
    ASSERT_TRUE(Road().HasWavFile());

    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    AskForApe(0);
    ASSERT_EQ(Save(Output("second.ape")), S_OK);
    // The direct compression has the whole time line.
    EXPECT_FALSE(Road().HasWavFile());
    ASSERT_TRUE(PollToEnd().ended);
    EXPECT_EQ(DecodedPcm(Output("second.ape"), m_dir),
              ape_test::WavDataChunk(ape_test::ReadBytes(PcmWav())));
    EXPECT_TRUE(TempDirectoryEmpty());
}

TEST_F(ApeRoadTest, TwoConvertersCompressAtOnce) {
    void* face = nullptr;
    ASSERT_EQ(CVideoConverter::CreateInstance(IID_IVideoConverter6, &face), S_OK);
    // The instance is reference-counted, so it is given back with Release and not deleted. `other`
    // below only borrows it and must not outlive this pointer.
    const std::unique_ptr<IVideoConverter6, void (*)(IVideoConverter6*)> otherFace(
        static_cast<IVideoConverter6*>(face), [](IVideoConverter6* f) { f->Release(); });
    CVideoConverter* other = CVideoConverter::FromUnknown(otherFace.get());
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    ASSERT_EQ(other->Open(Name(PcmWav()).Get()), S_OK);
    AskForApe(1);
    ASSERT_EQ(other->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
    // A setting unlike the first converter's, so that mixed-up state shows in the levels: 2000 for
    // one, 4000 for the other.
    ASSERT_EQ(other->SetOutputAudioFormat(ORV_AUDIO_FORMAT_APE, 3, 0, 0), S_OK);
    ASSERT_EQ(Save(Output("one.ape")), S_OK);
    ASSERT_EQ(other->Save(Name(Output("two.ape")).Get()), S_OK);

    const TPollResult mine = PollToEnd();
    double time = 0;
    // The second converter has been working while the first was polled; it may have finished
    // already, in which case a single pass sees the -1.0.
    do {
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        ASSERT_EQ(other->GetTimeProcessedEx(&time, &code), S_OK);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (time != -1.0);
    ASSERT_TRUE(mine.ended);

    const auto pcm = ape_test::WavDataChunk(ape_test::ReadBytes(PcmWav()));
    EXPECT_EQ(LevelOf(Output("one.ape")), 2000);
    EXPECT_EQ(LevelOf(Output("two.ape")), 4000);
    EXPECT_EQ(DecodedPcm(Output("one.ape"), m_dir), pcm);
    EXPECT_EQ(DecodedPcm(Output("two.ape"), m_dir), pcm);
}

TEST_F(ApeRoadTest, ABusyWorkerStillReportsARunningConversion) {
    // A minute of sound, to keep the compression running while the lock is taken and the poll
    // waits.
    ASSERT_EQ(OpenFile(PcmWav(60)), S_OK);
    AskForApe(4);
    ASSERT_EQ(Save(Output("busy.ape")), S_OK);
    // Another thread holds the worker's lock past the poll's patience.
    std::promise<void> held, release;
    std::thread holder([&] {
        std::lock_guard lock(Road().Monkey()->WorkerLock());
        // Signalled only with the lock in hand, so the poll below cannot get to it first.
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_INTERNAL;
    EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    // Release and join come before the checks, and the poll above uses EXPECT: an early return
    // with the thread still joinable would terminate the program.
    release.set_value();
    holder.join();
    // The poll gave up on the lock, yet it must report neither the end (-1.0) nor an error.
    EXPECT_EQ(time, 1.0);
    EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    EXPECT_EQ(Road().MonkeyProgress2, -1);
    ASSERT_EQ(m_object->Close(), S_OK);
}

// Close in the middle of each stage: nothing keeps running and nothing is left.
TEST_F(ApeRoadTest, CloseStopsEachStageAndLeavesNothing) {
    const struct {
        const char* name;
        fs::path input;
    } cases[] = {
        {"wav stage", fixtures::Media("ape_road_long.m4a",
                                      "-f lavfi -i sine=frequency=440:sample_rate=44100:"
                                      "duration=120 -ac 2 -c:a aac -b:a 32k")},
        {"compression", PcmWav(60)},
    };
    // Both passes use the same converter and output name, so the second also shows that a closed
    // converter can be opened again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OpenFile(c.input), S_OK);
        AskForApe(4);
        const fs::path output = Output("stopped.ape");
        ASSERT_EQ(Save(output), S_OK);
        // Stopped once the stage shows progress, or after 150 ms without any (a sanitizer build
        // on two cores takes longer for the first frame): an idle machine with many cores
        // compresses the whole minute in less than those 150 ms.
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        const auto patience = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        // Any time other than 0 ends the loop, -1.0 included; the check after it tells a
        // conversion that ended too early from one in progress.
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
        } while (time == 0 && std::chrono::steady_clock::now() < patience);
        ASSERT_NE(time, -1.0) << "ended before it could be stopped";
        ASSERT_EQ(m_object->Close(), S_OK);
        EXPECT_EQ(m_object->Road(), nullptr);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_TRUE(TempDirectoryEmpty());
        EXPECT_FALSE(HasChildren());
    }
}

TEST_F(ApeRoadTest, FailuresAreReportedOnceWithACodeAndLeaveNoOutput) {
    // A Monkey's Audio file with a damaged frame, and an output in a directory that is a file.
    const fs::path damaged = Output("damaged.ape");
    ASSERT_EQ(CompressFile(platform::PathUtf8(PcmWav()).c_str(),
                           platform::PathUtf8(damaged).c_str(), 2000, nullptr, nullptr, nullptr),
              kApeSuccess);
    {
        std::vector<std::uint8_t> bytes = ape_test::ReadBytes(damaged);
        // XOR with a value other than zero always changes the byte; the file's length and its
        // header stay as they were.
        bytes[bytes.size() / 2] ^= 0x5A;
        std::ofstream(damaged, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A WAV file whose data chunk ends in half a sample: damaged, not cut, for it holds all that
    // its header claims.
    const fs::path halfSample = Output("half-sample.wav");
    {
        std::vector<std::uint8_t> bytes = ape_test::ReadBytes(PcmWav());
        const auto data =
            std::search(bytes.begin(), bytes.end(), std::begin("data"), std::end("data") - 1);
        ASSERT_NE(data, bytes.end());
        // `data` points at the chunk's name and the size follows it, low byte first. Three seconds
        // of 4-byte samples are 529200 bytes, 0x81330, so the low byte goes from 0x30 to 0x31.
        // This must come before push_back, which may move the bytes and leave `data` dangling.
        ++data[4];  // one byte more: the tone's size is whole samples, far from a carry
        // The low byte of the RIFF size, raised too so that the header agrees with the longer
        // file.
        ++bytes[4];
        bytes.push_back(0);
        std::ofstream(halfSample, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ofstream(Output("plain-file")) << "x";
    fs::create_directory(Output("going"));
    const struct {
        const char* name;
        fs::path input;
        fs::path output;
        TORVConverterErrorCode code;
        // The output's directory becomes a file once Save has returned, during the WAV stage.
        bool directoryGoesAway;
    } cases[] = {
        {"damaged input", damaged, Output("from-damaged.ape"),
         ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE, false},
        {"damaged wav", halfSample, Output("from-half-sample.ape"),
         ORV_CONVERTER_ERROR_DAMAGED_INPUT_FILE, false},
        {"unwritable after the wav stage", AacAudio(), Output("going") / "out.ape",
         ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OpenFile(c.input), S_OK);
        AskForApe(1);
        // Save succeeds in all the cases; the failure comes out only through polling.
        ASSERT_EQ(Save(c.output), S_OK);
        if (c.directoryGoesAway) {
            // A file takes the directory's place, so the output's path can neither be opened nor
            // simply be created again.
            fs::remove_all(c.output.parent_path());
            std::ofstream(c.output.parent_path()) << "x";
        }
        const TPollResult result = PollToEnd();
        ASSERT_TRUE(result.ended);
        // Exactly one code over the whole polling: a failure repeated at each poll would make the
        // list longer.
        EXPECT_EQ(result.codes, std::vector<TORVConverterErrorCode>{c.code});
        EXPECT_EQ(LastError(), c.code);
        EXPECT_FALSE(fs::exists(c.output));
        EXPECT_TRUE(TempDirectoryEmpty());
        // Reported once: the next poll only says the end.
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
        EXPECT_EQ(time, -1.0);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    }
    // An output that no directory can hold is refused by Save before anything runs.
    ASSERT_EQ(OpenFile(PcmWav()), S_OK);
    AskForApe(1);
    // Here the parent is already a file when Save is called, so the error comes from Save itself
    // and no road is kept.
    EXPECT_EQ(Save(Output("plain-file") / "out.ape"), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_OUTPUT_FILE_NAME);
    EXPECT_EQ(m_object->Road(), nullptr);
    EXPECT_TRUE(TempDirectoryEmpty());
    EXPECT_FALSE(HasChildren());
}

}  // namespace
