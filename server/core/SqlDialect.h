#pragma once

#include "DataPacket.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace vesk::server {

// The few things that differ between SQLite and PostgreSQL: column types of the migrations
// (placeholders such as {{MONEY}}) and how money, date-times and booleans are stored.
// Everything else is the same SQL on both engines.
class SqlDialect
{
public:
    enum class Engine { Sqlite, Postgres };

    explicit SqlDialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == Engine::Sqlite; }
    // "sqlite" or "pg": the suffix of dialect-specific migration files.
    QString fileSuffix() const;

    // Replaces {{PK}}, {{MONEY}}, {{DATETIME}}, {{BOOL}}, {{TEXT}}, {{M:1.5}} and
    // {{DT:2026-12-01 10:00:00}}; throws VeskError on an unknown or malformed placeholder.
    QString expand(const QString &sql) const;

    // A value as it is bound to a statement: Decimals as scaled integers (SQLite) or exact
    // text (PostgreSQL), date-times as text (SQLite), booleans as 0/1.
    QVariant toDb(const QVariant &value) const;
    // A column value read back as the given field type (see DataPacket.h); Null stays Null.
    QVariant fromDb(FieldType type, const QVariant &value) const;
    Decimal moneyFromDb(const QVariant &value) const;
    QDateTime dateTimeFromDb(const QVariant &value) const;
    // The stored text form of a date-time ("yyyy-MM-dd[ HH:mm[:ss[.zzz]]]", local time) read
    // digit by digit into RowStore's local milliseconds; nullopt for any other text.
    static std::optional<qint64> parseLocalMs(QStringView text);
    static std::optional<qint64> parseLocalMs(QByteArrayView text); // as SQLite stores it

private:
    Engine m_engine;
};

} // namespace vesk::server
