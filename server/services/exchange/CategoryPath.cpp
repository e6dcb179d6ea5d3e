/*
 * Converts a goods category path between its list of names and the escaped text form, so a name
 * containing '/' or '\' survives the round trip.
 */
#include "CategoryPath.h"

namespace vesk::server {

QString joinCategoryPath(const QStringList &names)
{
    QStringList escaped;
    escaped.reserve(names.size());
    for (QString name : names) {
        // Backslashes are escaped before slashes; the reverse order would double the '\' just
        // added, turning "a/b" into "a\\/b".
        name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        name.replace(QLatin1Char('/'), QStringLiteral("\\/"));
        escaped.append(name);
    }
    return escaped.join(QLatin1Char('/'));
}

QStringList splitCategoryPath(const QString &path)
{
    QStringList names;
    QString current;
    const auto flush = [&] {
        // Names are trimmed, so a part of only spaces is dropped as well.
        if (!current.trimmed().isEmpty())
            names.append(current.trimmed());
        current.clear();
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('\\') && i + 1 < path.size()) {
            current.append(path.at(++i));
        } else if (c == QLatin1Char('/')) {
            flush();
        } else {
            current.append(c);
        }
    }
    flush();
    return names;
}

} // namespace vesk::server
