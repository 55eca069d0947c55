/*
 * Holds the two scripts as static data, built on the first call and shared by reference
 * afterwards, plus the table that fills them in. Registration and removal run the same scripts, so
 * a key added here is also taken out again according to its rule. A placeholder used in a script
 * needs an entry in RegistrationReplacements, spelled in the same case, or the run ends with
 * InvalidArgument.
 */
#include "module/registration_scripts.h"

#include "muravel/guids.h"

namespace module {

// NoRemove protects the AppID key, which other components share; the two keys below it are the
// module's own and go on removal.
const TScript& AppIdScript() {
    static const TScript script{
        .keys = {
            {.name = L"AppID",
             .rule = TKeyRule::NoRemove,
             .subkeys =
                 {
                     {.name = L"%APPID%", .values = {{L"", L"Muravel"}}},
                     {.name = L"Muravel.DLL", .values = {{L"AppID", L"%APPID%"}}},
                 }},
        }};
    return script;
}

const TScript& ClassScript() {
    // Goes into the script as finished text; it holds no percent sign, so Replace passes it
    // through unchanged.
    static const std::wstring clsid = GuidText(CLSID_CVideoConverter);
    static const TScript script{
        .keys = {
            {.name = L"Muravel.VideoConverter.1",
             .values = {{L"", L"%FriendlyName%"}},
             .subkeys = {{.name = L"CLSID", .values = {{L"", clsid}}}}},
            {.name = L"Muravel.VideoConverter",
             .values = {{L"", L"%FriendlyName%"}},
             .subkeys = {{.name = L"CLSID", .values = {{L"", clsid}}},
                         {.name = L"CurVer", .values = {{L"", L"Muravel.VideoConverter.1"}}}}},
            {.name = L"CLSID",
             .rule = TKeyRule::NoRemove,
             .subkeys =
                 {
                     {.name = clsid,
                      .rule = TKeyRule::ForceRemove,
                      .values = {{L"", L"%FriendlyName%"}, {L"AppID", L"%APPID%"}},
                      .subkeys =
                          {
                              {.name = L"ProgID", .values = {{L"", L"Muravel.VideoConverter.1"}}},
                              {.name = L"VersionIndependentProgID",
                               .values = {{L"", L"Muravel.VideoConverter"}}},
                              {.name = L"Programmable", .rule = TKeyRule::ForceRemove},
                              {.name = L"%MODULETYPE%",
                               .values = {{L"", L"%MODULE%"}, {L"ThreadingModel", L"apartment"}}},
                              {.name = L"TypeLib", .values = {{L"", L"%MODULEGUID%"}}},
                          }},
                 }},
        }};
    return script;
}

// APPID and MODULEGUID are the same GUID, the type library's. A percent sign in the module path is
// kept, because Replace does not scan what it inserts.
TReplacements RegistrationReplacements(const std::filesystem::path& modulePath) {
    return {
        {L"APPID", GuidText(LIBID_Muravel)},          {L"MODULE", modulePath.wstring()},
        {L"MODULETYPE", L"InprocServer32"},           {L"MODULEGUID", GuidText(LIBID_Muravel)},
        {L"FriendlyName", L"CVideoConverter Object"},
    };
}

}  // namespace module
