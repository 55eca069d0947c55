#!/usr/bin/env bash
# The clip converted by a JScript under cscript (convert_clip.js).
. "$(dirname "$0")/scenario_lib.sh"
. "$(dirname "$0")/run_script.sh"
run_script convert_clip.js from-jscript.mp4
