#pragma once

// Helpers of the catalogue and goods service tests: values and rows flattened to text, and
// short scripts of calls run in one session inside a transaction that is rolled back, so
// that every test row starts from the demo data set.
#include "Decimal.h"
#include "InProcessServer.h"
#include "VeskError.h"

#include <QStringList>

namespace vesk::test {

inline QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (value.metaType().id() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', 2);
    return value.toString();
}

// One row per line, values separated by '|'.
inline QString rowsText(const QList<QVariantList> &rows)
{
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList values;
        for (const QVariant &value : row)
            values.append(valueText(value));
        lines.append(values.join(u'|'));
    }
    return lines.join(u'\n');
}

inline QString openText(InProcessSession &session, const QString &provider,
                        const QList<Param> &params)
{
    try {
        return rowsText(session.connection->openProvider(provider, params).rows);
    } catch (const VeskError &error) {
        return error.message();
    }
}

struct ServiceCall
{
    QString method;
    QVariantList args; // the text "$new" stands for the previous call's result
};

// Runs the calls in a transaction that is rolled back afterwards, then hands back each
// call's result ("new" for the positive id an adding method answers, the message of a
// refusal) joined by "; ", and what check() answers before the roll-back.
inline QString runScript(InProcessSession &session, const QList<ServiceCall> &calls,
                         const std::function<QString()> &check = {})
{
    QVariantList none;
    session.connection->call(QStringLiteral("BeginTruns"), none);
    QStringList results;
    QVariant previous;
    for (const ServiceCall &call : calls) {
        QVariantList args = call.args;
        for (QVariant &arg : args) {
            if (arg.metaType().id() == QMetaType::QString && arg.toString() == u"$new")
                arg = previous;
        }
        try {
            previous = session.connection->call(call.method, args);
            const bool isNew =
                call.method.contains(QStringLiteral("Add")) && previous.toLongLong() > 0;
            results.append(isNew ? QStringLiteral("new") : valueText(previous));
        } catch (const VeskError &error) {
            results.append(error.message());
        }
    }
    if (check)
        results.append(check());
    session.connection->call(QStringLiteral("RollbackTrans"), none);
    return results.join(QStringLiteral("; "));
}

} // namespace vesk::test
