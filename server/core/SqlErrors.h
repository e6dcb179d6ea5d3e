#pragma once

#include <QSqlError>
#include <QString>

namespace vesk::server {

// A statement that failed: the statement and the driver's text go to the log for the
// administrator, the user gets a Russian sentence (VeskError) saying what happened.
[[noreturn]] void failStatement(const QString &sql, const QSqlError &error);

} // namespace vesk::server
