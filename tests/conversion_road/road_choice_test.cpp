// Which road Save takes for which output formats, and the road objects behind the choice.
#include "converter/road_choice.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "audio/ape_road/ape_road.h"
#include "audio/mp3/mp3_road.h"
#include "conversion/process_road.h"
#include "gpu/gpu_road.h"

namespace {

// The rows change one condition at a time. MP3 alone keeps its encoder road even with both GPU
// flags set. H.264 takes the GPU road only when both flags are true, and MPEG4 stays on the
// process road with both true, so the video format counts as well.
TEST(RoadChoiceTest, AudioAloneTakesTheEncoderRoadsAndTheGpuNeedsLeaveAndADevice) {
    const struct {
        TORVVideoFormatType video;
        TORVAudioFormatType audio;
        bool gpuAllowed, gpuUsable;
        TConversionRoad expected;
    } cases[] = {
        {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_APE, false, false, TConversionRoad::Ape},
        {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_MP3, true, true, TConversionRoad::Mp3},
        {ORV_VIDEO_FORMAT_UNKNOWN, ORV_AUDIO_FORMAT_AAC, false, false, TConversionRoad::Process},
        // With a picture the converter tool writes every audio format itself.
        {ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_MP3, false, false, TConversionRoad::Process},
        {ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_APE, false, false, TConversionRoad::Process},
        {ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, true, true, TConversionRoad::Gpu},
        {ORV_VIDEO_FORMAT_FLV, ORV_AUDIO_FORMAT_MP3, true, true, TConversionRoad::Gpu},
        {ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, true, false, TConversionRoad::Process},
        {ORV_VIDEO_FORMAT_H264_MAIN, ORV_AUDIO_FORMAT_AAC, false, true, TConversionRoad::Process},
        {ORV_VIDEO_FORMAT_MPEG4, ORV_AUDIO_FORMAT_AAC, true, true, TConversionRoad::Process},
    };
    for (const auto& c : cases) {
        // The two flags are printed side by side as words, so a row with leave but no device reads
        // "GPU truefalse".
        SCOPED_TRACE(::testing::Message() << "video " << c.video << ", audio " << c.audio
                                          << ", GPU " << c.gpuAllowed << c.gpuUsable);
        EXPECT_EQ(ChooseRoad(c.video, c.audio, c.gpuAllowed, c.gpuUsable), c.expected);
    }
}

TEST(RoadChoiceTest, EachChoiceMakesItsRoadNotYetStarted) {
    // The error value and the mutex are declared before the roads and outlive them, as the context
    // handed to each road is built from them.
    CSafeValue<TORVConverterErrorCode> lastError{ORV_CONVERTER_ERROR_SUCCESS};
    platform::CTimedMutex mutex;
    const TRoadContext context{logs::CTaggedLog(), lastError, mutex};
    const struct {
        TConversionRoad road;
        // A reference, because std::type_info can't be copied; the objects typeid refers to last
        // until the program ends.
        const std::type_info& type;
        bool usesGpu;
    } cases[] = {
        {TConversionRoad::Ape, typeid(CApeRoad), false},
        {TConversionRoad::Mp3, typeid(CMp3Road), false},
        {TConversionRoad::Process, typeid(CProcessRoad), false},
        {TConversionRoad::Gpu, typeid(CGpuRoad), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.name());
        // An empty job is enough, since the road is made and never started.
        const std::unique_ptr<IConversionRoad> road =
            MakeRoad(c.road, TConversionJob(), context, TGpuRoadContext{});
        ASSERT_NE(road, nullptr);
        // typeid gives the dynamic type only for an object of a polymorphic class; applied to the
        // unique_ptr it would name the pointer's type.
        const IConversionRoad& made = *road;
        EXPECT_EQ(typeid(made), c.type);
        EXPECT_EQ(road->UsesGpuDevice(), c.usesGpu);
        EXPECT_FALSE(road->GpuEndUntold());
        EXPECT_EQ(road->ConversionState().Get(), TConversionState::kIdle);
        // A road that never started reports the end, with no error of its own.
        double time = 0.0;
        TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
        // time starts at 0.0, so the -1.0 expected below can only come from Poll.
        road->Poll(&time, &code);
        EXPECT_EQ(time, -1.0);
        EXPECT_EQ(code, ORV_CONVERTER_ERROR_SUCCESS);
        EXPECT_EQ(lastError.Get(), ORV_CONVERTER_ERROR_SUCCESS);
        // Stop must also be harmless on a road that never started.
        road->Stop();
    }
}

}  // namespace
