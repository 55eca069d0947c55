// A Windows host of the Monkey's Audio functions Muravel.dll exports: it loads the module by
// path, resolves all thirteen under their standard-call decorated names with GetProcAddress,
// and runs each: compress a WAV three ways, verify, re-encode at other levels, decompress, fill
// a format block and a header, and one bad input. The driver compares the decoded PCM with the
// original and probes the .ape files.
//   compression_host MURAVEL_DLL WORK_DIR      (WORK_DIR holds in.wav; outputs go beside it)
// Exit status 0 when every call returned what it should, else 1.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The SDK's progress object of the W2 forms: progress in thousandths of a percent, and a
// non-zero Kill() stops the work.
struct IApeProgress {
    // The module calls these through the vtable, so their order is part of the binary interface:
    // Progress in the first slot, Kill in the second.
    virtual void Progress(int thousandthsOfPercent) = 0;
    virtual int Kill() = 0;

  protected:
    // Not virtual, so it adds no slot to the vtable; protected, so nobody can delete an object
    // through this interface.
    ~IApeProgress() = default;
};

#pragma pack(push, 1)
// Packed to 18 bytes; with default alignment the 4-byte fields would round the size up to 20.
struct TWaveFormatEx {
    std::uint16_t wFormatTag, nChannels;
    std::uint32_t nSamplesPerSec, nAvgBytesPerSec;
    std::uint16_t nBlockAlign, wBitsPerSample, cbSize;
};
#pragma pack(pop)
// Needs no packing: each field already falls on its natural alignment, which gives the 44 bytes of
// a plain PCM WAV header.
struct TWaveHeader {
    char riff[4];
    std::uint32_t riffBytes;
    char wave[4], fmt[4];
    std::uint32_t formatBytes;
    std::uint16_t formatTag, channels;
    std::uint32_t samplesPerSec, avgBytesPerSec;
    std::uint16_t blockAlign, bitsPerSample;
    char data[4];
    std::uint32_t dataBytes;
};

using Callback = void(__stdcall*)(int);
using CompressA = int(__stdcall*)(const char*, const char*, int, int*, Callback, int*);
using CompressW = int(__stdcall*)(const wchar_t*, const wchar_t*, int, int*, Callback, int*);
using CompressW2 = int(__stdcall*)(const wchar_t*, const wchar_t*, int, IApeProgress*);
using DecompressA = int(__stdcall*)(const char*, const char*, int*, Callback, int*);
using DecompressW = int(__stdcall*)(const wchar_t*, const wchar_t*, int*, Callback, int*);
using DecompressW2 = int(__stdcall*)(const wchar_t*, const wchar_t*, IApeProgress*);
using VerifyW = int(__stdcall*)(const wchar_t*, int*, Callback, int*, bool);
using VerifyW2 = int(__stdcall*)(const wchar_t*, IApeProgress*, bool);
using FillFormat = int(__stdcall*)(TWaveFormatEx*, int, int, int);
using FillHeader = int(__stdcall*)(TWaveHeader*, std::intptr_t, const TWaveFormatEx*,
                                   std::intptr_t);

// Ends the process at once with status 1, so callers need no error path and the first failure is
// the only one reported.
[[noreturn]] void Fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    std::exit(1);
}

HMODULE g_module = nullptr;

// F has to match the export's real signature, as the cast checks nothing. The step through void*
// avoids compiler warnings about casting between unlike function types.
template <typename F>
F Resolve(const char* decorated) {
    FARPROC p = GetProcAddress(g_module, decorated);
    if (!p) Fail(std::string("GetProcAddress(\"") + decorated + "\") found nothing");
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// The callback type carries no context pointer, so the last value goes into a global; -1 means it
// was not called yet.
int g_lastCallback = -1;
void __stdcall OnProgress(int thousandths) { g_lastCallback = thousandths; }

// Keeps only the last value reported, and its Kill answers 0 so that the work runs to its end.
struct CProgress final : IApeProgress {
    int last = -1;
    void Progress(int thousandths) override { last = thousandths; }
    int Kill() override { return 0; }
};

void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

void ExpectDone(int result, const std::string& what) {
    if (result != 0) Fail(what + " returned " + std::to_string(result));
    std::printf("%s: 0\n", what.c_str());
}

// Widens char by char, which is right for ASCII alone; the module path and work directory must
// therefore be ASCII.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: compression_host MURAVEL_DLL WORK_DIR");
    // Unbuffered, so that the lines printed before a crash inside the module still reach the
    // driver.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    g_module = LoadLibraryW(Wide(argv[1]).c_str());
    if (!g_module) Fail(std::string("LoadLibrary ") + argv[1]);
    const std::string dir = std::string(argv[2]) + "\\";
    const std::wstring wdir = Wide(dir);

    // The number after @ is the size of the arguments in bytes on 32-bit x86, at 4 for each: six
    // make 24, and the four of the W2 form make 16. A bool takes a full 4 bytes too, so
    // VerifyFileW has @20. The host must be a 32-bit program to load such a module.
    auto compress = Resolve<CompressA>("_CompressFile@24");
    auto compressW = Resolve<CompressW>("_CompressFileW@24");
    auto compressW2 = Resolve<CompressW2>("_CompressFileW2@16");
    auto decompress = Resolve<DecompressA>("_DecompressFile@20");
    auto decompressW = Resolve<DecompressW>("_DecompressFileW@20");
    auto decompressW2 = Resolve<DecompressW2>("_DecompressFileW2@12");
    auto convert = Resolve<CompressA>("_ConvertFile@24");
    auto convertW = Resolve<CompressW>("_ConvertFileW@24");
    auto convertW2 = Resolve<CompressW2>("_ConvertFileW2@16");
    auto verifyW = Resolve<VerifyW>("_VerifyFileW@20");
    auto verifyW2 = Resolve<VerifyW2>("_VerifyFileW2@12");
    auto fillFormat = Resolve<FillFormat>("_FillWaveFormatEx@16");
    auto fillHeader = Resolve<FillHeader>("_FillWaveHeader@16");
    std::printf("resolved: 13 functions\n");

    TWaveFormatEx format{};
    ExpectDone(fillFormat(&format, 44100, 16, 2), "FillWaveFormatEx(44100, 16, 2)");
    // Two channels of 16 bits make a block of 4 bytes, and 44100 blocks a second make 176400
    // bytes.
    Expect(format.wFormatTag == 1 && format.nChannels == 2 && format.nBlockAlign == 4 &&
               format.nAvgBytesPerSec == 176400 && format.wBitsPerSample == 16,
           "FillWaveFormatEx's block");
    Expect(fillFormat(&format, 44100, 12, 2) != 0, "FillWaveFormatEx takes 12 bits");
    TWaveHeader header{};
    ExpectDone(fillHeader(&header, 1000, &format, 0), "FillWaveHeader(1000 bytes)");
    // The RIFF size leaves out its own first 8 bytes: 1000 bytes of data plus the other 36 of the
    // 44-byte header make 1036.
    Expect(std::memcmp(header.riff, "RIFF", 4) == 0 && std::memcmp(header.data, "data", 4) == 0 &&
               header.dataBytes == 1000 && header.riffBytes == 1036 && header.channels == 2,
           "FillWaveHeader's header");

    // `kill` stays 0 through all the calls, so none of them is asked to stop.
    int percent = -1, kill = 0;
    const std::string in = dir + "in.wav";
    ExpectDone(compress(in.c_str(), (dir + "a.ape").c_str(), 2000, &percent, OnProgress, &kill),
               "CompressFile(level 2000)");
    // The two reports use different units: the variable ends at 100 percent, the callback at
    // 100000 thousandths.
    Expect(percent == 100 && g_lastCallback == 100000, "CompressFile's progress to the end");
    ExpectDone(compressW((wdir + L"in.wav").c_str(), (wdir + L"b.ape").c_str(), 4000, &percent,
                         OnProgress, &kill),
               "CompressFileW(level 4000)");
    CProgress progress;
    ExpectDone(compressW2((wdir + L"in.wav").c_str(), (wdir + L"c.ape").c_str(), 1000, &progress),
               "CompressFileW2(level 1000)");
    // The object is used again below without a reset, so its value proves progress for this call
    // only.
    Expect(progress.last == 100000, "CompressFileW2's progress object to the end");

    // The last argument picks the kind of check: false for the full one here, true for the quick
    // one below.
    ExpectDone(verifyW((wdir + L"a.ape").c_str(), &percent, OnProgress, &kill, false),
               "VerifyFileW(full)");
    ExpectDone(verifyW2((wdir + L"b.ape").c_str(), &progress, true), "VerifyFileW2(quick)");

    // The re-encodes read the files compressed above, each at a level other than its own: 2000 to
    // 3000, 4000 to 1000 and 1000 to 5000.
    ExpectDone(convert((dir + "a.ape").c_str(), (dir + "a2.ape").c_str(), 3000, &percent,
                       OnProgress, &kill),
               "ConvertFile(to level 3000)");
    ExpectDone(convertW((wdir + L"b.ape").c_str(), (wdir + L"b2.ape").c_str(), 1000, &percent,
                        OnProgress, &kill),
               "ConvertFileW(to level 1000)");
    ExpectDone(convertW2((wdir + L"c.ape").c_str(), (wdir + L"c2.ape").c_str(), 5000, &progress),
               "ConvertFileW2(to level 5000)");

    // Decodes the re-encoded files, not the first ones, so each WAV has passed through the whole
    // chain: in.wav, a.ape, a2.ape, a.wav. A loss in any step would show in its PCM.
    ExpectDone(
        decompress((dir + "a2.ape").c_str(), (dir + "a.wav").c_str(), &percent, OnProgress, &kill),
        "DecompressFile");
    ExpectDone(decompressW((wdir + L"b2.ape").c_str(), (wdir + L"b.wav").c_str(), &percent,
                           OnProgress, &kill),
               "DecompressFileW");
    ExpectDone(decompressW2((wdir + L"c2.ape").c_str(), (wdir + L"c.wav").c_str(), &progress),
               "DecompressFileW2");

    // A file that is not there is an error code, not a crash, and makes no output.
    const int missing = compressW((wdir + L"missing.wav").c_str(), (wdir + L"missing.ape").c_str(),
                                  2000, &percent, OnProgress, &kill);
    Expect(missing != 0, "CompressFileW of a missing file succeeded");
    // The name was not used before in this run, so a file found here would come from the failed
    // call, provided the work directory started without one.
    Expect(GetFileAttributesW((wdir + L"missing.ape").c_str()) == INVALID_FILE_ATTRIBUTES,
           "CompressFileW of a missing file left an output");
    std::printf("CompressFileW(missing input): %d\n", missing);

    // The function pointers resolved above are invalid from here on, so this has to follow the
    // last call.
    FreeLibrary(g_module);
    std::printf("OK\n");
    return 0;
}
