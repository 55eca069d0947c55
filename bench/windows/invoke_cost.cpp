// Late-bound against early-bound calls of the component under Wine: the Duration property of an
// opened clip read N times through the vtable, through IDispatch::Invoke with the DISPID looked
// up once (a compiled late-bound host), and with GetIDsOfNames before every Invoke (what a script
// engine does per call). Prints nanoseconds per call and the ratios; a figure, not a test.
//   invoke_cost CLIP [CALLS]
#include <windows.h>  // with ole2.h and oleauto.h

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

double EarlyBoundNanosecondsPerCall(void* unknown, int calls);

namespace {

[[noreturn]] void Fail(const char* what, HRESULT hr) {
    std::printf("FAILED: %s (0x%08lx)\n", what, static_cast<unsigned long>(hr));
    std::exit(1);
}

double LateBoundNanosecondsPerCall(IDispatch* dispatch, int calls, bool lookUpEachCall) {
    wchar_t name[] = L"Duration";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) Fail("GetIDsOfNames(Duration)", hr);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    double sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        if (lookUpEachCall) dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        VARIANT result;
        VariantInit(&result);
        hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              &result, nullptr, nullptr);
        if (FAILED(hr)) Fail("Invoke(Duration)", hr);
        sum += result.dblVal;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (sum < 0) Fail("Duration", 0);
    return std::chrono::duration<double, std::nano>(elapsed).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: invoke_cost CLIP [CALLS]\n");
        return 2;
    }
    const int calls = argc > 2 ? std::atoi(argv[2]) : 100000;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) Fail("CoInitializeEx", hr);
    CLSID clsid{};
    hr = CLSIDFromProgID(L"Muravel.VideoConverter", &clsid);
    if (FAILED(hr)) Fail("CLSIDFromProgID (is Muravel.dll registered?)", hr);
    IDispatch* dispatch = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) Fail("CoCreateInstance", hr);

    const std::string clip(argv[1]);
    BSTR path = SysAllocString(std::wstring(clip.begin(), clip.end()).c_str());
    wchar_t open[] = L"Open";
    LPOLESTR names[] = {open};
    DISPID openId = 0;
    hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &openId);
    if (FAILED(hr)) Fail("GetIDsOfNames(Open)", hr);
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = path;
    DISPPARAMS params{&argument, nullptr, 1, 0};
    hr = dispatch->Invoke(openId, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                          nullptr, nullptr);
    if (FAILED(hr)) Fail("Open", hr);
    SysFreeString(path);

    // Warm both paths once, then measure them side by side, twice, keeping the better of each.
    EarlyBoundNanosecondsPerCall(dispatch, calls / 10);
    LateBoundNanosecondsPerCall(dispatch, calls / 10, false);
    double early = 1e300, late = 1e300, lookedUp = 1e300;
    for (int round = 0; round < 2; ++round) {
        const double e = EarlyBoundNanosecondsPerCall(dispatch, calls);
        if (e < 0) Fail("get_Duration", 0);
        early = e < early ? e : early;
        const double l = LateBoundNanosecondsPerCall(dispatch, calls, false);
        late = l < late ? l : late;
        const double n = LateBoundNanosecondsPerCall(dispatch, calls, true);
        lookedUp = n < lookedUp ? n : lookedUp;
    }
    std::printf("Duration, %d calls each, under Wine:\n", calls);
    std::printf("  early bound (vtable)                 %10.1f ns/call\n", early);
    std::printf("  late bound (Invoke, DISPID cached)   %10.1f ns/call  %6.1fx early\n", late,
                late / early);
    std::printf("  late bound (GetIDsOfNames + Invoke)  %10.1f ns/call  %6.1fx early\n", lookedUp,
                lookedUp / early);
    dispatch->Release();
    CoUninitialize();
    return 0;
}
