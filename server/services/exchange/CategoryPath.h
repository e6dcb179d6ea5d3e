#pragma once

#include <QString>
#include <QStringList>

namespace vesk::server {

// The text form of a goods category path: the names from the root down, separated by '/';
// a '/' or '\' inside a name is written with a '\' before it. "Бумага/А4 \/ А3" is the
// category "А4 / А3" under "Бумага".
QString joinCategoryPath(const QStringList &names);
// Reads the form back; a trailing lone '\' is kept as a character. Empty parts are dropped.
QStringList splitCategoryPath(const QString &path);

} // namespace vesk::server
