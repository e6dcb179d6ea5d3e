#pragma once

#include <functional>

// The check made before every workbook the program hands to the spreadsheet program.
namespace vesk {

// When no spreadsheet program is registered for workbooks: tells the user "Excel не
// установлен!" and stops the running action with a SilentAbort.
void CheckExcelInstalled();
// The same with another way of asking whether a program is there.
void CheckExcelInstalled(const std::function<bool()> &programAvailable);

} // namespace vesk
