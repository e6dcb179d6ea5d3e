#pragma once

#include <functional>

class QString;
class QWidget;

// The check made before every workbook the program hands to the spreadsheet program.
namespace vesk {

// When no spreadsheet program is registered for workbooks: tells the user "Excel не
// установлен!" and stops the running action with a SilentAbort.
void CheckExcelInstalled();
// The same with another way of asking whether a program is there.
void CheckExcelInstalled(const std::function<bool()> &programAvailable);

// Hands a finished workbook to the user: opens it in the spreadsheet program when one is
// registered and opening is on; otherwise tells where the file was saved. The workbook is
// written by the program itself, so a missing spreadsheet program never loses it.
void ShowWorkbook(QWidget *owner, const QString &path);

} // namespace vesk
