/*
 * Composes the standard text in the two-argument constructor, which delegates to the one that
 * stores the strings.
 */
#include "media/av_exception.h"

#include <utility>

#include "platform/text.h"

namespace media {

AVException::AVException(const std::wstring& functionName, const std::wstring& moduleFileName)
    : AVException(functionName, moduleFileName,
                  L"Module " + moduleFileName + L": Error while GetProcAddress of function " +
                      functionName) {}

// The UTF-8 copy is made from the member because the parameter is already moved from, so m_message
// must stay declared before m_narrowMessage.
AVException::AVException(std::wstring functionName, std::wstring moduleFileName,
                         std::wstring message)
    : m_functionName(std::move(functionName)),
      m_moduleFileName(std::move(moduleFileName)),
      m_message(std::move(message)),
      m_narrowMessage(platform::WideToUtf8Lossy(m_message)) {}

}  // namespace media
