// A late-bound GetTimeProcessedEx through IVideoConverter5's IDispatch against the early-bound
// call, on an object with nothing running (the call itself is cheap, so the cost of dispatch
// shows).
#include <benchmark/benchmark.h>

#include "com/variant.h"
#include "converter/video_converter.h"
#include "muravel/guids.h"

namespace {

// Compares a direct virtual call with the same call through IDispatch::Invoke, both on one
// converter that has no file open and no conversion started. The two pointers hold a reference
// each, one from CreateInstance and one from QueryInterface, and both are released at the end.
struct TConverter {
    TConverter() {
        void* face = nullptr;
        CVideoConverter::CreateInstance(IID_IVideoConverter5, &face);
        early = static_cast<IVideoConverter5*>(face);
        void* dispatch = nullptr;
        early->QueryInterface(IID_IVideoConverter5, &dispatch);
        // The void pointer must first return to the interface type it was asked for; only then can
        // the compiler convert it properly to the IDispatch base.
        late = static_cast<IDispatch*>(static_cast<IVideoConverter5*>(dispatch));
    }
    ~TConverter() {
        late->Release();
        early->Release();
    }
    IVideoConverter5* early = nullptr;
    IDispatch* late = nullptr;
};

void BM_GetTimeProcessedExEarlyBound(benchmark::State& state) {
    TConverter converter;
    double time = 0;
    TORVConverterErrorCode code = ORV_CONVERTER_ERROR_SUCCESS;
    for (auto _ : state) {
        converter.early->GetTimeProcessedEx(&time, &code);
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_GetTimeProcessedExEarlyBound)->Unit(benchmark::kNanosecond);

void BM_GetTimeProcessedExLateBound(benchmark::State& state) {
    TConverter converter;
    double time = 0;
    LONG code = 0;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // Invoke expects arguments last to first, so the time, the first parameter, sits in args[1]
    // and the code in args[0]. Both are by reference, so results land in the locals and the
    // variants own nothing to clear.
    args[1].vt = VT_BYREF | VT_R8, args[1].pdblVal = &time;
    args[0].vt = VT_BYREF | VT_I4, args[0].plVal = &code;
    DISPPARAMS params{args, nullptr, 2, 0};
    for (auto _ : state) {
        // The member's number is passed directly, so the figure holds no name lookup.
        converter.late->Invoke(800, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                               nullptr);
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_GetTimeProcessedExLateBound)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
