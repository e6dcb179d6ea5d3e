/*
 * Stores the message and, built from it, the UTF-8 bytes that what() returns.
 */
#include "VeskError.h"

namespace vesk {

VeskError::VeskError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

} // namespace vesk
