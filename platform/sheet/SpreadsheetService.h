#pragma once

#include <QString>

// Hands finished workbooks to the desktop: tells whether a program is registered for xlsx
// files, saves a workbook under the user's documents folder with a readable unique name and
// opens it in that program. Shows nothing itself.
namespace vesk::sheet {

class SpreadsheetService
{
public:
    // Whether the desktop has a program for xlsx files (the registry on Windows, the MIME
    // defaults elsewhere).
    static bool spreadsheetProgramAvailable();

    // The folder finished workbooks go to: "Документы АРМ" under the user's documents folder,
    // or VESK_DOCUMENTS_DIR when set. Created when missing.
    static QString outputFolder();

    // A path in `folder` named "<base> dd.MM.yyyy hh-mm-ss.xlsx", with " (2)", " (3)" ...
    // added when such a file exists; characters not allowed in file names become "_".
    static QString uniquePath(const QString &folder, const QString &base);

    // Opening is off when the setting says so or VESK_NO_OPEN=1 is set (tests, headless runs).
    static bool openingEnabled();
    static void setOpeningEnabled(bool enabled);

    // Opens the workbook in the desktop's program unless opening is off; false when the
    // desktop refused. Throws nothing.
    static bool open(const QString &path);

    // Moves a written workbook to a unique name in the output folder; returns the final path.
    // Throws VeskError when it cannot be stored. Opening is the caller's next step.
    static QString publish(const QString &writtenPath, const QString &base);
};

// The check the Excel guard of the windows builds on.
inline bool spreadsheetProgramAvailable()
{
    return SpreadsheetService::spreadsheetProgramAvailable();
}

} // namespace vesk::sheet
