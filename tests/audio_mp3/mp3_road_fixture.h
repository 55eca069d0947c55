// Conversions to MP3 through Save, with the installed converter tool and MP3 encoder.
#pragma once

#include <fstream>
#include <string>

#include "audio/mp3/mp3_road.h"
#include "conversion_road/conversion_fixture.h"

namespace mp3_test {

using namespace conversion_test;

// Three seconds of stereo 16-bit PCM in a WAV file: the encoder takes it as it is.
inline fs::path PcmWav() {
    return fixtures::Media("mp3_road_pcm.wav",
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 -ac 2 "
                           "-c:a pcm_s16le");
}

// Two minutes of compressed stereo sound: long enough to stop the encoder in the middle.
inline fs::path LongAudio() {
    return fixtures::Media("mp3_road_long.m4a",
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=120 -ac 2 "
                           "-c:a aac -b:a 32k");
}

class Mp3RoadTest : public ConversionTest {
  protected:
    void AskForMp3(int bitrate = 128000, int sampleRate = 44100, int channels = 2) {
        ASSERT_EQ(m_object->SetOutputVideoFormat(ORV_VIDEO_FORMAT_UNKNOWN, 0, 0, 0, 0), S_OK);
        ASSERT_EQ(
            m_object->SetOutputAudioFormat(ORV_AUDIO_FORMAT_MP3, bitrate, sampleRate, channels),
            S_OK);
    }
    // The MP3 road the last Save chose; null once Close has let it go.
    CMp3Road* Road() { return dynamic_cast<CMp3Road*>(m_object->Road()); }
    // The road's conversion state; no road is idle.
    int State() {
        CMp3Road* road = Road();
        return road ? static_cast<int>(road->ConversionState().Get()) : 0;
    }
    std::size_t TempFileCount() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir / "tmp")) ++count;
        return count;
    }
};

// The first bytes of a file.
inline std::string Head(const fs::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace mp3_test
