#pragma once

#include "VeskError.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vesk::server {

class Database;

// Rights of users to the functions of the system (rights_func codes), per business or for
// every business. The server checks them before every change, whatever the client asked.
class Rights
{
public:
    // A grant with a NULL business counts for every business; a business given counts its own
    // grants too; a Null business asked counts any grant of the code (the calls that touch a
    // business ask with it: see Visibility).
    static bool has(Database &db, qint64 idUser, int code, const QVariant &business);
    static std::optional<QString> name(Database &db, int code);
    // The refusal "У вас нет прав на операцию "<name>"".
    static VeskError refusal(Database &db, int code);
    // Throws VeskError "У вас нет прав на операцию "<name>"" unless the user has the right.
    static void require(Database &db, qint64 idUser, int code,
                        const QVariant &business = QVariant());
};

} // namespace vesk::server
