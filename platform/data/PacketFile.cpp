#include "PacketFile.h"

#include "VeskError.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>
#include <QSet>

namespace vesk {

namespace {

const QString formatMarker = QStringLiteral("vesk-datapacket");
constexpr int formatVersion = 1;
constexpr qsizetype maxFields = 4096;
constexpr int maxStringSize = 1 << 20;

[[noreturn]] void bad(const QString &what)
{
    throw VeskError(what);
}

void writeValue(QCborStreamWriter &w, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        w.append(nullptr);
        return;
    }
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        w.append(QCborKnownTags::Decimal);
        w.startArray(2);
        w.append(qint64(-Decimal::Digits));
        w.append(v.value<Decimal>().units());
        w.endArray();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        w.append(v.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        w.append(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        w.append(v.toDouble());
        break;
    case QMetaType::QByteArray:
        w.append(v.toByteArray());
        break;
    case QMetaType::QDateTime:
        w.append(QCborKnownTags::DateTimeString);
        w.append(v.toDateTime().toOffsetFromUtc(v.toDateTime().offsetFromUtc())
                     .toString(Qt::ISODateWithMs));
        break;
    default:
        w.append(v.toString());
        break;
    }
}

void writeRow(QCborStreamWriter &w, const QVariantList &values)
{
    w.startArray(quint64(values.size()));
    for (const QVariant &v : values)
        writeValue(w, v);
    w.endArray();
}

QString typeMismatch(const FieldDef &field)
{
    return QStringLiteral("значение поля «%1» не соответствует типу %2")
        .arg(field.name, fieldTypeName(field.type));
}

QVariant readValue(const QCborValue &c, const FieldDef &field)
{
    if (c.isNull() || c.isUndefined())
        return QVariant();
    switch (field.type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (c.isInteger())
            return QVariant(qlonglong(c.toInteger()));
        break;
    case FieldType::Float:
        if (c.isDouble() || c.isInteger())
            return QVariant(c.toDouble());
        break;
    case FieldType::Decimal:
        if (c.isInteger())
            return QVariant::fromValue(Decimal::fromInt(c.toInteger()));
        if (c.isTag() && c.tag() == QCborKnownTags::Decimal) {
            const QCborArray parts = c.taggedValue().toArray();
            if (parts.size() == 2 && parts[0].isInteger() && parts[0].toInteger() == -4
                && parts[1].isInteger())
                return QVariant::fromValue(Decimal::fromUnits(parts[1].toInteger()));
        }
        break;
    case FieldType::Boolean:
        if (c.isBool())
            return QVariant(c.toBool());
        break;
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        if (c.isString())
            return QVariant(c.toString());
        break;
    case FieldType::DateTime:
        if (c.isDateTime() && c.toDateTime().isValid())
            return QVariant(c.toDateTime().toLocalTime());
        break;
    case FieldType::Bytes:
        if (c.isByteArray())
            return QVariant(c.toByteArray());
        break;
    }
    bad(typeMismatch(field));
}

QVariantList readRow(const QCborValue &c, const QList<FieldDef> &fields, const QString &where)
{
    if (!c.isArray())
        bad(QStringLiteral("%1: ожидался список значений").arg(where));
    const QCborArray values = c.toArray();
    if (values.size() != fields.size())
        bad(QStringLiteral("%1: %2 значений вместо %3")
                .arg(where)
                .arg(values.size())
                .arg(fields.size()));
    QVariantList row;
    row.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        try {
            row << readValue(values[i], fields[i]);
        } catch (const VeskError &e) {
            bad(QStringLiteral("%1: %2").arg(where, e.message()));
        }
    }
    return row;
}

QList<FieldDef> readFields(const QCborValue &c)
{
    if (!c.isArray() || c.toArray().isEmpty() || c.toArray().size() > maxFields)
        bad(QStringLiteral("нет описания полей"));
    QList<FieldDef> fields;
    QSet<QString> names;
    for (const QCborValue &item : c.toArray()) {
        const QCborMap m = item.toMap();
        FieldDef def;
        def.name = m.value(QStringLiteral("name")).toString();
        const auto type = fieldTypeFromName(m.value(QStringLiteral("type")).toString());
        const qint64 size = m.value(QStringLiteral("size")).toInteger(0);
        if (!item.isMap() || def.name.trimmed().isEmpty() || !type || size < 0
            || size > maxStringSize || names.contains(def.name.toLower()))
            bad(QStringLiteral("неверное описание поля «%1»").arg(def.name));
        def.type = *type;
        def.size = int(size);
        def.readOnly = m.value(QStringLiteral("readOnly")).toBool(false);
        names.insert(def.name.toLower());
        fields << def;
    }
    return fields;
}

} // namespace

QByteArray encodePacketFile(const PacketContent &content)
{
    QByteArray bytes;
    QCborStreamWriter w(&bytes);
    w.startMap(content.changes.isEmpty() ? 4 : 5);
    w.append(QLatin1String("format"));
    w.append(formatMarker);
    w.append(QLatin1String("version"));
    w.append(formatVersion);
    w.append(QLatin1String("fields"));
    w.startArray(quint64(content.fields.size()));
    for (const FieldDef &f : content.fields) {
        w.startMap(4);
        w.append(QLatin1String("name"));
        w.append(f.name);
        w.append(QLatin1String("type"));
        w.append(fieldTypeName(f.type));
        w.append(QLatin1String("size"));
        w.append(f.size);
        w.append(QLatin1String("readOnly"));
        w.append(f.readOnly);
        w.endMap();
    }
    w.endArray();
    w.append(QLatin1String("rows"));
    w.startArray(quint64(content.rows.size()));
    for (const QVariantList &row : content.rows)
        writeRow(w, row);
    w.endArray();
    if (!content.changes.isEmpty()) {
        w.append(QLatin1String("changes"));
        w.startArray(quint64(content.changes.size()));
        for (const PacketChange &ch : content.changes) {
            const bool hasRow = ch.kind != PacketChange::Kind::Insert;
            const bool hasValues = ch.kind != PacketChange::Kind::Delete;
            w.startMap(1 + (hasRow ? 1 : 0) + (hasValues ? 1 : 0));
            w.append(QLatin1String("kind"));
            w.append(QLatin1String(ch.kind == PacketChange::Kind::Insert   ? "insert"
                                   : ch.kind == PacketChange::Kind::Update ? "update"
                                                                           : "delete"));
            if (hasRow) {
                w.append(QLatin1String("row"));
                w.append(ch.row);
            }
            if (hasValues) {
                w.append(QLatin1String("values"));
                writeRow(w, ch.values);
            }
            w.endMap();
        }
        w.endArray();
    }
    w.endMap();
    return bytes;
}

PacketContent decodePacketFile(const QByteArray &bytes)
{
    if (bytes.size() > maxPacketFileSize)
        bad(QStringLiteral("слишком большой размер"));
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        bad(QStringLiteral("ошибка чтения данных (%1)").arg(error.errorString()));
    if (error.offset != bytes.size())
        bad(QStringLiteral("лишние данные после конца пакета"));
    const QCborMap map = root.toMap();
    if (!root.isMap() || map.value(QStringLiteral("format")).toString() != formatMarker)
        bad(QStringLiteral("это не файл пакета данных"));
    const QCborValue version = map.value(QStringLiteral("version"));
    if (!version.isInteger() || version.toInteger() < 1)
        bad(QStringLiteral("неверная версия формата"));
    if (version.toInteger() > formatVersion)
        bad(QStringLiteral("версия формата %1 не поддерживается (файл записан более новой "
                           "версией программы)")
                .arg(version.toInteger()));

    PacketContent content;
    content.fields = readFields(map.value(QStringLiteral("fields")));
    const QCborValue rows = map.value(QStringLiteral("rows"));
    if (!rows.isArray())
        bad(QStringLiteral("нет строк данных"));
    const QCborArray rowArray = rows.toArray();
    content.rows.reserve(rowArray.size());
    for (qsizetype r = 0; r < rowArray.size(); ++r)
        content.rows << readRow(rowArray[r], content.fields,
                                QStringLiteral("строка %1").arg(r + 1));

    const QCborValue changes = map.value(QStringLiteral("changes"));
    if (!changes.isUndefined() && !changes.isArray())
        bad(QStringLiteral("неверный журнал изменений"));
    QSet<qint64> changedRows;
    const QCborArray changeArray = changes.toArray();
    for (qsizetype i = 0; i < changeArray.size(); ++i) {
        const QString where = QStringLiteral("изменение %1").arg(i + 1);
        const QCborMap m = changeArray[i].toMap();
        const QString kind = m.value(QStringLiteral("kind")).toString();
        PacketChange ch;
        if (kind == u"insert")
            ch.kind = PacketChange::Kind::Insert;
        else if (kind == u"update")
            ch.kind = PacketChange::Kind::Update;
        else if (kind == u"delete")
            ch.kind = PacketChange::Kind::Delete;
        else
            bad(QStringLiteral("%1: неизвестный вид изменения").arg(where));
        if (ch.kind != PacketChange::Kind::Insert) {
            const QCborValue row = m.value(QStringLiteral("row"));
            if (!row.isInteger() || row.toInteger() < 0 || row.toInteger() >= rowArray.size()
                || changedRows.contains(row.toInteger()))
                bad(QStringLiteral("%1: неверный номер строки").arg(where));
            changedRows.insert(row.toInteger());
            ch.row = int(row.toInteger());
        }
        if (ch.kind != PacketChange::Kind::Delete)
            ch.values = readRow(m.value(QStringLiteral("values")), content.fields, where);
        content.changes << ch;
    }
    return content;
}

} // namespace vesk
