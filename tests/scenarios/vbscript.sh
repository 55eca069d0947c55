#!/usr/bin/env bash
# The clip converted by a VBScript under cscript (convert_clip.vbs).
. "$(dirname "$0")/scenario_lib.sh"
. "$(dirname "$0")/run_script.sh"
run_script convert_clip.vbs from-vbscript.mp4
