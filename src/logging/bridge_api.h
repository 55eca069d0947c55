// The C functions of the logging bridge library, the names they are exported under, and the
// library's base file name. The logger looks them up at run time; the in-tree bridge defines
// them and checks its definitions against these types.
#pragma once

namespace logger::bridge {

inline constexpr char kLibraryBaseName[] = "OrvServiceBridge";

using GetLoggerLevelFn = int();
using IsLoggerLevelEnabledFn = bool(int level);  // never called; it must only exist
using IsLoggerStartedFn = bool();
using InitLoggerFn = int();  // results of these three are not examined
using FreeLoggerFn = int();
using WriteLoggerLineFn = int(int level, const wchar_t* tag, const wchar_t* text, int reserved);

inline constexpr char kGetLoggerLevel[] = "GetLoggerLevel";
inline constexpr char kIsLoggerLevelEnabled[] = "IsLoggerLevelEnabled";
inline constexpr char kIsLoggerStarted[] = "IsLoggerStarted";
inline constexpr char kInitLogger[] = "InitLogger";
inline constexpr char kFreeLogger[] = "FreeLogger";
inline constexpr char kWriteLoggerLine[] = "WriteLoggerLine";

}  // namespace logger::bridge
