#pragma once

#include "AnswerStream.h"
#include "DatabaseUrl.h"

#include <QList>
#include <QPair>
#include <optional>

namespace vesk::server {

// The databases a server offers, by the names Vesk_SetBaseName selects; the first one is
// where a session starts. A name only picks an entry here: it is never a path or SQL text.
struct ServerConfig
{
    static constexpr const char *DefaultName = "vesk";

    QList<QPair<QString, DatabaseUrl>> databases;
    // A streamed open answer is sent in frames of about this many bytes.
    qsizetype answerChunkBytes = wire::OpenAnswerWriter::DefaultChunkBytes;

    const DatabaseUrl &defaultDatabase() const { return databases.constFirst().second; }
    QString defaultName() const { return databases.constFirst().first; }
    std::optional<DatabaseUrl> find(const QString &name) const;
};

} // namespace vesk::server
