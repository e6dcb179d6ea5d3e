/*
 * Sets up a private desktop for workbook tests. The constructor first records each variable it
 * will touch. It then writes a mimeapps.list that registers a spreadsheet program for xlsx into
 * its own config folder, and points the XDG folders, the opening switch and the documents folder
 * at its temporary folders. The destructor puts each recorded variable back, or unsets it.
 * published and path read the documents folder that the service publishes into.
 */
#include "SpreadsheetDesk.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace vesk::testkit {

namespace {

const char *const kVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                  "XDG_DATA_DIRS",   "VESK_NO_OPEN",    "VESK_DOCUMENTS_DIR"};

} // namespace

SpreadsheetDesk::SpreadsheetDesk()
{
    // Recorded before anything changes, with nullopt for an unset variable, so the destructor can
    // tell a variable that was absent from one that was set to empty.
    for (const char *name : kVariables) {
        m_previous.insert(name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt);
    }
    QFile list(QDir(m_config.path()).filePath(QStringLiteral("mimeapps.list")));
    if (!list.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write mimeapps.list");
    list.write("[Default Applications]\napplication/vnd.openxmlformats-officedocument."
               "spreadsheetml.sheet=libreoffice-calc.desktop\n");
    list.close();
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // The system-wide config and both data locations point at an empty folder, so the list written
    // above is the only registration the service can find.
    qputenv("XDG_CONFIG_DIRS", m_empty.path().toUtf8());
    qputenv("XDG_DATA_HOME", m_empty.path().toUtf8());
    qputenv("XDG_DATA_DIRS", m_empty.path().toUtf8());
    qputenv("VESK_NO_OPEN", "1");
    qputenv("VESK_DOCUMENTS_DIR", m_documents.path().toUtf8());
}

SpreadsheetDesk::~SpreadsheetDesk()
{
    for (auto it = m_previous.cbegin(); it != m_previous.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

QStringList SpreadsheetDesk::published() const
{
    // Gives bare file names of regular files ending in .xlsx; path() joins one of them to the
    // folder.
    return QDir(m_documents.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
}

QString SpreadsheetDesk::path(const QString &name) const
{
    return QDir(m_documents.path()).filePath(name);
}

} // namespace vesk::testkit
