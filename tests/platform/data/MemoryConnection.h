/*
 * An in-memory ServerConnection for tests. Tests fill providers and rejectKeys directly and read
 * back the rows, calls and counters afterwards. openProvider returns a provider's rows, optionally
 * filtered by one parameter, and echoes the parameters with a row count. applyUpdates works on a
 * copy of a provider and stores the copy back only when no row was refused. call only records the
 * method name. An unknown provider name throws VeskError from both open and apply.
 */
#pragma once

#include "ServerConnection.h"
#include "VeskError.h"

#include <QMap>
#include <QStringList>

// A server for the dataset tests: providers kept as rows in memory, deltas applied to them
// as a whole (rows found by a key field), methods recorded. A row whose key is in rejectKeys
// is refused, and then nothing of that delta is applied.
class MemoryConnection : public vesk::ServerConnection
{
public:
    // keyField names the column used to find rows for updates and deletes and to give inserted
    // rows a key. When filterField names no field, openProvider returns every row.
    struct Provider
    {
        QList<vesk::FieldDef> fields;
        QList<QVariantList> rows;
        QString keyField;
        QString filterParam; // when set, only rows whose filterField equals the parameter
        QString filterField;
    };

    // Keyed by provider name, matched exactly.
    QMap<QString, Provider> providers;
    QList<qlonglong> rejectKeys;
    QStringList calls;     // methods called, in order
    int openCount = 0;
    int applyCount = 0;
    // The next key for an inserted row whose key is Null. It is counted up in the loop and never
    // reset, so a key is used up even when that apply is refused afterwards.
    qlonglong nextKey = 1000;

    vesk::DataPacket openProvider(const QString &name, const QList<vesk::Param> &params) override
    {
        ++openCount;
        const Provider &p = provider(name);
        vesk::DataPacket packet;
        packet.fields = p.fields;
        // Values are compared as long long, so a Null parameter, or no parameter with
        // filterParam's name, matches rows whose column converts to 0.
        const int filterColumn = column(p, p.filterField);
        QVariant wanted;
        for (const vesk::Param &param : params) {
            if (param.name == p.filterParam)
                wanted = param.value;
        }
        for (const QVariantList &row : p.rows) {
            if (filterColumn < 0 || row[filterColumn].toLongLong() == wanted.toLongLong())
                packet.rows << row;
        }
        // The parameters come back as given. If the first one is exactly "@RETURN_VALUE", it
        // receives the row count; with @id_Oper 7 and the test rows, that count is 3.
        packet.params = params;
        if (!packet.params.isEmpty() && packet.params.first().name == u"@RETURN_VALUE")
            packet.params.first().value = qlonglong(packet.rows.size());
        return packet;
    }

    vesk::ApplyResult applyUpdates(const QString &name, const QList<vesk::Param> &,
                                   const QList<vesk::DeltaRow> &delta) override
    {
        ++applyCount;
        Provider &target = provider(name);
        Provider p = target; // all rows or none, as the real server does
        const int key = column(p, p.keyField);
        vesk::ApplyResult result;
        for (int i = 0; i < delta.size(); ++i) {
            const vesk::DeltaRow &d = delta[i];
            // Inserts are identified by their new values, updates and deletes by their old values,
            // in both cases through keyField.
            const QVariantMap &id = d.kind == vesk::DeltaRow::Kind::Insert ? d.newValues
                                                                            : d.oldValues;
            // A refused row is recorded with its index in delta and skipped. The loop goes on, so
            // every refused row is reported.
            if (rejectKeys.contains(id.value(p.keyField).toLongLong())) {
                result.errors.append({i, QStringLiteral("Строка заблокирована")});
                continue;
            }
            if (d.kind == vesk::DeltaRow::Kind::Insert) {
                QVariantList row;
                // The new row is built in field order. A field missing from newValues gets an
                // invalid QVariant, and keyField must name a field because key indexes the row
                // directly.
                for (const vesk::FieldDef &f : p.fields)
                    row << d.newValues.value(f.name);
                if (row[key].isNull())
                    row[key] = nextKey++;
                p.rows << row;
                continue;
            }
            // rowOf throws VeskError when no row has the key, which ends the whole apply with
            // target untouched.
            const qsizetype at = rowOf(p, key, id.value(p.keyField));
            if (d.kind == vesk::DeltaRow::Kind::Delete) {
                p.rows.removeAt(at);
                continue;
            }
            // An update writes only the fields present in newValues.
            for (auto it = d.newValues.begin(); it != d.newValues.end(); ++it)
                p.rows[at][column(p, it.key())] = it.value();
        }
        result.errorCount = int(result.errors.size());
        if (result.errorCount == 0)
            target = p;
        return result;
    }

    // The arguments are left unchanged, and every call returns 1.
    QVariant call(const QString &method, QVariantList &) override
    {
        calls << method;
        return 1;
    }

private:
    Provider &provider(const QString &name)
    {
        if (!providers.contains(name))
            throw vesk::VeskError(QStringLiteral("Провайдер %1 не найден").arg(name));
        return providers[name];
    }

    // Linear search by exact name, returning -1 when no field matches.
    static int column(const Provider &p, const QString &field)
    {
        for (int i = 0; i < p.fields.size(); ++i) {
            if (p.fields[i].name == field)
                return i;
        }
        return -1;
    }

    // Compares keys as long long, and the first match wins.
    static qsizetype rowOf(const Provider &p, int key, const QVariant &value)
    {
        for (qsizetype r = 0; r < p.rows.size(); ++r) {
            if (p.rows[r][key].toLongLong() == value.toLongLong())
                return r;
        }
        throw vesk::VeskError(QStringLiteral("Строка %1 не найдена").arg(value.toString()));
    }
};
