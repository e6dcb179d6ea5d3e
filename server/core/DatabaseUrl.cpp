#include "DatabaseUrl.h"

#include "VeskError.h"

#include <QUrl>

namespace vesk::server {

DatabaseUrl DatabaseUrl::parse(const QString &text)
{
    DatabaseUrl url;
    if (text.startsWith(QLatin1String("sqlite:"))) {
        url.kind = Kind::Sqlite;
        url.path = text.mid(int(qstrlen("sqlite:")));
        if (url.path.isEmpty())
            throw VeskError(QStringLiteral("В адресе базы данных не указан файл: %1").arg(text));
        return url;
    }
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() ||
        (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))) {
        throw VeskError(QStringLiteral("Неверный адрес базы данных: %1 (ожидается sqlite:ФАЙЛ "
                                       "или postgresql://пользователь@хост:порт/база)")
                            .arg(text));
    }
    url.kind = Kind::Postgres;
    url.host = parsed.host();
    url.port = parsed.port(5432);
    url.user = parsed.userName();
    url.password = parsed.password();
    url.database = parsed.path().mid(1);
    if (url.host.isEmpty() || url.database.isEmpty() || url.database.contains(QLatin1Char('/')))
        throw VeskError(QStringLiteral("В адресе базы данных нужны хост и имя базы: %1")
                            .arg(parsed.toString(QUrl::RemovePassword)));
    return url;
}

QString DatabaseUrl::display() const
{
    if (kind == Kind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    QString userPart = user.isEmpty() ? QString() : user + QLatin1Char('@');
    return QStringLiteral("postgresql://%1%2:%3/%4").arg(userPart, host).arg(port).arg(database);
}

} // namespace vesk::server
