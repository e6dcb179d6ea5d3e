#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class QWidget;

// The server calls and messages the commands of every group tree share.
namespace vesk::GroupCommands {

// Asks the check method whether the name is free, then calls the save method; returns what
// the save returned (a new group's id). Throws VeskError "Группа с таким название уже
// существует" for a taken name and "Ошибка при сохранении" for a failed save.
QVariant checkedSave(const QString &checkMethod, QVariantList check, const QString &saveMethod,
                     QVariantList save);

// Asks "Удалить группу "<name>"?" and, on yes, calls the delete method; false when the user
// said no. Throws VeskError "Ошибка при удалении" with the reason when the server refuses.
bool confirmedDelete(QWidget *parent, const QString &groupName, const QString &method,
                     QVariantList args);

} // namespace vesk::GroupCommands
