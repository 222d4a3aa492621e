/*
 * Converts the message to UTF-8 on demand and caches it until the message changes.
 */
#include "platform/Exception.h"

const char *Exception::what() const noexcept
{
    if (m_utf8.empty())
        m_utf8 = m_message.toStdString();
    return m_utf8.c_str();
}
