#include "CheckExcel.h"

#include "Dialogs.h"
#include "SpreadsheetService.h"
#include "VeskError.h"

#include <QApplication>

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

} // namespace vesk
