/*
 * Checks and finishing steps around workbooks. CheckExcelInstalled asks a predicate (by default
 * the spreadsheet service) and, when it answers no, shows an error and throws SilentAbort to end
 * the caller's action. ShowWorkbook opens a saved workbook, or otherwise tells the user its path.
 */
#include "CheckExcel.h"

#include "Dialogs.h"
#include "SpreadsheetService.h"
#include "VeskError.h"

#include <QApplication>
#include <QDir>

namespace vesk {

void CheckExcelInstalled()
{
    CheckExcelInstalled(&sheet::SpreadsheetService::spreadsheetProgramAvailable);
}

void CheckExcelInstalled(const std::function<bool()> &programAvailable)
{
    if (programAvailable())
        return;
    Dialogs::error(QApplication::activeWindow(), QString(), QStringLiteral("Excel не установлен!"));
    throw SilentAbort();
}

void ShowWorkbook(QWidget *owner, const QString &path)
{
    using sheet::SpreadsheetService;
    if (SpreadsheetService::openingEnabled() && SpreadsheetService::spreadsheetProgramAvailable() &&
        SpreadsheetService::open(path))
        return;
    Dialogs::information(
        owner, QStringLiteral("Выгрузка в Excel"),
        QStringLiteral("Книга сохранена в файле\n%1").arg(QDir::toNativeSeparators(path)));
}

} // namespace vesk
