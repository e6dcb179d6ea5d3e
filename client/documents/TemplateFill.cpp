/*
 * Runs one filling of a spreadsheet template: run opens the workbook from the given file, hands it
 * to the caller's filler, saves it under a unique name in the spreadsheet service's output folder
 * and then optionally opens it. templatePath finds the template folder from an environment
 * variable or from the program's location.
 */
#include "TemplateFill.h"

#include "SpreadsheetService.h"
#include "VeskError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace vesk {

QString TemplateFill::templatePath(const QString &fileName)
{
    QString folder = qEnvironmentVariable("VESK_TEMPLATES_DIR");
    if (folder.isEmpty()) {
        // Beside the program in a build or a folder install; an installed package keeps them
        // with its other data (share/vesk/docs_templ next to bin).
        const QDir programDir(QCoreApplication::applicationDirPath());
        folder = programDir.filePath(QStringLiteral("docs_templ"));
        const QString shared = programDir.filePath(QStringLiteral("../share/vesk/docs_templ"));
        // The shared folder is used only when the folder beside the program is missing and the
        // shared one exists.
        if (!QDir(folder).exists() && QDir(shared).exists())
            folder = QDir::cleanPath(shared);
    }
    return QDir(folder).filePath(fileName);
}

QString TemplateFill::run(const QString &templateFile, const QString &documentName,
                          const Filler &fill, bool open)
{
    // Stays empty until a unique path is chosen, so a failure while opening or filling removes no
    // file, while a failure during save removes the partly written one.
    QString stored;
    try {
        sheet::TemplateWorkbook book;
        book.open(templateFile);
        fill(book);
        stored = sheet::SpreadsheetService::uniquePath(sheet::SpreadsheetService::outputFolder(),
                                                       documentName);
        book.save(stored);
    } catch (const VeskError &error) {
        if (!stored.isEmpty())
            QFile::remove(stored);
        throw VeskError(error.message());
    } catch (const SilentAbort &) {
        throw;
    } catch (const std::exception &error) {
        if (!stored.isEmpty())
            QFile::remove(stored);
        throw VeskError(QString::fromUtf8(error.what()));
    }
    // Opening comes after the try block, so a failure to open on the desktop keeps the stored
    // workbook.
    if (open)
        sheet::SpreadsheetService::open(stored);
    return stored;
}

} // namespace vesk
