#include "Message.h"

#include "ValueCodec.h"

#include <QCborArray>
#include <QCborMap>
#include <algorithm>
#include <limits>

namespace vesk::wire {

namespace {

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 IntMax = std::numeric_limits<int>::max();

struct NamedOp
{
    Op op;
    const char *name;
};

constexpr NamedOp opNames[] = {
    {Op::Ping, "ping"}, {Op::Open, "open"}, {Op::Apply, "apply"}, {Op::Call, "call"}};

struct NamedKind
{
    DeltaRow::Kind kind;
    const char *name;
};

constexpr NamedKind kindNames[] = {{DeltaRow::Kind::Insert, "insert"},
                                   {DeltaRow::Kind::Update, "update"},
                                   {DeltaRow::Kind::Delete, "delete"}};

[[noreturn]] void fail(const QString &what)
{
    throw WireError(QStringLiteral("Ошибка протокола: ") + what);
}

// Runs one step of decoding an array item and names the item in any error it raises.
template <typename Step>
auto atItem(QLatin1String key, qsizetype index, Step step)
{
    try {
        return step();
    } catch (const WireError &error) {
        throw WireError(QStringLiteral("%1 (%2[%3])").arg(error.message(), key).arg(index));
    }
}

QVariant normalized(FieldType type, const QVariant &value)
{
    try {
        return normalizeValue(type, value);
    } catch (const VeskError &error) {
        fail(error.message());
    }
}

// Typed access to the keys of one message map; every miss or wrong type is a WireError.
class MapReader
{
public:
    MapReader(const QCborValue &value, const QString &what)
    {
        if (!value.isMap())
            fail(QStringLiteral("%1 должно быть структурой (map)").arg(what));
        m_map = value.toMap();
        for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
            if (!it.key().isString())
                fail(QStringLiteral("ключи структуры \"%1\" должны быть текстом").arg(what));
        }
    }

    QCborValue value(QLatin1String key) const
    {
        const QCborValue value = m_map.value(key);
        if (value.isUndefined())
            fail(QStringLiteral("нет поля \"%1\"").arg(key));
        return value;
    }

    qint64 count(QLatin1String key, qint64 max) const
    {
        const QCborValue value = this->value(key);
        if (!value.isInteger() || value.toInteger() < 0 || value.toInteger() > max)
            fail(QStringLiteral("поле \"%1\" должно быть целым числом от 0 до %2").arg(key).arg(max));
        return value.toInteger();
    }

    QString text(QLatin1String key) const
    {
        const QCborValue value = this->value(key);
        if (!value.isString())
            fail(QStringLiteral("поле \"%1\" должно быть текстом").arg(key));
        return value.toString();
    }

    bool boolean(QLatin1String key) const
    {
        const QCborValue value = this->value(key);
        if (!value.isBool())
            fail(QStringLiteral("поле \"%1\" должно быть логическим значением").arg(key));
        return value.toBool();
    }

    QCborArray array(QLatin1String key) const
    {
        const QCborValue value = this->value(key);
        if (!value.isArray())
            fail(QStringLiteral("поле \"%1\" должно быть массивом").arg(key));
        return value.toArray();
    }

    QVariantMap valueMap(QLatin1String key) const
    {
        const QCborValue value = this->value(key);
        if (!value.isMap())
            fail(QStringLiteral("поле \"%1\" должно быть структурой (map)").arg(key));
        return decodeValue(value).toMap();
    }

    FieldType fieldType(QLatin1String key) const
    {
        const QString name = text(key);
        const auto type = fieldTypeFromName(name);
        if (!type)
            fail(QStringLiteral("неизвестный тип \"%1\"").arg(name));
        return *type;
    }

private:
    QCborMap m_map;
};

QCborValue encodeId(quint64 id)
{
    if (id > quint64(Int64Max))
        fail(QStringLiteral("номер запроса %1 больше 2^63-1").arg(id));
    return QCborValue(qint64(id));
}


// --- parts shared by requests and answers ----------------------------------------------

QCborArray encodeParams(const QList<Param> &params)
{
    QCborArray array;
    for (const Param &param : params) {
        array.append(QCborMap{{QLatin1String("name"), param.name},
                              {QLatin1String("type"), fieldTypeName(param.type)},
                              {QLatin1String("value"), encodeValue(param.value)}});
    }
    return array;
}

QList<Param> decodeParams(const QCborArray &array)
{
    QList<Param> params;
    for (qsizetype i = 0; i < array.size(); ++i) {
        params.append(atItem(QLatin1String("params"), i, [&] {
            const MapReader map(array.at(i), QStringLiteral("параметр"));
            Param param;
            param.name = map.text(QLatin1String("name"));
            param.type = map.fieldType(QLatin1String("type"));
            param.value = normalized(param.type, decodeValue(map.value(QLatin1String("value"))));
            return param;
        }));
    }
    return params;
}

QCborArray encodeValues(const QVariantList &values)
{
    QCborArray array;
    for (const QVariant &value : values)
        array.append(encodeValue(value));
    return array;
}

QVariantList decodeValues(const QCborArray &array, QLatin1String key)
{
    QVariantList values;
    for (qsizetype i = 0; i < array.size(); ++i)
        values.append(atItem(key, i, [&] { return decodeValue(array.at(i)); }));
    return values;
}

QCborMap encodeValueMap(const QVariantMap &values)
{
    QCborMap map;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), encodeValue(it.value()));
    return map;
}

QCborArray encodeDelta(const QList<DeltaRow> &delta)
{
    QCborArray array;
    for (const DeltaRow &row : delta) {
        QCborMap map;
        for (const NamedKind &kind : kindNames) {
            if (kind.kind == row.kind)
                map.insert(QLatin1String("kind"), QLatin1String(kind.name));
        }
        if (row.kind != DeltaRow::Kind::Insert)
            map.insert(QLatin1String("old"), encodeValueMap(row.oldValues));
        if (row.kind != DeltaRow::Kind::Delete)
            map.insert(QLatin1String("new"), encodeValueMap(row.newValues));
        array.append(map);
    }
    return array;
}

DeltaRow decodeDeltaRow(const QCborValue &value)
{
    const MapReader map(value, QStringLiteral("изменённая строка"));
    const QString kindName = map.text(QLatin1String("kind"));
    DeltaRow row;
    const auto kind = std::find_if(std::begin(kindNames), std::end(kindNames),
                                   [&](const NamedKind &k) { return kindName == k.name; });
    if (kind == std::end(kindNames))
        fail(QStringLiteral("неизвестный вид изменения \"%1\"").arg(kindName));
    row.kind = kind->kind;
    if (row.kind != DeltaRow::Kind::Insert)
        row.oldValues = map.valueMap(QLatin1String("old"));
    if (row.kind != DeltaRow::Kind::Delete)
        row.newValues = map.valueMap(QLatin1String("new"));
    return row;
}

// --- answers ------------------------------------------------------------------------------

QCborArray encodeFields(const QList<FieldDef> &fields)
{
    QCborArray array;
    for (const FieldDef &field : fields) {
        array.append(QCborMap{{QLatin1String("name"), field.name},
                              {QLatin1String("type"), fieldTypeName(field.type)},
                              {QLatin1String("size"), field.size},
                              {QLatin1String("readOnly"), field.readOnly}});
    }
    return array;
}

QList<FieldDef> decodeFields(const QCborArray &array)
{
    QList<FieldDef> fields;
    for (qsizetype i = 0; i < array.size(); ++i) {
        fields.append(atItem(QLatin1String("fields"), i, [&] {
            const MapReader map(array.at(i), QStringLiteral("поле"));
            FieldDef field;
            field.name = map.text(QLatin1String("name"));
            field.type = map.fieldType(QLatin1String("type"));
            field.size = int(map.count(QLatin1String("size"), IntMax));
            field.readOnly = map.boolean(QLatin1String("readOnly"));
            return field;
        }));
    }
    return fields;
}

QList<QVariantList> decodeRows(const QCborArray &array, const QList<FieldDef> &fields)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < array.size(); ++i) {
        rows.append(atItem(QLatin1String("rows"), i, [&] {
            if (!array.at(i).isArray())
                fail(QStringLiteral("строка должна быть массивом"));
            const QCborArray cells = array.at(i).toArray();
            if (cells.size() != fields.size())
                fail(QStringLiteral("в строке %1 значений, а полей %2")
                         .arg(cells.size())
                         .arg(fields.size()));
            QVariantList row;
            row.reserve(cells.size());
            for (qsizetype c = 0; c < cells.size(); ++c) {
                const QVariant value = decodeValue(cells.at(c));
                row.append(normalized(fields.at(c).type, value));
            }
            return row;
        }));
    }
    return rows;
}

QCborArray encodeApplyErrors(const QList<ApplyError> &errors)
{
    QCborArray array;
    for (const ApplyError &error : errors) {
        array.append(QCborMap{{QLatin1String("index"), error.index},
                              {QLatin1String("error"), error.message}});
    }
    return array;
}

QList<ApplyError> decodeApplyErrors(const QCborArray &array)
{
    QList<ApplyError> errors;
    for (qsizetype i = 0; i < array.size(); ++i) {
        errors.append(atItem(QLatin1String("messages"), i, [&] {
            const MapReader map(array.at(i), QStringLiteral("сообщение"));
            return ApplyError{int(map.count(QLatin1String("index"), IntMax)),
                              map.text(QLatin1String("error"))};
        }));
    }
    return errors;
}

} // namespace

QString opName(Op op)
{
    for (const NamedOp &named : opNames) {
        if (named.op == op)
            return QLatin1String(named.name);
    }
    return QString();
}

bool isAllowedBeforeLogin(const Request &request)
{
    return request.op == Op::Ping
        || (request.op == Op::Call
            && (request.name == u"Vesk_SetBaseName" || request.name == u"DoLogin"));
}

QByteArray encodeRequest(const Request &request)
{
    QCborMap map;
    map.insert(QLatin1String("id"), encodeId(request.id));
    map.insert(QLatin1String("op"), opName(request.op));
    if (request.op != Op::Ping)
        map.insert(QLatin1String("name"), request.name);
    if (request.op == Op::Open || request.op == Op::Apply)
        map.insert(QLatin1String("params"), encodeParams(request.params));
    if (request.op == Op::Apply)
        map.insert(QLatin1String("delta"), encodeDelta(request.delta));
    if (request.op == Op::Call)
        map.insert(QLatin1String("args"), encodeValues(request.args));
    return QCborValue(map).toCbor();
}

Request decodeRequest(const QByteArray &cbor)
{
    const MapReader map(parseDocument(cbor), QStringLiteral("запрос"));
    Request request;
    request.id = quint64(map.count(QLatin1String("id"), Int64Max));
    const QString op = map.text(QLatin1String("op"));
    const auto named = std::find_if(std::begin(opNames), std::end(opNames),
                                    [&](const NamedOp &n) { return op == n.name; });
    if (named == std::end(opNames))
        fail(QStringLiteral("неизвестная операция \"%1\"").arg(op));
    request.op = named->op;
    if (request.op != Op::Ping)
        request.name = map.text(QLatin1String("name"));
    if (request.op == Op::Open || request.op == Op::Apply)
        request.params = decodeParams(map.array(QLatin1String("params")));
    if (request.op == Op::Apply) {
        const QCborArray delta = map.array(QLatin1String("delta"));
        for (qsizetype i = 0; i < delta.size(); ++i) {
            request.delta.append(
                atItem(QLatin1String("delta"), i, [&] { return decodeDeltaRow(delta.at(i)); }));
        }
    }
    if (request.op == Op::Call)
        request.args = decodeValues(map.array(QLatin1String("args")), QLatin1String("args"));
    return request;
}

QByteArray encodeResponse(const Response &response)
{
    QCborMap map;
    map.insert(QLatin1String("id"), encodeId(response.id));
    map.insert(QLatin1String("ok"), response.ok);
    if (!response.ok) {
        map.insert(QLatin1String("error"), response.error);
        return QCborValue(map).toCbor();
    }
    switch (response.op) {
    case Op::Ping:
        break;
    case Op::Open: {
        map.insert(QLatin1String("fields"), encodeFields(response.packet.fields));
        QCborArray rows;
        for (const QVariantList &row : response.packet.rows)
            rows.append(encodeValues(row));
        map.insert(QLatin1String("rows"), rows);
        map.insert(QLatin1String("params"), encodeParams(response.packet.params));
        break;
    }
    case Op::Apply:
        map.insert(QLatin1String("errors"), response.apply.errorCount);
        map.insert(QLatin1String("messages"), encodeApplyErrors(response.apply.errors));
        break;
    case Op::Call:
        map.insert(QLatin1String("result"), encodeValue(response.result));
        map.insert(QLatin1String("args"), encodeValues(response.args));
        break;
    }
    return QCborValue(map).toCbor();
}

Response decodeResponse(const QByteArray &cbor, Op op)
{
    const MapReader map(parseDocument(cbor), QStringLiteral("ответ"));
    Response response;
    response.op = op;
    response.id = quint64(map.count(QLatin1String("id"), Int64Max));
    response.ok = map.boolean(QLatin1String("ok"));
    if (!response.ok) {
        response.error = map.text(QLatin1String("error"));
        return response;
    }
    switch (op) {
    case Op::Ping:
        break;
    case Op::Open:
        response.packet.fields = decodeFields(map.array(QLatin1String("fields")));
        response.packet.rows = decodeRows(map.array(QLatin1String("rows")), response.packet.fields);
        response.packet.params = decodeParams(map.array(QLatin1String("params")));
        break;
    case Op::Apply:
        response.apply.errorCount = int(map.count(QLatin1String("errors"), IntMax));
        response.apply.errors = decodeApplyErrors(map.array(QLatin1String("messages")));
        break;
    case Op::Call:
        response.result = decodeValue(map.value(QLatin1String("result")));
        response.args = decodeValues(map.array(QLatin1String("args")), QLatin1String("args"));
        break;
    }
    return response;
}

} // namespace vesk::wire
