#include "DemoLoader.h"

#include "Database.h"
#include "Migrator.h"
#include "TransactionGuard.h"
#include "UserStore.h"
#include "VeskError.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace vesk::server {

namespace {

struct DemoUser
{
    qint64 id;
    const char *login;
    const char *fio;
    bool isPpp;
    QList<int> withoutRights;       // every right but these
    std::optional<qint64> business; // the one business of the grants; none: every business
};

const QList<DemoUser> &demoUsers()
{
    static const QList<DemoUser> users{
        {1, "manager", "Иванов Иван Иванович", false, {}, std::nullopt},
        {2, "clerk", "Петрова Мария Сергеевна", false, {4, 90, 2010}, std::nullopt},
        {3, "ppp", "Сидоров Пётр Павлович", true, {2, 4, 6, 90, 1000, 1001, 2010}, 1},
    };
    return users;
}

} // namespace

QString DemoLoader::alreadyLoadedMessage()
{
    return QStringLiteral("Демонстрационные данные уже загружены в эту базу; "
                          "повторная загрузка отменена");
}

bool DemoLoader::isLoaded()
{
    return m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE login IN (?, ?, ?)"),
                       {QStringLiteral("manager"), QStringLiteral("clerk"), QStringLiteral("ppp")})
                   .toLongLong() > 0 ||
           m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM business")).toLongLong() > 0;
}

void DemoLoader::load(const QString &password, const QString &folder,
                      const QList<std::function<void(Database &)>> &steps)
{
    if (isLoaded())
        throw VeskError(alreadyLoadedMessage());
    if (password.isEmpty())
        throw VeskError(QStringLiteral("Пароль демонстрационных пользователей пуст"));
    TransactionGuard transaction(m_db);
    UserStore store(m_db);
    for (const DemoUser &user : demoUsers()) {
        store.add(QString::fromUtf8(user.login), QString::fromUtf8(user.fio), user.isPpp, password,
                  user.id);
    }
    Migrator migrator(m_db);
    for (const QString &file : migrator.scriptFiles(folder)) {
        QFile script(file);
        if (!script.open(QIODevice::ReadOnly))
            throw VeskError(QStringLiteral("Не удалось прочитать файл %1").arg(file));
        try {
            migrator.runScript(QString::fromUtf8(script.readAll()));
        } catch (const VeskError &error) {
            throw VeskError(QStringLiteral("Ошибка в демонстрационном сценарии %1: %2")
                                .arg(QFileInfo(file).fileName(), error.message()));
        }
    }
    QList<int> codes;
    QSqlQuery query = m_db.exec(QStringLiteral("SELECT uid FROM rights_func ORDER BY uid"));
    while (query.next())
        codes.append(query.value(0).toInt());
    for (const DemoUser &user : demoUsers()) {
        for (int code : std::as_const(codes)) {
            if (!user.withoutRights.contains(code))
                store.grant(QString::fromUtf8(user.login), code, user.business);
        }
    }
    migrator.resyncSequences();
    for (const auto &step : steps)
        step(m_db);
    transaction.commit();
}

} // namespace vesk::server
