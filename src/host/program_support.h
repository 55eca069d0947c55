// What muravel_host offers a host program besides activation: the services of the platform layer
// it links that a program on the contract needs (loading the module by path from the program's
// own directory, file names and queries, text, the environment, the console, stop requests),
// named in `host`, and the BSTR owner `com::CBstr`. A program of tools/ reaches the layers below
// this library through this header and activation.h only; the names here are its whole offering.
// Not installed: the platform headers it names are not.
#pragma once

#include "com/bstr.h"
#include "platform/console.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/module_path.h"
#include "platform/path_text.h"
#include "platform/stop_requests.h"
#include "platform/text.h"

namespace host {

// The module, loaded by path from beside the program.
using platform::DynamicLibrary;
using platform::ModuleDirectory;
using platform::SharedLibraryFileName;

// File names as UTF-8 text, and what the program asks of its inputs, outputs and temporary files.
using platform::CreateUniqueTempFile;
using platform::DeleteFile;
using platform::FileKind;
using platform::FileSize;
using platform::IsReadable;
using platform::PathUtf8;
using platform::TempDirectory;
using platform::TFileKind;
using platform::Utf8Path;

// Text between the terminal (UTF-8), Windows' arguments (wide) and the contract (UTF-16).
using platform::Utf16ToUtf8Lossy;
using platform::Utf8ToUtf16Lossy;
using platform::WideToUtf8Lossy;

// The environment the component reads at its start, the console, and Ctrl-C.
using platform::CStopRequestScope;
using platform::SetEnvironmentVariable;
using platform::StandardErrorIsTerminal;
using platform::TerminalColumns;

}  // namespace host
