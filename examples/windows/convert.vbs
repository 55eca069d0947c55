' convert.vbs: converts a media file to H.264 and AAC in MP4 through Muravel.VideoConverter.
'   cscript //nologo convert.vbs input.avi output.mp4
' Register Muravel.dll first (regsvr32 Muravel.dll).
Option Explicit
Dim args, conv, t
Set args = WScript.Arguments
If args.Count <> 2 Then
    WScript.Echo "usage: cscript //nologo convert.vbs INPUT OUTPUT"
    WScript.Quit 2
End If

On Error Resume Next
Set conv = CreateObject("Muravel.VideoConverter")
Check "CreateObject"
conv.Open args(0)
Check "Open"
WScript.Echo "duration " & conv.Duration & " s"
' H.264 (Main) 640x360 at 25 frames/s, 1000 kbit/s; AAC 128 kbit/s, 44.1 kHz stereo.
conv.SetOutputVideoFormat 21, 640, 360, 25, 1000000
Check "SetOutputVideoFormat"
conv.SetOutputAudioFormat 0, 128000, 44100, 2
Check "SetOutputAudioFormat"
conv.Save args(1)
Check "Save"
Do
    t = conv.GetTimeProcessed()
    Check "GetTimeProcessed"
    If t < 0 Then Exit Do
    WScript.Echo "converted " & t & " s"
    ' Wine's cscript has no Sleep (error 445): there the loop polls without a pause.
    WScript.Sleep 200
    Err.Clear
Loop
conv.Close
WScript.Echo "done: " & args(1)
WScript.Quit 0

' A script error would otherwise pass silently: stop at the first one with its code.
Sub Check(what)
    If Err.Number <> 0 Then
        WScript.Echo what & " failed: 0x" & Hex(Err.Number) & " " & Err.Description
        WScript.Quit 1
    End If
End Sub
