/*
 * Points TZ at /etc/localtime when TZ is unset and that file exists; on Windows it does nothing.
 */
#include "LocalTimeZone.h"

#include <QFile>
#include <cstdlib>
#include <ctime>

namespace vesk {

void cacheLocalTimeZone()
{
    if (std::getenv("TZ") != nullptr)
        return;
#ifndef _WIN32
    if (QFile::exists(QStringLiteral("/etc/localtime"))) {
        ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    }
#endif
}

} // namespace vesk
