// File names as arguments of the current tool, which reads an argument that begins with '-' as
// an option and a name with a ':' as a protocol and a resource, and its inputs with any demuxer
// and protocol they ask for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace conversion {

// The name with "file:" in front: the tool reads it as a file whatever it holds ("-x.mp4",
// "tcp:…", "concat:…", "C:\…", "\\server\share\…").
std::wstring ToolFileArgument(std::wstring_view name);

// A file name in the classic dialect's text, which is the old tool's and stays as it was for
// every name the old tool reads as a file: a name it would read as a protocol and a resource (a
// ':' after two or more characters and before any '/' or '\\': "tcp:…", "http://…",
// "concat:…", "subfile,…:", "pipe:0", "ab:c.mp4") gets "file:" in front. A drive's letter
// ("C:\\…", "c:out.flv") stays as it is: the old tool reads it as a drive on Windows and has no
// protocol of one letter elsewhere.
std::wstring ClassicToolFileName(std::wstring_view name);

// An input of the tool: the options that restrict its read to the file protocol and the allowed
// demuxers (media/input_formats.h; nested reads inherit both), "-i" and the name as above.
std::vector<std::wstring> ToolInputArguments(std::wstring_view name);

}  // namespace conversion
