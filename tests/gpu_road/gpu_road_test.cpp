// The GPU road on the converter object, with the stand-in library: which Save takes it, what it
// hands the library and the converter tool, its progress, its failures and Close in each stage.
#include "gpu/gpu_road.h"

#include <chrono>
#include <thread>
#include <typeinfo>

#include "conversion/process_road.h"
#include "gpu/cuda_library.h"
#include "gpu/gpu_device.h"
#include "gpu_road_fixture.h"
#include "platform/path_text.h"
#include "process/process_probe.h"

namespace gpu_road_test {
namespace {

using conversion_test::Probe;
using conversion_test::StreamsOf;
using conversion_test::TPollResult;
using stand_in::Line;

// A road of another type gives false, and so does a null one, since dynamic_cast passes null
// through.
bool OnGpuRoad(CVideoConverter* object) {
    return dynamic_cast<CGpuRoad*>(object->Road()) != nullptr;
}

TEST_F(GpuRoadTest, AnH264OutputGoesThroughTheLibraryAndTheMux) {
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    // The size left to the input; the object keeps the host's 0.
    SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 0, 0, 25, 400000);
    const fs::path output = Output("out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    ASSERT_TRUE(OnGpuRoad(m_object));
    // The library's run is already over, but no poll has reported anything yet; the same flag must
    // read false once PollToEnd has run.
    EXPECT_TRUE(m_object->Road()->GpuEndUntold());
    EXPECT_EQ(m_object->m_output.m_nOutputVideoWidth, 0);
    EXPECT_EQ(m_object->m_output.m_nOutputVideoHeight, 0);

    // The library writes a temporary file of ours.
    const fs::path gpuVideo = StandIn().LastOutput();
    // The path is taken now, while the run is fresh, so that its absence can be checked by name
    // after the conversion.
    EXPECT_EQ(gpuVideo.parent_path(), m_dir / "tmp");
    EXPECT_EQ(gpuVideo.filename().string().rfind("orv", 0), 0u);
    const TCUDASettings settings = StandIn().LastSettings();
    EXPECT_EQ(settings.words[1], 1);  // main
    EXPECT_EQ(settings.words[3], 320);
    EXPECT_EQ(settings.words[4], 240);
    EXPECT_EQ(settings.words[5], 1);
    EXPECT_EQ(settings.words[6], 1);
    EXPECT_EQ(settings.words[13], 400000);
    // One and a half times the 400000 of word 13.
    EXPECT_EQ(settings.words[14], 600000);
    // Encode divides word 19 by word 20 to get the frame rate; 25025 is 25 x 1001, so the 25 asked
    // for is kept as a fraction's numerator.
    EXPECT_EQ(settings.words[19], 25025);

    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.codes.empty());
    EXPECT_FALSE(m_object->Road()->GpuEndUntold());
    for (std::size_t i = 1; i < result.times.size(); ++i)
        EXPECT_LE(result.times[i - 1], result.times[i]) << "poll " << i;
    ASSERT_FALSE(result.times.empty());
    // The clip lasts 2 seconds and the GPU stage owns 85 % of it, so the last time told must reach
    // 1.7; the small allowance absorbs rounding.
    EXPECT_GE(result.times.back(), 0.85 * 2.0 - 1e-9);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_SUCCESS);

    const nlohmann::json probe = Probe(output);
    ASSERT_EQ(StreamsOf(probe, "video").size(), 1u);
    EXPECT_EQ(StreamsOf(probe, "video")[0]["codec_name"], "h264");
    // The audio comes from the mux step, in the AAC that SetFormats chooses by default; the
    // library only delivers video.
    ASSERT_EQ(StreamsOf(probe, "audio").size(), 1u);
    EXPECT_EQ(StreamsOf(probe, "audio")[0]["codec_name"], "aac");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 2.0, 0.2);
    // Nothing of the road stays: neither the GPU's video nor the staged output.
    EXPECT_FALSE(fs::exists(gpuVideo));
    EXPECT_EQ(TempFilesLeft(), 0);
    conversion_test::ExpectNothingOrPlayable(output);
}

// Each row changes one condition of the choice and runs a whole Save on the same converter object.
// The performance figures are compared with the CPU's 1000: 1000 gives exactly 1.0 and still
// qualifies, 999 gives 0.999 and does not.
TEST_F(GpuRoadTest, TheRoadNeedsLeaveAUsableDeviceAndAFormatItWrites) {
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    const struct {
        const char* what;
        TORVVideoFormatType format;
        bool allow;
        std::uint32_t performance;  // against the CPU's 1000
        // Differs from the state at Initialize only in the last row, which shows that an earlier
        // good probe is not enough.
        bool availableAtSave;
        bool gpu;
    } cases[] = {
        {"H.264 Main", ORV_VIDEO_FORMAT_H264_MAIN, true, 4000, true, true},
        {"Flash video", ORV_VIDEO_FORMAT_FLV, true, 4000, true, true},
        {"PSP lite", ORV_VIDEO_FORMAT_H264_PSP_LITE, true, 4000, true, true},
        {"a ratio of exactly 1.0", ORV_VIDEO_FORMAT_H264_HIGH, true, 1000, true, true},
        {"a slower GPU", ORV_VIDEO_FORMAT_H264_MAIN, true, 999, true, false},
        {"not allowed", ORV_VIDEO_FORMAT_H264_MAIN, false, 4000, true, false},
        {"Matroska", ORV_VIDEO_FORMAT_MKV, true, 4000, true, false},
        {"MPEG-4", ORV_VIDEO_FORMAT_MPEG4, true, 4000, true, false},
        {"the device gone at Save", ORV_VIDEO_FORMAT_H264_MAIN, true, 4000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The device is set twice per row: here for what Initialize sees, and again after the
        // permission for what Save sees. Merging the two would lose the case of a device that
        // disappears in between.
        StandIn().setDevice(true, c.performance, false);
        BSTR response = nullptr;
        ASSERT_EQ(m_object->Initialize(nullptr, &response), S_OK);
        SysFreeString(response);
        // Written for both values, because the object is shared by the rows and earlier ones have
        // granted the permission.
        ASSERT_EQ(m_object->SetProperty(1, c.allow ? 1 : 0), S_OK);
        StandIn().setDevice(c.availableAtSave, c.performance, false);
        SetFormats(c.format, 320, 240, 25, 400000);
        EXPECT_EQ(Save(Output("choice.mp4")), S_OK);
        EXPECT_EQ(OnGpuRoad(m_object), c.gpu);
        EXPECT_EQ(m_object->Road()->UsesGpuDevice(), c.gpu);
        // Losing the GPU must not lose the conversion: Save still succeeds and the ordinary
        // process road takes the job.
        if (!c.gpu) {
            EXPECT_NE(dynamic_cast<CProcessRoad*>(m_object->Road()), nullptr);
        }
        // Ends this row's conversion, which was never polled, before the next row initializes the
        // object and saves to the same name.
        EXPECT_EQ(m_object->Close(), S_OK);
    }
}

TEST_F(GpuRoadTest, ATranscoderThatDoesNotStartFailsTheSaveAndLeavesNothing) {
    StandIn().setRun(kStartFails);
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000);
    const fs::path output = Output("out.mp4");
    EXPECT_EQ(Save(output), E_FAIL);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INTERNAL);
    EXPECT_EQ(TempFilesLeft(), 0);
    EXPECT_FALSE(fs::exists(output));
    conversion_test::ExpectNothingOrPlayable(output);
    // The host sees the end at once, not a conversion that never moves.
    const TPollResult result = PollToEnd();
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.times.empty());
}

// Every poll after the failure fails; the first says why.
void ExpectFailingPolls(CVideoConverter* object, TORVConverterErrorCode firstCode) {
    // The deadline keeps a conversion that never fails from hanging the test: the loop then ends
    // with S_OK still in result, and the E_FAIL check below reports it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    HRESULT result = S_OK;
    while (std::chrono::steady_clock::now() < deadline) {
        result = object->GetTimeProcessedEx(&time, &code);
        if (result != S_OK) break;
        // Until the failure each poll must look healthy: a success code, and not the time -1.0
        // that marks a finished conversion. An ASSERT here leaves only this helper, so the calling
        // test goes on with its own checks.
        ASSERT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        ASSERT_NE(time, -1.0) << "the failed conversion ended as a good one";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(code, firstCode);
    // The reason is handed out once. The variable still holds firstCode at this point, so finding
    // success in it proves that the later polls write the code even though they fail.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object->GetTimeProcessedEx(&time, &code), E_FAIL);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
    }
}

TEST_F(GpuRoadTest, AFailedGpuRunFailsEveryPollAndLeavesNothing) {
    StandIn().setRun(kRunFails);
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000);
    const fs::path output = Output("out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    ExpectFailingPolls(m_object, ORV_CONVERTER_ERROR_UNKNOWN);
    EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_UNKNOWN);
    // The library's partial file is gone with the failure, before any Close.
    EXPECT_EQ(TempFilesLeft(), 0);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(m_object->Close(), S_OK);
    conversion_test::ExpectNothingOrPlayable(output);
}

// The GPU stage succeeds by copying; it is the mux tool that gives up with exit code 1. Its
// message names no particular cause, so the first failing poll reports the unknown error.
TEST_F(GpuRoadTest, AMuxWithoutClosingStatisticsFails) {
    InstallTool({Line({"say", "Press [q] to stop, [?] for help"}),
                 Line({"say-error", "Conversion failed!"}), Line({"exit", "1"})});
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000);
    const fs::path output = Output("out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    ExpectFailingPolls(m_object, ORV_CONVERTER_ERROR_UNKNOWN);
    EXPECT_EQ(TempFilesLeft(), 0);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(m_object->Close(), S_OK);
    conversion_test::ExpectNothingOrPlayable(output);
}

// Unlike a bare failure, this text maps to the invalid preset code. LastError is read after the
// helper's three extra polls, which report success as their code, so it also shows that those
// polls do not wipe the stored error.
TEST_F(GpuRoadTest, AMuxErrorTextIsReportedAndKept) {
    // An encoder that cannot be opened, said before the tool gives up: at its very end, or while
    // it still runs (a poll reads the text before the tool has ended).
    const std::string text = Line({"say",
                                   "Error while opening encoder for output stream #0:1 - maybe "
                                   "incorrect parameters such as bit_rate, rate, width or height"});
    const struct {
        const char* name;
        std::vector<std::string> script;
    } cases[] = {
        {"said as it ends", {text, Line({"exit", "1"})}},
        {"said a while before it ends", {text, Line({"sleep", "1"}), Line({"exit", "1"})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the tool in the second pass is harmless to the environment: emplace first
        // destroys the old holder, which restores the variable, and then saves and sets it again.
        InstallTool(c.script);
        ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
        AllowGpu();
        SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000);
        ASSERT_EQ(Save(Output("out.mp4")), S_OK);
        ExpectFailingPolls(m_object, ORV_CONVERTER_ERROR_INVALID_PRESET);
        EXPECT_EQ(LastError(), ORV_CONVERTER_ERROR_INVALID_PRESET);
        EXPECT_EQ(m_object->Close(), S_OK);
    }
}

// The worker never declares itself finished. It adds 0.0005 about every 5 ms and stops rising at
// 0.99, so the conversion stays in the GPU stage until Close, at no more than 0.99 x 0.85 x 2 =
// 1.683 seconds.
TEST_F(GpuRoadTest, CloseDuringTheGpuStageStopsTheWorkerAndLeavesNothing) {
    StandIn().setRun(kWorker);
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000);
    const fs::path output = Output("out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    // The counter belongs to the whole process and also grows when a transcoder is destroyed, so
    // only its increase across Close means anything.
    const int stopsBefore = StandIn().stopCalls();
    // Progress rises within the GPU stage's 85 %.
    const TPollResult result =
        PollUntil([](const TPollResult& r) { return !r.times.empty() && r.times.back() > 0.0; });
    ASSERT_FALSE(result.ended);
    EXPECT_LT(result.times.back(), 0.85 * 2.0);
    EXPECT_EQ(StandIn().liveWorkers(), 1);
    EXPECT_TRUE(fs::exists(StandIn().LastOutput()));

    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_GT(StandIn().stopCalls(), stopsBefore);
    EXPECT_EQ(StandIn().liveWorkers(), 0);
    EXPECT_EQ(TempFilesLeft(), 0);
    EXPECT_FALSE(fs::exists(output));
    conversion_test::ExpectNothingOrPlayable(output);
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    // A closed conversion reads as ended, not as failed: S_OK with the end mark -1.0.
    EXPECT_EQ(m_object->GetTimeProcessedEx(&time, &code), S_OK);
    EXPECT_EQ(time, -1.0);
}

// The tool records its process id and then sleeps for 60 seconds, so only Close can end it within
// the test.
TEST_F(GpuRoadTest, CloseDuringTheMuxEndsTheToolAndLeavesNothing) {
    const fs::path pidFile = m_dir / "tool.pid";
    InstallTool({Line({"write-id", stand_in::Text(pidFile)}),
                 Line({"say", "Press [q] to stop, [?] for help"}), Line({"sleep", "60"})});
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    SetFormats(ORV_VIDEO_FORMAT_H264_MAIN, 320, 240, 25, 400000);
    const fs::path output = Output("out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    // All three conditions are needed: the stage may change before the tool has started, and the
    // file can exist before the number is in it.
    const TPollResult result = PollUntil([&](const TPollResult&) {
        return m_object->Road()->ConversionState().Get() == TConversionState::kMuxing &&
               fs::exists(pidFile) && fs::file_size(pidFile) > 0;
    });
    ASSERT_FALSE(result.ended);
    // The tool has printed no progress, so the time rests where the mux begins: 85 % of 2 seconds.
    EXPECT_EQ(result.times.back(), 0.85 * 2.0);
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(process_test::IsDead(pid));

    EXPECT_EQ(m_object->Close(), S_OK);
    // Asks for more than a killed process: it must also have been waited for, so that no zombie is
    // left.
    EXPECT_TRUE(process_test::IsEndedAndWaitedFor(pid)) << "the muxing tool still runs";
    EXPECT_EQ(TempFilesLeft(), 0);
    EXPECT_FALSE(fs::exists(output));
    conversion_test::ExpectNothingOrPlayable(output);
}

// The first Close comes before any conversion and must not prevent the Save that follows. The
// second comes after a good end and must keep the finished output, unlike a Close in mid-run.
TEST_F(GpuRoadTest, CloseAfterTheEndAndOnAnIdleObjectChangeNothing) {
    ASSERT_EQ(OpenFile(conversion_test::H264Clip()), S_OK);
    AllowGpu();
    EXPECT_EQ(m_object->Close(), S_OK);
    SetFormats(ORV_VIDEO_FORMAT_H264_BASELINE, 320, 240, 25, 400000);
    const fs::path output = Output("out.mp4");
    ASSERT_EQ(Save(output), S_OK);
    EXPECT_TRUE(PollToEnd().ended);
    EXPECT_EQ(m_object->Close(), S_OK);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_EQ(TempFilesLeft(), 0);
}

// The road alone, with a job of 100 seconds: the GPU stage's 85 % and the mux's 15 %.
TEST_F(GpuRoadTest, ProgressMapsTheGpuStageAndTheMuxOntoTheDuration) {
    // After its one statistics line the tool stays alive, which holds the mux at 40 seconds while
    // the test reads the mapped time.
    InstallTool({Line({"say", "Press [q] to stop, [?] for help"}),
                 Line({"say",
                       "frame=  100 fps=0.0 q=-1.0 size=  1kB time=00:00:40.00 "
                       "bitrate=1.0kbits/s speed=1x"}),
                 Line({"sleep", "60"})});
    StandIn().setRun(kFinishedByTest);
    // Declared before the device that is probed through it, so it is also destroyed after it.
    const gpu::CCudaLibrary library(GPU_STANDIN);
    const std::shared_ptr<const gpu::CGpuDevice> device =
        gpu::CGpuDevice::Probe(logs::CTaggedLog(), &library);
    // The device's own transcoder is the one the road will run, which lets the test drive that run
    // from outside.
    IVideoTranscoder* const transcoder = device->Transcoder();
    ASSERT_NE(transcoder, nullptr);

    CSafeValue<TORVConverterErrorCode> lastError{ORV_CONVERTER_ERROR_SUCCESS};
    platform::CTimedMutex mutex;
    TConversionJob job;
    job.output.m_nOutputVideoFormat = ORV_VIDEO_FORMAT_H264_MAIN;
    job.output.m_nOutputAudioFormat = ORV_AUDIO_FORMAT_AAC;
    // Set by hand and unrelated to the clip's real 2 seconds; the round number makes each fraction
    // easy to read as a time.
    job.input.m_dDuration = 100.0;
    job.inputFileName = platform::PathUtf8(conversion_test::H264Clip());
    job.outputFileName = platform::PathUtf8(Output("out.mp4"));
    {
        // The inner scope destroys the road before the temporary files are counted.
        CGpuRoad road(job, TRoadContext{logs::CTaggedLog(), lastError, mutex},
                      TGpuRoadContext{device, logs::CTaggedLog()});
        ASSERT_EQ(road.Start(), S_OK);
        double time = 0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        const struct {
            double fraction;
            double expected;
        } stages[] = {{0.0, 0.0}, {0.5, 42.5}, {0.9, 76.5}};
        for (const auto& s : stages) {
            // Reports progress without an end. The expected time is fraction x 0.85 x 100, so 0.5
            // gives 42.5 and 0.9 gives 76.5.
            StandIn().finish(transcoder, s.fraction, false, 0);
            EXPECT_EQ(road.Poll(&time, &code), S_OK);
            EXPECT_DOUBLE_EQ(time, s.expected);
        }
        StandIn().finish(transcoder, 1.0, true, 0);
        EXPECT_EQ(road.Poll(&time, &code), S_OK);
        EXPECT_DOUBLE_EQ(time, 85.0);
        EXPECT_EQ(road.ConversionState().Get(), TConversionState::kMuxing);
        // The tool says 40 seconds: 85 + 40 x 0.15.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The tool's output arrives at its own pace, so polling repeats until the line has been
        // read or 30 seconds have passed.
        while (time < 91.0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(road.Poll(&time, &code), S_OK);
        }
        EXPECT_DOUBLE_EQ(time, 91.0);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        // Stops the road while the tool is still sleeping; the road must then hold no temporary
        // file name.
        road.Stop();
        EXPECT_TRUE(road.TempFileName().empty());
    }
    EXPECT_EQ(TempFilesLeft(), 0);
}

}  // namespace
}  // namespace gpu_road_test
