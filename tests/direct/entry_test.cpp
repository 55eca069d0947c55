// The exported factory and the plain face without a conversion: creation and release, the
// module's unload answer, UTF-8 paths, the 100-byte name buffers, streams and the catalogue.
#include <algorithm>
#include <cstring>

#include "contract/slot_probe.h"
#include "direct_fixture.h"
#include "formats/catalogue.h"
#include "platform/path_text.h"
#include "support/method_call.h"

namespace direct_test {
namespace {

// Hosts built with other compilers reach the methods by slot: the order is the contract.
TEST(DirectEntrySlots, TheFaceAndTheCallbackKeepTheirSlotOrder) {
    using contract::VtableSlot;
    using T = IMediaTranscoder;
    // The position of an entry in this list is the slot it must have, starting at 0 for Open. A
    // method moved or inserted among these shifts the ones behind it, and the check then fails at
    // the first index that no longer agrees.
    const long faceSlots[] = {
        VtableSlot(&T::Open),
        VtableSlot(&T::Close),
        VtableSlot(&T::StopMonitor),
        VtableSlot(&T::Save),
        VtableSlot(&T::GetDuration),
        VtableSlot(&T::GetProgress),
        VtableSlot(&T::GetLastErrorCode),
        VtableSlot(&T::SetOutputVideoFormat),
        VtableSlot(&T::SetOutputAudioFormat),
        VtableSlot(&T::GetInputAudioStreamCount),
        VtableSlot(&T::GetInputVideoStreamCount),
        VtableSlot(&T::GetInputAudioStream),
        VtableSlot(&T::GetInputVideoStream),
        VtableSlot(&T::GetAudioFormatName),
        VtableSlot(&T::GetVideoFormatName),
        VtableSlot(&T::GetNumberOfSupportedVideoFormats),
        VtableSlot(&T::GetSupportedVideoFormatByIndex),
        VtableSlot(&T::GetNumberOfSupportedAudioFormats),
        VtableSlot(&T::GetSupportedAudioFormatByIndex),
        VtableSlot(&T::GetCodecName),
    };
    // The bound is the number of entries above, so a method appended to the face needs both a new
    // entry and a higher bound to be checked.
    for (long slot = 0; slot < 20; ++slot) EXPECT_EQ(faceSlots[slot], slot);
    using C = IMediaTranscoderCallback;
    EXPECT_EQ(VtableSlot(&C::OnError), 0);
    EXPECT_EQ(VtableSlot(&C::OnReserved), 1);
    EXPECT_EQ(VtableSlot(&C::OnStarted), 2);
    EXPECT_EQ(VtableSlot(&C::OnFinished), 3);
}

TEST_F(DirectEntryTest, ACallThroughARawSlotReachesTheConverter) {
    // Slot 10, GetInputVideoStreamCount, as a C host calls it.
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    using Slot = int(MURAVEL_TEST_METHOD_CALL*)(IMediaTranscoder*);
    // An object with virtual methods starts with the pointer to its method table, so its address
    // is read as a pointer to that table. The object itself is then passed by hand as the first
    // argument, the place where a method call puts it.
    Slot const* table = *reinterpret_cast<Slot* const*>(&T());
    EXPECT_EQ(table[10](&T()), 1);
}

TEST_F(DirectEntryTest, TheFactoryRefusesNullAndFreeingNullDoesNothing) {
    EXPECT_FALSE(m_module->create(nullptr));
    EXPECT_EQ(m_module->free(nullptr), 0u);
}

TEST_F(DirectEntryTest, ADirectEntryObjectDoesNotKeepTheModuleLoaded) {
    // The fixture's object is the only one alive.
    EXPECT_EQ(m_module->canUnloadNow(), S_OK);
    // With two objects alive the unload answer must still be S_OK, so a host has to free its
    // objects itself before it lets the module go.
    TTranscoderPtr second = Create();
    ASSERT_TRUE(second);
    EXPECT_EQ(m_module->canUnloadNow(), S_OK);
    // release() gives up ownership first, so the deleter of the smart pointer does not free the
    // same object a second time.
    EXPECT_EQ(m_module->free(second.release()), 0u);
    // Free() empties the fixture's pointer in the same way, and the reset in TearDown then finds
    // nothing to free.
    EXPECT_EQ(Free(), 0u);
    EXPECT_EQ(m_module->canUnloadNow(), S_OK);
}

TEST_F(DirectEntryTest, BeforeAnyOpenThereIsNothingToReport) {
    EXPECT_EQ(T().GetInputAudioStreamCount(), 0);
    EXPECT_EQ(T().GetInputVideoStreamCount(), 0);
    TORVAudioStreamOptions audio{};
    EXPECT_EQ(T().GetInputAudioStream(0, &audio), -1);
    // Starts at a value no answer uses, so the 0.0 below shows that the call wrote through the
    // pointer.
    double value = -5;
    EXPECT_EQ(T().GetDuration(&value), 0);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(T().GetProgress(&value), 0);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(T().GetLastErrorCode(), 0);
    EXPECT_EQ(T().Close(), S_OK);
    // A null out-pointer is refused or ignored, never written through.
    EXPECT_EQ(T().GetDuration(nullptr), 0);
    EXPECT_EQ(T().GetProgress(nullptr), 0);
}

TEST_F(DirectEntryTest, StreamsOfTheOpenedInputAreReportedWithZeroOrMinusOne) {
    ASSERT_EQ(T().Open(platform::PathUtf8(Clip()).c_str()), 0);
    ASSERT_EQ(T().GetInputAudioStreamCount(), 1);
    ASSERT_EQ(T().GetInputVideoStreamCount(), 1);
    TORVAudioStreamOptions audio{};
    EXPECT_EQ(T().GetInputAudioStream(0, &audio), 0);
    EXPECT_EQ(audio.nSampleRate, 44100);
    TORVVideoStreamOptions video{};
    EXPECT_EQ(T().GetInputVideoStream(0, &video), 0);
    EXPECT_EQ(video.nWidth, 320);
    EXPECT_EQ(video.nHeight, 240);
    // Each failure of the forwarded query is -1, whatever its HRESULT.
    EXPECT_EQ(T().GetInputAudioStream(1, &audio), -1);
    // Stream indexes count from 0 and the clip has one stream of each kind, so 0 is the only valid
    // index here.
    EXPECT_EQ(T().GetInputVideoStream(7, &video), -1);
    EXPECT_EQ(T().GetInputVideoStream(0, nullptr), -1);
    // The settings always answer 0, even where the converter's own call does not (raw video
    // of a non-MPEG-2 input).
    EXPECT_EQ(T().SetOutputVideoFormat(ORV_VIDEO_FORMAT_RAW, 320, 240, 25, 400000), 0);
    // An answer of 0 does not mean the format can be used: with video format 99 the setter also
    // gives 0, and only Save then answers -1.
    EXPECT_EQ(T().SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 64000, 44100, 2), 0);
}

TEST_F(DirectEntryTest, TheCatalogueIsListedThroughPlainIntegers) {
    const int videoCount = T().GetNumberOfSupportedVideoFormats();
    const int audioCount = T().GetNumberOfSupportedAudioFormats();
    ASSERT_GT(videoCount, 0);
    ASSERT_GT(audioCount, 0);
    int format = -5;
    for (int i = 0; i < videoCount; ++i) {
        EXPECT_EQ(T().GetSupportedVideoFormatByIndex(static_cast<unsigned>(i), &format), 0);
        EXPECT_NE(format, ORV_VIDEO_FORMAT_UNKNOWN);
    }
    for (int i = 0; i < audioCount; ++i) {
        EXPECT_EQ(T().GetSupportedAudioFormatByIndex(static_cast<unsigned>(i), &format), 0);
        EXPECT_NE(format, ORV_AUDIO_FORMAT_UNKNOWN);
    }
    // Past the end the catalogue answers "unknown", as the converter does.
    EXPECT_EQ(T().GetSupportedVideoFormatByIndex(static_cast<unsigned>(videoCount), &format), 0);
    // An index equal to the count is the first one past the end. The call still returns 0 there,
    // so a host has to look at the format written, not at the result, to notice the end.
    EXPECT_EQ(format, ORV_VIDEO_FORMAT_UNKNOWN);
    EXPECT_EQ(T().GetSupportedAudioFormatByIndex(static_cast<unsigned>(audioCount), &format), 0);
    EXPECT_EQ(format, ORV_AUDIO_FORMAT_UNKNOWN);
    // Only the missing out-pointer makes the call itself fail; index 0 is valid.
    EXPECT_EQ(T().GetSupportedAudioFormatByIndex(0, nullptr), -1);
}

// A name buffer with guard bytes behind its 100 bytes.
struct TGuardedName {
    static constexpr std::size_t kGuard = 64;
    // Room for a write that overruns the name area by up to 64 bytes: it lands in the guard, where
    // it can be seen, and not in other memory.
    char bytes[kMediaTranscoderNameSize + kGuard];
    // The fill is not zero, so a terminator found later must have been written by the call under
    // test.
    TGuardedName() { std::memset(bytes, 0x7F, sizeof bytes); }
    bool GuardIntact() const {
        return std::all_of(bytes + kMediaTranscoderNameSize, bytes + sizeof bytes,
                           [](char c) { return c == 0x7F; });
    }
    // The search is bounded by the whole array: without a terminator the text is all of its bytes,
    // and nothing behind them is read.
    std::string Text() const { return std::string(bytes, strnlen(bytes, sizeof bytes)); }
    // strnlen gives the limit itself when it meets no zero byte, so the terminator has to lie
    // within the name area. With 100 bytes that leaves at most 99 for the text.
    bool Terminated() const {
        return strnlen(bytes, kMediaTranscoderNameSize) < kMediaTranscoderNameSize;
    }
};

// Each UTF-16 unit becomes one byte, which is correct UTF-8 only below 0x80. A name outside ASCII
// would need a real conversion here.
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += static_cast<char>(c);  // the catalogue's names are ASCII
    return out;
}

TEST_F(DirectEntryTest, NamesAreWrittenAsTheConverterGivesThemIntoTheHostsBuffer) {
    struct TCase {
        const char* what;
        // The three name getters share this signature, which lets one loop run them all through a
        // member pointer.
        int (IMediaTranscoder::*method)(int, char*);
        int value;
        std::string expected;
    };
    // The expected texts come from the catalogue functions called directly, so a renamed format
    // needs no change here. The unknown values 12345, -3 and 999999 must give the catalogue's own
    // answer for them.
    const TCase cases[] = {
        {"video format", &IMediaTranscoder::GetVideoFormatName, ORV_VIDEO_FORMAT_H264_MAIN,
         Utf8(GetVideoFormatName(ORV_VIDEO_FORMAT_H264_MAIN))},
        {"unknown video format", &IMediaTranscoder::GetVideoFormatName, 12345,
         Utf8(GetVideoFormatName(static_cast<TORVVideoFormatType>(12345)))},
        {"audio format", &IMediaTranscoder::GetAudioFormatName, ORV_AUDIO_FORMAT_MP3,
         Utf8(GetAudioFormatName(ORV_AUDIO_FORMAT_MP3))},
        {"unknown audio format", &IMediaTranscoder::GetAudioFormatName, -3,
         Utf8(GetAudioFormatName(static_cast<TORVAudioFormatType>(-3)))},
        {"codec", &IMediaTranscoder::GetCodecName, ORV_MEDIA_CODEC_ID_MPEG2VIDEO,
         Utf8(GetCodecName(ORV_MEDIA_CODEC_ID_MPEG2VIDEO))},
        {"unknown codec", &IMediaTranscoder::GetCodecName, 999999,
         Utf8(GetCodecName(static_cast<TORVMediaCodecType>(999999)))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh buffer for each case, so a name left by the case before cannot pass for this
        // one's.
        TGuardedName name;
        // Unknown values are no failure either: they answer 0 and write a text.
        EXPECT_EQ((T().*c.method)(c.value, name.bytes), 0);
        EXPECT_TRUE(name.Terminated());
        EXPECT_TRUE(name.GuardIntact());
        EXPECT_EQ(name.Text(), c.expected);
        EXPECT_EQ((T().*c.method)(c.value, nullptr), -1);
    }
    // Every name of the catalogue fits the buffer.
    for (int i = 0; i < T().GetNumberOfSupportedVideoFormats(); ++i) {
        int format = 0;
        ASSERT_EQ(T().GetSupportedVideoFormatByIndex(static_cast<unsigned>(i), &format), 0);
        TGuardedName name;
        EXPECT_EQ(T().GetVideoFormatName(format, name.bytes), 0);
        EXPECT_TRUE(name.Terminated() && name.GuardIntact()) << format;
        // The format number the module listed is looked up on both sides, through the module and
        // directly, and the two names must agree.
        EXPECT_EQ(name.Text(), Utf8(GetVideoFormatName(static_cast<TORVVideoFormatType>(format))));
    }
}

}  // namespace
}  // namespace direct_test
