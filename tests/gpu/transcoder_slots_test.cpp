// The GPU library calls into the transcoder by slot; each operation must sit where it expects.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gpu/cuda_transcoder.h"
#include "support/method_call.h"

namespace {

// Checks that the interface's operations sit at positions 0 to 8 of the virtual table, the order
// that a caller by slot depends on. The recorder implements IVideoTranscoder so that each
// operation leaves its own name in `last`; the test fetches a function from the table by number,
// calls it and compares the name. Moving a method in the interface, or putting a new one before
// another, shifts slots and shows up here as a wrong name.
class CRecordingTranscoder final : public IVideoTranscoder {
  public:
    std::string last;

    void SetOutputFile(const wchar_t*) override { last = "SetOutputFile"; }
    void SetInputFile(const wchar_t*) override { last = "SetInputFile"; }
    void SetSettings(TCUDASettings*) override { last = "SetSettings"; }
    void GetSettings(TCUDASettings*) override { last = "GetSettings"; }
    int Start() override { return Hit("Start"); }
    void Stop() override { last = "Stop"; }
    void GetProgressFraction(double*) override { last = "GetProgressFraction"; }
    int GetResult() override { return Hit("GetResult"); }
    bool IsFinished() override { return Hit("IsFinished") != 0; }

  private:
    int Hit(const char* operation) {
        last = operation;
        return 0;
    }
};

// A call through slot `slot` of the object's table, as a plain function taking the object first.
template <typename Signature>
struct SlotFunction;
// Takes a signature such as int() apart and puts the object in front of its parameters, because a
// method receives its object as a hidden first argument.
template <typename Result, typename... Params>
struct SlotFunction<Result(Params...)> {
    using Type = Result(MURAVEL_TEST_METHOD_CALL*)(void*, Params...);
};
using SlotCall = std::function<void(IVideoTranscoder* object, int slot)>;

template <typename Signature, typename... Args>
SlotCall Through(Args... args) {
    // The arguments are captured by copy, but a captured pointer still points at the test's own
    // locals, which must outlive the call.
    return [=](IVideoTranscoder* object, int slot) {
        // The object begins with the pointer to its virtual table, so reading it as void*** yields
        // the array that `slot` indexes.
        void** table = *reinterpret_cast<void***>(object);
        reinterpret_cast<typename SlotFunction<Signature>::Type>(table[slot])(object, args...);
    };
}

TEST(TranscoderSlots, EachSlotRunsItsOperation) {
    TCUDASettings settings{};
    double fraction = 0.0;
    const struct {
        int slot;
        const char* operation;
        SlotCall call;
    } cases[] = {
        {0, "SetOutputFile", Through<void(const wchar_t*)>(L"out.h264")},
        {1, "SetInputFile", Through<void(const wchar_t*)>(L"in.avi")},
        {2, "SetSettings", Through<void(TCUDASettings*)>(&settings)},
        {3, "GetSettings", Through<void(TCUDASettings*)>(&settings)},
        {4, "Start", Through<int()>()},
        {5, "Stop", Through<void()>()},
        {6, "GetProgressFraction", Through<void(double*)>(&fraction)},
        {7, "GetResult", Through<int()>()},
        {8, "IsFinished", Through<bool()>()},
    };
    CRecordingTranscoder object;
    for (const auto& c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        object.last.clear();
        c.call(&object, c.slot);
        EXPECT_EQ(object.last, c.operation);
    }
}

}  // namespace
