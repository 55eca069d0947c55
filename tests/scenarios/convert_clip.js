// Converts a clip through Muravel.VideoConverter from JScript, as a user's script would, and
// lists which members the script reaches. cscript exits 0 after an uncaught error: every call
// runs inside a check, and the script ends with WScript.Quit and a status.
//   cscript //nologo convert_clip.js INPUT OUTPUT
var inPath = WScript.Arguments(0), outPath = WScript.Arguments(1);

function fail(why) {
    WScript.Echo("FAILED: " + why);
    WScript.Quit(1);
}
function hex(n) { return (n >>> 0).toString(16); }
function check(what, f) {
    try {
        return f();
    } catch (e) {
        fail(what + ": error 0x" + hex(e.number) + " " + e.description);
    }
}

var conv = check("new ActiveXObject(\"Muravel.VideoConverter\")",
                 function () { return new ActiveXObject("Muravel.VideoConverter"); });
check("Open", function () { conv.Open(inPath); });
var d = check("Duration", function () { return conv.Duration; });
if (Math.abs(d - 3) > 0.2) fail("Duration is " + d + ", the clip lasts 3 s");
WScript.Echo("reachable: Open, Duration = " + d);

// The object's IDispatch is IVideoConverter's: the rest is not found by name. A call of such a
// member or a put throws (0x800a01b6, or DISP_E_UNKNOWNNAME 0x80020006 as it came); reading such
// a property throws on Windows and gives undefined in Wine's JScript.
var unreachableGets = [
    ["OriginalVideoWidth", function () { return conv.OriginalVideoWidth; }],
    ["OriginalVideoCodec", function () { return conv.OriginalVideoCodec; }],
    ["OriginalAudioSampleRate", function () { return conv.OriginalAudioSampleRate; }],
    ["Title (get)", function () { return conv.Title; }],
    ["Title (put, then get)", function () { conv.Title = "t"; return conv.Title; }]
];
for (var i = 0; i < unreachableGets.length; ++i) {
    var code = 0, value;
    try { value = unreachableGets[i][1](); } catch (e) { code = e.number >>> 0; }
    if (code == 0 && typeof value != "undefined")
        fail(unreachableGets[i][0] + ": expected an error or undefined, got " + value);
    WScript.Echo("not reachable: " + unreachableGets[i][0]);
}
var unreachableCalls = [
    ["SaveFrame", function () { conv.SaveFrame("f.jpg", 1); }],
    ["GetInputAudioStreamCount", function () { return conv.GetInputAudioStreamCount(); }],
    ["GetConverterLastError", function () { return conv.GetConverterLastError(); }],
    ["ClearOutputVideoFormats", function () { conv.ClearOutputVideoFormats(); }]
];
for (var i = 0; i < unreachableCalls.length; ++i) {
    var code = 0;
    try { unreachableCalls[i][1](); } catch (e) { code = e.number >>> 0; }
    if (code == 0) fail(unreachableCalls[i][0] + ": the call went through");
    WScript.Echo("not reachable: " + unreachableCalls[i][0] + " (0x" + hex(code) + ")");
}

check("SetOutputVideoFormat", function () { conv.SetOutputVideoFormat(21, 320, 240, 25, 500000); });
check("SetOutputAudioFormat", function () { conv.SetOutputAudioFormat(0, 96000, 44100, 2); });
check("SetTimeInterval", function () { conv.SetTimeInterval(0, 2); });
check("Save", function () { conv.Save(outPath); });
WScript.Echo("reachable: SetOutputVideoFormat, SetOutputAudioFormat, SetTimeInterval, Save");

// Wine's WScript.Sleep is a stub that throws: it is tried and the loop spins there. The clock
// only bounds a hang; it times nothing.
var polls = 0, started = new Date().getTime();
for (;;) {
    var t = check("GetTimeProcessed", function () { return conv.GetTimeProcessed(); });
    if (t < 0) break;
    ++polls;
    if (new Date().getTime() - started > 240000) fail("the conversion did not end in 240 s");
    try { WScript.Sleep(50); } catch (e) { }
}
WScript.Echo("reachable: GetTimeProcessed (" + polls + " polls before -1)");
check("Close", function () { conv.Close(); });
WScript.Echo("reachable: Close");
conv = null;
WScript.Echo("OK");
WScript.Quit(0);
