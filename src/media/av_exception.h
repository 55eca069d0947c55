// The error raised when a media library or one of its functions cannot be bound.
#pragma once

#include <exception>
#include <string>

namespace media {

class AVException : public std::exception {
  public:
    // The standard text: "Module " + module file + ": Error while GetProcAddress of function " +
    // function name.
    AVException(const std::wstring& functionName, const std::wstring& moduleFileName);
    // A library that was found but cannot be used for another reason, told by `message`.
    AVException(std::wstring functionName, std::wstring moduleFileName, std::wstring message);

    const std::wstring& FunctionName() const noexcept { return m_functionName; }
    const std::wstring& ModuleFileName() const noexcept { return m_moduleFileName; }
    const std::wstring& Message() const noexcept { return m_message; }
    // The message in UTF-8.
    const char* what() const noexcept override { return m_narrowMessage.c_str(); }

  private:
    std::wstring m_functionName;
    std::wstring m_moduleFileName;
    std::wstring m_message;
    std::string m_narrowMessage;
};

}  // namespace media
