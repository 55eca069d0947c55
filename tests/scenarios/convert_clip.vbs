' Converts a clip through Muravel.VideoConverter from VBScript, as a user's script would, and
' lists which members the script reaches. cscript carries on past an error of a COM call and
' exits 0: every call is followed by Check, and the script ends with WScript.Quit and a status.
'   cscript //nologo convert_clip.vbs INPUT OUTPUT
Option Explicit
On Error Resume Next
Dim conv, inPath, outPath, d, t, polls
inPath = WScript.Arguments(0)
outPath = WScript.Arguments(1)

Set conv = CreateObject("Muravel.VideoConverter")
Check "CreateObject(""Muravel.VideoConverter"")"
conv.Open inPath
Check "Open"
d = conv.Duration
Check "Duration"
If Abs(d - 3) > 0.2 Then Fail "Duration is " & d & ", the clip lasts 3 s"
WScript.Echo "reachable: Open, Duration = " & d

' The object's IDispatch is IVideoConverter's: the input's properties, the tags, SaveFrame and
' the members of the later interfaces are not found by name from a script (error 438). Wine's
' VBScript has no Execute, so each is a statement of its own.
Dim x
Err.Clear: x = conv.OriginalVideoWidth: Unreachable "OriginalVideoWidth"
Err.Clear: x = conv.OriginalVideoHeight: Unreachable "OriginalVideoHeight"
Err.Clear: x = conv.OriginalVideoFrameRate: Unreachable "OriginalVideoFrameRate"
Err.Clear: x = conv.OriginalVideoCodec: Unreachable "OriginalVideoCodec"
Err.Clear: x = conv.OriginalAudioCodec: Unreachable "OriginalAudioCodec"
Err.Clear: x = conv.OriginalFileFormat: Unreachable "OriginalFileFormat"
Err.Clear: x = conv.OriginalVideoDARx: Unreachable "OriginalVideoDARx"
Err.Clear: x = conv.Title: Unreachable "Title (get)"
Err.Clear: conv.Title = "t": Unreachable "Title (put)"
Err.Clear: x = conv.Year: Unreachable "Year"
Err.Clear: conv.SaveFrame "f.jpg", 1: Unreachable "SaveFrame"
Err.Clear: x = conv.GetInputVideoStreamCount(): Unreachable "GetInputVideoStreamCount"
Err.Clear: x = conv.GetInputVideoStream(0): Unreachable "GetInputVideoStream"
Err.Clear: x = conv.GetConverterLastError(): Unreachable "GetConverterLastError"
Err.Clear: conv.GetTimeProcessedEx t, x: Unreachable "GetTimeProcessedEx"
Err.Clear: conv.ClearOutputVideoFormats: Unreachable "ClearOutputVideoFormats"
Err.Clear: conv.SetExtendedVideoOptions "crf", "23", x: Unreachable "SetExtendedVideoOptions"
Err.Clear

' H.264 (Main) 320x240 at 25 frames/s; AAC 96 kbit/s, 44.1 kHz stereo; the first 2 s.
conv.SetOutputVideoFormat 21, 320, 240, 25, 500000
Check "SetOutputVideoFormat"
conv.SetOutputAudioFormat 0, 96000, 44100, 2
Check "SetOutputAudioFormat"
conv.SetTimeInterval 0, 2
Check "SetTimeInterval"
conv.Save outPath
Check "Save"
WScript.Echo "reachable: SetOutputVideoFormat, SetOutputAudioFormat, SetTimeInterval, Save"

' GetTimeProcessedEx takes two typed [out] pointers, which VBScript cannot pass; GetTimeProcessed
' returns the same time, -1 at the end. Wine's WScript.Sleep is a stub that fails (445): its
' error is dropped, and the loop spins there. The clock only bounds a hang, it times nothing.
Dim started
started = Timer
polls = 0
Do
    t = conv.GetTimeProcessed()
    Check "GetTimeProcessed"
    If t < 0 Then Exit Do
    polls = polls + 1
    If Abs(Timer - started) > 240 Then Fail "the conversion did not end in 240 s"
    WScript.Sleep 50
    Err.Clear
Loop
WScript.Echo "reachable: GetTimeProcessed (" & polls & " polls before -1)"
conv.Close
Check "Close"
WScript.Echo "reachable: Close"
Set conv = Nothing
WScript.Echo "OK"
WScript.Quit 0

Sub Check(what)
    If Err.Number <> 0 Then Fail what & ": error 0x" & Hex(Err.Number) & " " & Err.Description
End Sub

Sub Unreachable(what)
    If Err.Number <> 438 Then Fail what & ": expected error 438, got " & Err.Number & " " & Err.Description
    WScript.Echo "not reachable: " & what
    Err.Clear
End Sub

Sub Fail(why)
    WScript.Echo "FAILED: " & why
    WScript.Quit 1
End Sub
