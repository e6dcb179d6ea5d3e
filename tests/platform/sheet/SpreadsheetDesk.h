#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace vesk::testkit {

// A desktop for workbook tests: a spreadsheet program registered for xlsx files (in private
// XDG folders), opening switched off, and finished workbooks published into a folder of
// their own. Changes the process environment for its lifetime and puts it back afterwards;
// one at a time.
class SpreadsheetDesk
{
public:
    SpreadsheetDesk();
    ~SpreadsheetDesk();

    // The names of the workbooks published so far.
    QStringList published() const;
    QString path(const QString &name) const;
    QString documentsFolder() const { return m_documents.path(); }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_empty;
    QTemporaryDir m_documents;
    QHash<QByteArray, std::optional<QByteArray>> m_previous; // the environment before
};

} // namespace vesk::testkit
