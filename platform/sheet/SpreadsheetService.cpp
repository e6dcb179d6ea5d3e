/*
 * Places finished workbooks for the user. outputFolder picks or creates the documents folder,
 * uniquePath builds a time-stamped name there that no file holds yet, and publish moves the
 * written file to that name. open shows the file through the desktop's association unless opening
 * is switched off by the environment, the process-wide flag or the saved setting.
 * spreadsheetProgramAvailable asks the registry on Windows and, elsewhere, xdg-mime, falling back
 * to the mimeapps.list files.
 */
#include "SpreadsheetService.h"

#include "VeskError.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace vesk::sheet {

namespace {

constexpr const char *kXlsxMime =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr const char *kOpenSetting = "Workbooks/OpenAfterSave";

// A process-wide switch that is not saved; openingEnabled combines it with the saved setting.
bool s_openingEnabled = true;

#ifndef Q_OS_WIN
// Looks for an xlsx default in the desktop's mimeapps.list files (user, then system).
bool mimeListsName()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ConfigLocation);
    folders += QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        QFile file(QDir(folder).filePath(QStringLiteral("mimeapps.list")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inDefaults = false;
        while (!file.atEnd()) {
            // Only the default and added-association sections count, and the xlsx key must have a
            // value after '='.
            const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inDefaults = line == QLatin1String("[Default Applications]") ||
                             line == QLatin1String("[Added Associations]");
            else if (inDefaults && line.startsWith(QLatin1String(kXlsxMime) + QLatin1Char('=')) &&
                     line.size() > int(qstrlen(kXlsxMime)) + 1)
                return true;
        }
    }
    return false;
}
#endif

} // namespace

bool SpreadsheetService::spreadsheetProgramAvailable()
{
#ifdef Q_OS_WIN
    // The class of the xlsx extension must name a program that opens it.
    const QSettings classes(QStringLiteral("HKEY_CLASSES_ROOT"), QSettings::NativeFormat);
    // The default value of the .xlsx key names the class whose open command is then looked up.
    const QString progId = classes.value(QStringLiteral(".xlsx/Default")).toString();
    if (progId.isEmpty())
        return false;
    return !classes.value(progId + QStringLiteral("/shell/open/command/Default"))
                .toString()
                .isEmpty();
#else
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QLatin1String(kXlsxMime)});
    // A default counts only when xdg-mime exits normally with code 0 within five seconds and
    // prints a non-empty name.
    if (query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit &&
        query.exitCode() == 0 &&
        !QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty())
        return true;
    // A query still running after the wait is killed before the QProcess is destroyed.
    if (query.state() != QProcess::NotRunning) {
        query.kill();
        query.waitForFinished(1000);
    }
    // Also reached when xdg-mime is missing or reports nothing.
    return mimeListsName();
#endif
}

QString SpreadsheetService::outputFolder()
{
    // The environment variable overrides the documents folder.
    QString folder = qEnvironmentVariable("VESK_DOCUMENTS_DIR");
    if (folder.isEmpty()) {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            documents = QDir::homePath();
        folder = QDir(documents).filePath(QStringLiteral("Документы АРМ"));
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw VeskError(QStringLiteral("Не удалось создать папку \u00AB%1\u00BB").arg(folder));
    return folder;
}

QString SpreadsheetService::uniquePath(const QString &folder, const QString &base)
{
    QString name = base.trimmed();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar &ch : name) {
        // Control characters and characters that Windows forbids in file names become underscores.
        if (ch.unicode() < 32 || forbidden.contains(ch))
            ch = QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("Книга");
    name = name.left(120);
    // Hyphens stand in for colons in the time, since colons are forbidden in names; a second file
    // within the same second gets " (2)", then " (3)".
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh-mm-ss"));
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("%1 %2.xlsx").arg(name, stamp));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 %2 (%3).xlsx").arg(name, stamp).arg(n));
    return path;
}

bool SpreadsheetService::openingEnabled()
{
    // VESK_NO_OPEN=1 disables opening whatever the flag and setting say.
    if (qEnvironmentVariable("VESK_NO_OPEN") == QLatin1String("1"))
        return false;
    return s_openingEnabled && QSettings().value(QLatin1String(kOpenSetting), true).toBool();
}

void SpreadsheetService::setOpeningEnabled(bool enabled)
{
    s_openingEnabled = enabled;
}

bool SpreadsheetService::open(const QString &path)
{
    // Counts as success when opening is switched off.
    if (!openingEnabled())
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString SpreadsheetService::publish(const QString &writtenPath, const QString &base)
{
    // The target name is free when chosen, so the rename or the copy creates a new file; after a
    // copy the written file is removed.
    const QString target = uniquePath(outputFolder(), base);
    // Never overwrites: rename fails when the target exists, and copy is the fallback across
    // file systems.
    if (!QFile::rename(writtenPath, target)) {
        if (!QFile::copy(writtenPath, target)) {
            throw VeskError(
                QStringLiteral("Не удалось сохранить книгу \u00AB%1\u00BB").arg(target));
        }
        QFile::remove(writtenPath);
    }
    return target;
}

} // namespace vesk::sheet
