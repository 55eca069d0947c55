#!/usr/bin/env bash
# regsvr32 /u /s removes the keys; a second unregistration returns success and changes nothing.
. "$(dirname "$0")/scenario_lib.sh"
pkg=$(package_dir)
dll=$(winpath "$pkg/Muravel.dll")
gone=('HKCR\Muravel.VideoConverter' 'HKCR\Muravel.VideoConverter.1' "HKCR\\CLSID\\$CLSID"
      "HKCR\\TypeLib\\$LIBID" 'HKCR\Interface\{4867A421-C5AB-457B-972C-BEA09A6A0E4B}'
      'HKCR\AppID\Muravel.DLL')
for round in first second; do
    wine_in regsvr32 /u /s "$dll" || fail "the $round regsvr32 /u /s returned $?"
    for key in "${gone[@]}"; do
        ! reg_query "$key" >/dev/null || fail "$key is still there after the $round unregistration"
    done
    # The shared parents stay.
    reg_query 'HKCR\CLSID' /ve >/dev/null || fail "HKCR\\CLSID went with the $round unregistration"
done
echo "unregistered $dll twice"
