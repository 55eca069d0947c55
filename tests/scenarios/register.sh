#!/usr/bin/env bash
# regsvr32 /s Muravel.dll returns 0 and the keys are in the registry, read back with reg query.
. "$(dirname "$0")/scenario_lib.sh"
pkg=$(package_dir)
dll=$(winpath "$pkg/Muravel.dll")
wine_in regsvr32 /s "$dll" || fail "regsvr32 /s $dll returned $?"

expect_value() {  # KEY VALUE-OPTION EXPECTED-TEXT
    local out
    out=$(reg_query "$1" $2) || fail "reg query $1 $2: no such key or value"
    grep -qiF -- "$3" <<<"$out" || fail "reg query $1 $2: expected '$3' in:"$'\n'"$out"
}
expect_value 'HKCR\Muravel.VideoConverter' /ve 'CVideoConverter Object'
expect_value 'HKCR\Muravel.VideoConverter\CLSID' /ve "$CLSID"
expect_value 'HKCR\Muravel.VideoConverter\CurVer' /ve 'Muravel.VideoConverter.1'
expect_value 'HKCR\Muravel.VideoConverter.1\CLSID' /ve "$CLSID"
expect_value "HKCR\\CLSID\\$CLSID" /ve 'CVideoConverter Object'
expect_value "HKCR\\CLSID\\$CLSID\\InprocServer32" /ve "$dll"
expect_value "HKCR\\CLSID\\$CLSID\\InprocServer32" '/v ThreadingModel' 'apartment'
expect_value "HKCR\\CLSID\\$CLSID\\ProgID" /ve 'Muravel.VideoConverter.1'
expect_value "HKCR\\CLSID\\$CLSID\\VersionIndependentProgID" /ve 'Muravel.VideoConverter'
expect_value "HKCR\\CLSID\\$CLSID\\TypeLib" /ve "$LIBID"
expect_value "HKCR\\AppID\\$LIBID" /ve 'Muravel'
expect_value "HKCR\\TypeLib\\$LIBID\\1.0\\0\\win32" /ve 'Muravel.dll'
# The dual interfaces are registered for automation marshalling with the type library.
expect_value 'HKCR\Interface\{4867A421-C5AB-457B-972C-BEA09A6A0E4B}' /ve 'IVideoConverter6'
echo "registered $dll"
