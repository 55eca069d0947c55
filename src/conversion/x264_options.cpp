/*
 * Turns H.264 presets written in the classic tool's options into an argument list for the current
 * tool. A preset selects a constant string, CClassicLine splits it into words, and
 * TranslateClassicX264Options walks them into two lists: tool options go to the arguments at once,
 * encoder settings gather as name=value parameters. After the walk the profile's limits strip the
 * parameters, and the rest are joined into one -x264-params argument at the end.
 * CurrentX264Arguments may then replace the level in the finished list. The last functions answer
 * questions about a preset without reading its string.
 */
#include "conversion/x264_options.h"

#include <utility>

#include "conversion/classic_line.h"

namespace conversion {

namespace {

// The pieces as the classic tool takes them, option by option.
constexpr std::wstring_view kLevel30 =
    L" -vcodec libx264 -level 30 -pix_fmt yuv420p"
    L" -flags2 +bpyramid+wpred+mixed_refs+dct8x8 -me_method umh"
    L" -partitions +parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 2"
    L" -me_range 64 -trellis 2 -subq 7 -brd_scale 1 -coder 1 -qmin 10 -qmax 51"
    L" -keyint_min 25 -qcomp 0.6 -qdiff 4";
constexpr std::wstring_view kMain31 =
    L" -vcodec libx264 -vprofile main -level 31 -pix_fmt yuv420p"
    L" -flags2 +bpyramid+wpred+mixed_refs+dct8x8 -me_method umh"
    L" -partitions +parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 2 -trellis 2"
    L" -subq 7 -brd_scale 1 -me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6";
// Names no -flags2, -coder or -bf, so the baseline limits find nothing to strip from it.
constexpr std::wstring_view kBaseline20 =
    L" -vcodec libx264 -vprofile baseline -level 20 -pix_fmt yuv420p -refs 1"
    L" -me_method hex -me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6"
    L" -qdiff 4";
constexpr std::wstring_view kHigh31 =
    L" -vcodec libx264 -vprofile high -level 31 -pix_fmt yuv420p"
    L" -flags2 +bpyramid+wpred+mixed_refs+dct8x8 -me_method umh"
    L" -partitions +parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 3 -bf 6"
    L" -directpred 3 -subq 7 -trellis 2 -me_range 16 -qmin 10 -qmax 51"
    L" -keyint_min 25 -qcomp 0.6 -qdiff 4";
// The -flags2 value begins with a minus, so it gives b-pyramid=none, then weightb=1, mixed-refs=1
// and 8x8dct=1; the main profile removes the last of these.
constexpr std::wstring_view kLevel21 =
    L" -vcodec libx264 -level 21 -vprofile main -pix_fmt yuv420p -flags2"
    L" -bpyramid+wpred+mixed_refs+dct8x8 -me_method umh"
    L" -partitions +parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 2 -bf 3"
    L" -me_range 64 -trellis 2 -subq 7 -brd_scale 1 -coder 1 -qmin 10 -qmax 51"
    L" -keyint_min 25 -qcomp 0.6 -qdiff 4";
// Here -coder 0 and -bf 0 become cabac=0 and bframes=0, and both pass the baseline limits.
constexpr std::wstring_view kLevel13 =
    L" -vcodec libx264 -level 13 -vprofile baseline -pix_fmt yuv420p -refs 1"
    L" -coder 0 -bf 0 -me_range 16 -qmin 10 -qmax 51 -keyint_min 25 -qcomp 0.6"
    L" -qdiff 4";
constexpr std::wstring_view kHigh30 =
    L" -vcodec libx264 -vprofile high -level 30 -pix_fmt yuv420p"
    L" -flags2 +bpyramid+wpred+mixed_refs+dct8x8 -me_method umh"
    L" -partitions +parti4x4+parti8x8+partp4x4+partp8x8+partb8x8 -refs 3 -bf 6"
    L" -directpred 3 -subq 7 -trellis 2 -me_range 16 -qmin 10 -qmax 51"
    L" -keyint_min 25 -qcomp 0.6 -qdiff 4";

// Classic options whose value passes to an x264 parameter unchanged.
constexpr std::pair<std::wstring_view, std::wstring_view> kDirectParameters[] = {
    {L"-me_method", L"me"},          {L"-refs", L"ref"},        {L"-bf", L"bframes"},
    {L"-me_range", L"merange"},      {L"-trellis", L"trellis"}, {L"-subq", L"subme"},
    {L"-coder", L"cabac"},           {L"-qmin", L"qpmin"},      {L"-qmax", L"qpmax"},
    {L"-keyint_min", L"min-keyint"}, {L"-qcomp", L"qcomp"},     {L"-qdiff", L"qpstep"},
};

// "30" -> "3.0", "31" -> "3.1"; other forms stay.
std::wstring LevelText(const std::wstring& level) {
    // Only two characters without a dot are split, so "13" gives "1.3", while "3.1" passes through
    // unchanged.
    if (level.size() == 2 && level.find(L'.') == std::wstring::npos)
        return level.substr(0, 1) + L"." + level.substr(1);
    return level;
}

// "+parti4x4+parti8x8+partp8x8" -> "i4x4,i8x8,p8x8".
std::wstring PartitionList(const std::wstring& flags) {
    std::wstring list;
    for (std::size_t start = 0; start < flags.size();) {
        // The search starts one past the piece's own sign; otherwise it would find that sign again
        // and the loop would never advance.
        std::size_t end = flags.find_first_of(L"+-", start + 1);
        if (end == std::wstring::npos) end = flags.size();
        std::wstring name = flags.substr(start, end - start);
        if (!name.empty() && (name.front() == L'+' || name.front() == L'-')) {
            const bool on = name.front() == L'+';
            name.erase(0, 1);
            // The encoder's list names only what is switched on, so a piece with a minus is left
            // out rather than written as off.
            if (on && name.rfind(L"part", 0) == 0) {
                if (!list.empty()) list += L',';
                list += name.substr(4);
            }
        }
        start = end;
    }
    // With nothing switched on the parameter still needs a value, and "none" turns the partitions
    // off.
    return list.empty() ? L"none" : list;
}

// "+bpyramid+wpred+mixed_refs+dct8x8" -> the parameters they switch.
void AppendFlags2(const std::wstring& flags, std::vector<std::wstring>& params) {
    for (std::size_t start = 0; start < flags.size();) {
        std::size_t end = flags.find_first_of(L"+-", start + 1);
        if (end == std::wstring::npos) end = flags.size();
        const std::wstring flag = flags.substr(start, end - start);
        start = end;
        // A lone sign carries no name. The step to the next piece is already made above, so
        // continue cannot loop forever.
        if (flag.size() < 2) continue;
        const bool on = flag.front() == L'+';
        const std::wstring name = flag.substr(1);
        const wchar_t* value = on ? L"1" : L"0";
        // B-pyramid takes a word where the other three take 1 or 0. A flag outside these four
        // names adds nothing.
        if (name == L"bpyramid")
            params.push_back(std::wstring(L"b-pyramid=") + (on ? L"normal" : L"none"));
        else if (name == L"wpred")
            params.push_back(std::wstring(L"weightb=") + value);
        else if (name == L"mixed_refs")
            params.push_back(std::wstring(L"mixed-refs=") + value);
        else if (name == L"dct8x8")
            params.push_back(std::wstring(L"8x8dct=") + value);
    }
}

// Modes 0 to 2 have names of their own; every other value gives "auto", as with the 3 of the High
// presets.
std::wstring DirectPrediction(const std::wstring& mode) {
    if (mode == L"0") return L"none";
    if (mode == L"1") return L"spatial";
    if (mode == L"2") return L"temporal";
    return L"auto";
}

// The settings a profile rules out, as "name=" or "name=value" prefixes. The classic tool
// applied the profile after the other settings, so the profile wins; the current tool applies
// -x264-params last, so they are left out instead.
std::vector<std::wstring_view> ForbiddenByProfile(const std::wstring& profile) {
    // A prefix that ends in "=" bars the setting at any value, a full pair bars only that value.
    // Under baseline, cabac=1 goes while cabac=0 stays. High and an empty profile bar nothing.
    if (profile == L"main") return {L"8x8dct="};
    if (profile == L"baseline")
        return {L"8x8dct=", L"cabac=1", L"weightb=1", L"b-pyramid=normal", L"bframes="};
    return {};
}

void ApplyProfileLimits(const std::wstring& profile, std::vector<std::wstring>& params) {
    const std::vector<std::wstring_view> forbidden = ForbiddenByProfile(profile);
    std::erase_if(params, [&](const std::wstring& param) {
        for (std::wstring_view prefix : forbidden) {
            // The bare "bframes=" prefix would also catch bframes=0, which agrees with baseline
            // and has to stay to keep B-frames off.
            const bool zeroBframes = prefix == L"bframes=" && param == L"bframes=0";
            if (param.rfind(prefix, 0) == 0 && !zeroBframes) return true;
        }
        return false;
    });
}

}  // namespace

// The view points at a constant string, so it stays valid for the whole run of the program.
std::wstring_view ClassicX264Piece(EX264Preset preset) {
    switch (preset) {
        case EX264Preset::kLevel30:
            return kLevel30;
        case EX264Preset::kMain31:
            return kMain31;
        case EX264Preset::kBaseline20:
            return kBaseline20;
        case EX264Preset::kHigh31:
            return kHigh31;
        case EX264Preset::kLevel21:
            return kLevel21;
        case EX264Preset::kLevel13:
            return kLevel13;
        case EX264Preset::kHigh30:
            return kHigh30;
    }
    // Reached only by a value outside the enumeration; X264PresetLevel falls back to the matching
    // 30.
    return kLevel30;
}

std::vector<std::wstring> TranslateClassicX264Options(std::wstring_view classicOptions) {
    const std::vector<std::wstring> words = CClassicLine().Options(classicOptions).Arguments();
    std::vector<std::wstring> args;
    std::vector<std::wstring> params;
    std::wstring profile;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::wstring& option = words[i];
        const bool hasValue = i + 1 < words.size();
        const std::wstring value = hasValue ? words[i + 1] : std::wstring();
        // Says whether the option took the next word as its value. A known option skips two words,
        // an unknown one only itself, so its value is looked at next as an option and kept too:
        // "-foo 5 -refs 2" gives -foo, 5, -x264-params, ref=2.
        bool known = hasValue;
        if (!hasValue || option == L"-brd_scale") {
            // The last word is kept as it is; -brd_scale is dropped with its value.
        } else if (option == L"-vcodec") {
            args.insert(args.end(), {L"-c:v", value});
        } else if (option == L"-vprofile") {
            args.insert(args.end(), {L"-profile:v", value});
            // Kept until the walk is over, because the profile may come after settings it rules
            // out. If it is given twice, the last one sets the limits.
            profile = value;
        } else if (option == L"-level") {
            args.insert(args.end(), {L"-level", LevelText(value)});
        } else if (option == L"-pix_fmt") {
            args.insert(args.end(), {L"-pix_fmt", value});
        } else if (option == L"-flags2") {
            AppendFlags2(value, params);
        } else if (option == L"-partitions") {
            params.push_back(L"partitions=" + PartitionList(value));
        } else if (option == L"-directpred") {
            params.push_back(L"direct=" + DirectPrediction(value));
        } else {
            known = false;
            for (const auto& [classic, parameter] : kDirectParameters) {
                if (option == classic) {
                    params.push_back(std::wstring(parameter) + L"=" + value);
                    known = true;
                }
            }
        }
        if (known) {
            ++i;
        } else {
            args.push_back(option);
        }
    }
    // Has to run before the join, while each parameter is still a separate string that can be
    // matched from its start.
    ApplyProfileLimits(profile, params);
    if (!params.empty()) {
        std::wstring joined;
        // The encoder takes its parameters as one word with colons between them. kBaseline20 gives
        // ref=1:me=hex:merange=16:qpmin=10:qpmax=51:min-keyint=25:qcomp=0.6:qpstep=4.
        for (const std::wstring& param : params) joined += (joined.empty() ? L"" : L":") + param;
        args.insert(args.end(), {L"-x264-params", joined});
    }
    return args;
}

std::vector<std::wstring> CurrentX264Arguments(EX264Preset preset) {
    return TranslateClassicX264Options(ClassicX264Piece(preset));
}

std::vector<std::wstring> CurrentX264Arguments(EX264Preset preset, int level) {
    std::vector<std::wstring> args = CurrentX264Arguments(preset);
    if (level <= 0) return args;
    // Stops one word short of the end so that args[i + 1] exists. A level of 41 is written as
    // "4.1"; a list without -level would stay as it is.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == L"-level") args[i + 1] = LevelText(std::to_wstring(level));
    return args;
}

// These numbers repeat the -level values of the strings above and are not read from them, so a
// change to one needs the same change to the other.
int X264PresetLevel(EX264Preset preset) {
    switch (preset) {
        case EX264Preset::kLevel30:
        case EX264Preset::kHigh30:
            return 30;
        case EX264Preset::kMain31:
        case EX264Preset::kHigh31:
            return 31;
        case EX264Preset::kBaseline20:
            return 20;
        case EX264Preset::kLevel21:
            return 21;
        case EX264Preset::kLevel13:
            return 13;
    }
    return 30;
}

// kMain31 and kLevel21 also ask for dct8x8, but their main profile strips it, so they do not count
// as High.
bool X264PresetIsHigh(EX264Preset preset) {
    return preset == EX264Preset::kHigh31 || preset == EX264Preset::kHigh30 ||
           preset == EX264Preset::kLevel30;
}

bool X264PresetIsDevice(EX264Preset preset) {
    return preset == EX264Preset::kLevel21 || preset == EX264Preset::kLevel13;
}

}  // namespace conversion
