#pragma once

#include <QString>

namespace vesk::server {

// The server's log lines carry texts from outside (login names, method names, errors quoting
// them). Every message is passed through loggable() before it is written, so that a newline
// cannot forge a line and a huge name cannot flood the log.
QString loggable(const QString &message, qsizetype maxLength = 2000);

// Sets the time-stamped line format and routes every message through loggable().
void installServerLog();

} // namespace vesk::server
