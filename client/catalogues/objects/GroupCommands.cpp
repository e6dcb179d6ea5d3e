/*
 * Wraps the server calls that the group trees' save and delete commands share. Each call goes
 * through DM's connection, and a reply of -1 becomes a VeskError with a message for the user, so
 * callers see only a result or an exception.
 */
#include "GroupCommands.h"

#include "Dialogs.h"
#include "ServerConnection.h"
#include "VeskError.h"
#include "uDM.h"

namespace vesk::GroupCommands {

namespace {

constexpr int NotSaved = -1;

QVariant call(const QString &method, QVariantList &args)
{
    return DM->connection().call(method, args);
}

} // namespace

QVariant checkedSave(const QString &checkMethod, QVariantList check, const QString &saveMethod,
                     QVariantList save)
{
    // The check runs first, and a -1 reply means the name is taken; in that case the save method
    // is never called.
    if (call(checkMethod, check).toInt() == NotSaved)
        throw VeskError(QStringLiteral("Группа с таким название уже существует"));
    const QVariant result = call(saveMethod, save);
    if (result.toInt() == NotSaved)
        throw VeskError(QStringLiteral("Ошибка при сохранении"));
    return result;
}

bool confirmedDelete(QWidget *parent, const QString &groupName, const QString &method,
                     QVariantList args)
{
    const QString question = QStringLiteral("Удалить группу \"") + groupName + QStringLiteral("\"?");
    if (!Dialogs::question(parent, QStringLiteral("Подтвердите удаление"), question,
                           QMessageBox::Warning, QMessageBox::No)) {
        // No server call is made when the user declines.
        return false;
    }
    // The server keeps a group that still holds objects or sub-groups (or is gone already).
    if (call(method, args).toInt() == NotSaved)
        throw VeskError(QStringLiteral("Ошибка при удалении\nГруппа не пуста или уже удалена: "
                                       "удалить можно только пустую группу."));
    return true;
}

} // namespace vesk::GroupCommands
