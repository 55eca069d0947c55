// The direct entry as a host without COM uses it: the built module loaded by path, its two
// factory functions looked up by name, and a callback that records what the monitor reports.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "com/interfaces.h"
#include "com/types.h"
#include "media_fixtures.h"
#include "muravel/media_transcoder.h"
#include "platform/dynamic_library.h"

namespace direct_test {

namespace fs = std::filesystem;

// One call the monitor made on the callback.
struct TEvent {
    enum Kind { kStarted, kError, kFinished, kReserved } kind;
    int code = 0;  // for kError
    bool operator==(const TEvent&) const = default;
};
inline void PrintTo(const TEvent& e, std::ostream* out) {
    static const char* const names[] = {"started", "error", "finished", "reserved"};
    *out << names[e.kind];
    if (e.kind == TEvent::kError) *out << "(" << e.code << ")";
}
inline const TEvent kStarted{TEvent::kStarted};
inline const TEvent kFinished{TEvent::kFinished};
inline TEvent Error(int code) { return {TEvent::kError, code}; }

// Records the calls; a test may hold the monitor inside OnStarted until it lets it go.
class CRecordingCallback final : public IMediaTranscoderCallback {
  public:
    void OnError(int errorCode) override { Add({TEvent::kError, errorCode}); }
    void OnReserved() override { Add({TEvent::kReserved}); }
    void OnStarted() override {
        Add(kStarted);
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return !m_holdStart; });
    }
    void OnFinished() override { Add(kFinished); }

    void HoldStart() {
        std::lock_guard lock(m_lock);
        m_holdStart = true;
    }
    void ReleaseStart() {
        {
            std::lock_guard lock(m_lock);
            m_holdStart = false;
        }
        m_changed.notify_all();
    }

    // Waits until `count` events arrived; the limit only keeps a broken build from hanging.
    bool WaitForEvents(std::size_t count) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(120),
                                  [&] { return m_events.size() >= count; });
    }
    bool WaitForFinished() {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(120), [&] {
            return !m_events.empty() && m_events.back() == kFinished;
        });
    }

    std::vector<TEvent> Events() const {
        std::lock_guard lock(m_lock);
        return m_events;
    }

  private:
    // Notified under the lock: a test that sees the last event may destroy the callback at once.
    void Add(TEvent event) {
        std::lock_guard lock(m_lock);
        m_events.push_back(event);
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TEvent> m_events;
    bool m_holdStart = false;
};

// The module of a build directory (or a copy of it elsewhere) and its exported functions.
class CModule {
  public:
    static fs::path BuiltModule() {
        const char* binDir = std::getenv("MURAVEL_BIN_DIR");
        EXPECT_TRUE(binDir) << "MURAVEL_BIN_DIR must name the build's bin directory";
        return fs::path(binDir ? binDir : ".") / platform::SharedLibraryFileName("Muravel");
    }

    // The build's module, loaded once and kept for the life of the process as a host keeps it
    // (its process-wide tables stay reachable then).
    static CModule& Built() {
        static CModule* const module = new CModule(BuiltModule());
        return *module;
    }

    explicit CModule(const fs::path& file) {
        std::string error;
        m_library = platform::DynamicLibrary::Load(file, &error);
        EXPECT_TRUE(m_library) << file << ": " << error;
        if (!m_library) return;
        create = m_library->Lookup<CreateMediaTranscoderFunction>("CreateMediaTranscoder");
        free = m_library->Lookup<FreeMediaTranscoderFunction>("FreeMediaTranscoder");
        canUnloadNow = m_library->Lookup<TCanUnloadNow>("DllCanUnloadNow");
        EXPECT_TRUE(create && free && canUnloadNow);
    }
    bool Loaded() const { return create && free && canUnloadNow; }

    CreateMediaTranscoderFunction* create = nullptr;
    FreeMediaTranscoderFunction* free = nullptr;
    using TCanUnloadNow = HRESULT STDMETHODCALLTYPE();
    TCanUnloadNow* canUnloadNow = nullptr;

  private:
    std::unique_ptr<platform::DynamicLibrary> m_library;
};

// Gives the transcoder back when it goes out of scope.
struct TTranscoderDeleter {
    FreeMediaTranscoderFunction* free;
    void operator()(IMediaTranscoder* transcoder) const { free(transcoder); }
};
using TTranscoderPtr = std::unique_ptr<IMediaTranscoder, TTranscoderDeleter>;

// A loaded module, a private directory (also the component's temporary directory) and one
// transcoder made through the module.
class DirectEntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("muravel-direct-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir / "tmp");
        m_savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
        m_module = &CModule::Built();
        ASSERT_TRUE(m_module->Loaded());
        m_transcoder = Create();
        ASSERT_TRUE(m_transcoder);
    }
    void TearDown() override {
        m_transcoder.reset();
        if (m_savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_savedTmp.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    TTranscoderPtr Create() {
        IMediaTranscoder* transcoder = nullptr;
        EXPECT_TRUE(m_module->create(&transcoder));
        return TTranscoderPtr(transcoder, TTranscoderDeleter{m_module->free});
    }
    // Gives the transcoder back now; returns what FreeMediaTranscoder returned.
    unsigned long Free() { return m_module->free(m_transcoder.release()); }

    IMediaTranscoder& T() { return *m_transcoder; }
    fs::path Output(const std::string& name) const { return m_dir / name; }

    // Asks for MPEG-4 video with AAC audio, a small picture.
    void AskForMpeg4() {
        EXPECT_EQ(T().SetOutputVideoFormat(ORV_VIDEO_FORMAT_MPEG4, 320, 240, 25, 400000), 0);
        EXPECT_EQ(T().SetOutputAudioFormat(ORV_AUDIO_FORMAT_AAC, 96000, 44100, 2), 0);
    }

    fs::path m_dir;
    std::string m_savedTmp;
    CModule* m_module = nullptr;
    TTranscoderPtr m_transcoder{nullptr, TTranscoderDeleter{nullptr}};
};

// Two seconds of test picture and tone.
inline fs::path Clip() {
    return fixtures::Media("direct_h264_aac.mp4",
                           "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                           "sine=frequency=440:sample_rate=44100:duration=2 -c:v libx264 "
                           "-preset ultrafast -c:a aac");
}

}  // namespace direct_test
