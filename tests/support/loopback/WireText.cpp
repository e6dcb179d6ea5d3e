/*
 * Renders values, requests and responses as one-line strings, recursing through lists and maps
 * with wireText so nested values also carry their type names. Each scalar is prefixed by its type:
 * an int 5 gives "int 5" and an invalid or null variant gives "null". Requests and responses are
 * flattened field by field into fixed formats that start with "#" and the id.
 */
#include "WireText.h"

#include "Decimal.h"

#include <QDateTime>
#include <QStringList>

namespace vesk::test {

namespace {

QString listText(const QVariantList &values)
{
    QStringList parts;
    for (const QVariant &value : values)
        parts.append(wireText(value));
    // For example, a list holding int 1 and the string "a" gives "[int 1, QString a]".
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString mapText(const QVariantMap &values)
{
    QStringList parts;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        parts.append(it.key() + u'=' + wireText(it.value()));
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

QString paramsText(const QList<Param> &params)
{
    QStringList parts;
    for (const Param &param : params)
        parts.append(param.name + u':' + fieldTypeName(param.type) + u'=' + wireText(param.value));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace

QString wireText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    // Decimal is tested before the switch because it is a custom type with no fixed QMetaType id
    // to use as a case.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return QStringLiteral("decimal ") + value.value<Decimal>().toString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // The time spec is appended so that a local and a non-local date-time showing the same
        // clock text still compare unequal.
        return QStringLiteral("datetime ") + dateTime.toString(Qt::ISODateWithMs) +
               (dateTime.timeSpec() == Qt::LocalTime ? QStringLiteral(" local")
                                                     : QStringLiteral(" not local"));
    }
    case QMetaType::QByteArray:
        // Bytes print as lower-case hex, so 0x01 0xff gives "bytes 01ff".
        return QStringLiteral("bytes ") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QVariantList:
        return listText(value.toList());
    case QMetaType::QVariantMap:
        return mapText(value.toMap());
    default:
        // A type with no string conversion prints its type name followed by empty text.
        return QString::fromLatin1(value.typeName()) + u' ' + value.toString();
    }
}

QString wireText(const wire::Request &request)
{
    QStringList delta;
    for (const DeltaRow &row : request.delta) {
        // The row kind is printed as its integer value, with no name.
        delta.append(QString::number(int(row.kind)) + QStringLiteral(" old ") +
                     mapText(row.oldValues) + QStringLiteral(" new ") + mapText(row.newValues));
    }
    return QStringLiteral("#%1 %2 %3 params %4 args %5 delta [%6]")
        .arg(request.id)
        .arg(wire::opName(request.op), request.name, paramsText(request.params),
             listText(request.args), delta.join(QStringLiteral("; ")));
}

QString wireText(const wire::Response &response)
{
    // Error responses show only the id and the error text; the packet, apply result and args are
    // left out.
    if (!response.ok)
        return QStringLiteral("#%1 error %2").arg(response.id).arg(response.error);
    QStringList fields;
    for (const FieldDef &field : response.packet.fields) {
        fields.append(QStringLiteral("%1:%2(%3)%4")
                          .arg(field.name, fieldTypeName(field.type))
                          .arg(field.size)
                          .arg(field.readOnly ? QStringLiteral(" ro") : QString()));
    }
    QStringList rows;
    for (const QVariantList &row : response.packet.rows)
        rows.append(listText(row));
    QStringList messages;
    for (const ApplyError &error : response.apply.errors)
        messages.append(QString::number(error.index) + u':' + error.message);
    // The error count is printed apart from the message list, so a count that disagrees with the
    // messages shows in the text.
    return QStringLiteral("#%1 %2 fields [%3] rows [%4] params %5 errors %6 [%7] "
                          "result %8 args %9")
        .arg(response.id)
        .arg(wire::opName(response.op), fields.join(QStringLiteral(", ")),
             rows.join(QStringLiteral(", ")), paramsText(response.packet.params))
        .arg(response.apply.errorCount)
        .arg(messages.join(QStringLiteral(", ")), wireText(response.result),
             listText(response.args));
}

} // namespace vesk::test
