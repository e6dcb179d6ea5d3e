/*
 * Encodes and decodes the protocol's request and response maps. Writing goes through
 * MessageWriter, which appends straight to a CBOR stream, so each encoder must announce its exact
 * key count before writing the keys. Reading first turns the whole payload into a QVariant tree
 * with readDocument. MapReader then checks each key's presence and type, and every failure is a
 * WireError built by fail; atItem adds the array name and index to it. The field and parameter
 * list helpers are public so the answer stream shares one format, while peekRequestId walks raw
 * bytes instead of a tree.
 */
#include "Message.h"

#include "ValueCodec.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <algorithm>
#include <limits>

namespace vesk::wire {

namespace {

// Ids are limited to this both ways: MessageWriter::id refuses larger ids, and the readers accept
// counts only up to it.
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 IntMax = std::numeric_limits<int>::max();

struct NamedOp
{
    Op op;
    const char *name;
};

// Both directions search this table linearly, so entry order does not matter here. An Op without
// an entry encodes as an empty "op" text, which decodeRequest then refuses.
constexpr NamedOp opNames[] = {
    {Op::Ping, "ping"}, {Op::Open, "open"}, {Op::Apply, "apply"}, {Op::Call, "call"},
    {Op::Cancel, "cancel"}};

struct NamedKind
{
    DeltaRow::Kind kind;
    const char *name;
};

constexpr NamedKind kindNames[] = {{DeltaRow::Kind::Insert, "insert"},
                                   {DeltaRow::Kind::Update, "update"},
                                   {DeltaRow::Kind::Delete, "delete"}};

// Marked noreturn so a call can end a branch that would otherwise have to return a value, as in
// normalized's catch block.
[[noreturn]] void fail(const QString &what)
{
    throw WireError(QStringLiteral("Ошибка протокола: ") + what);
}

// --- writing -----------------------------------------------------------------------------

// A CBOR writer with the few shapes messages are made of.
class MessageWriter
{
public:
    // m_bytes is declared before m_writer, so the buffer exists when the writer is bound to it;
    // swapping the two members would hand the writer an unconstructed array.
    MessageWriter() : m_writer(&m_bytes) {}

    // Returns a copy, meant to be taken after the outermost endMap has closed the document.
    QByteArray bytes() const { return m_bytes; }

    void startMap(int keys) { m_writer.startMap(quint64(keys)); }
    void endMap() { m_writer.endMap(); }
    void key(const char *name) { m_writer.append(QLatin1String(name)); }

    // An id of 2^63 or more is refused before anything is written, so the signed value written
    // next is never negative.
    void id(quint64 id)
    {
        if (id > quint64(Int64Max))
            fail(QStringLiteral("номер запроса %1 больше 2^63-1").arg(id));
        key("id");
        m_writer.append(qint64(id));
    }

    void text(const char *name, const QString &value)
    {
        key(name);
        m_writer.append(value);
    }

    void integer(const char *name, qint64 value)
    {
        key(name);
        m_writer.append(value);
    }

    void boolean(const char *name, bool value)
    {
        key(name);
        m_writer.append(value);
    }

    void value(const char *name, const QVariant &value)
    {
        key(name);
        writeValue(m_writer, value);
    }

    void values(const char *name, const QVariantList &values)
    {
        key(name);
        valueList(values);
    }

    void valueList(const QVariantList &values)
    {
        m_writer.startArray(quint64(values.size()));
        for (const QVariant &value : values)
            writeValue(m_writer, value);
        m_writer.endArray();
    }

    void valueMap(const char *name, const QVariantMap &values)
    {
        key(name);
        m_writer.startMap(quint64(values.size()));
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            m_writer.append(it.key());
            writeValue(m_writer, it.value());
        }
        m_writer.endMap();
    }

    // An array under a key, one item written by writeItem per element.
    template <typename List, typename WriteItem>
    void array(const char *name, const List &items, WriteItem writeItem)
    {
        key(name);
        m_writer.startArray(quint64(items.size()));
        for (const auto &item : items)
            writeItem(item);
        m_writer.endArray();
    }

    void params(const QList<Param> &params)
    {
        key("params");
        writeParamList(m_writer, params);
    }

    void fields(const QList<FieldDef> &fields)
    {
        key("fields");
        writeFieldList(m_writer, fields);
    }

private:
    QByteArray m_bytes;
    QCborStreamWriter m_writer;
};

// Yields an empty name for a kind missing from kindNames; readDeltaRow refuses such a name on the
// other side.
const char *kindName(DeltaRow::Kind kind)
{
    for (const NamedKind &named : kindNames) {
        if (named.kind == kind)
            return named.name;
    }
    return "";
}

// --- reading -----------------------------------------------------------------------------

// Runs one step of decoding an array item and names the item in any error it raises.
template <typename Step> auto atItem(const char *key, qsizetype index, Step step)
{
    try {
        return step();
    } catch (const WireError &error) {
        throw WireError(
            QStringLiteral("%1 (%2[%3])").arg(error.message(), QLatin1String(key)).arg(index));
    }
}

// Turns a VeskError from normalizeValue into a WireError, so a value that does not fit its
// declared type counts as a malformed message.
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
    // Copies the map out of the variant once; every later lookup works on that copy.
    MapReader(const QVariant &value, const QString &what)
    {
        if (value.typeId() != QMetaType::QVariantMap)
            fail(QStringLiteral("%1 должно быть структурой (map)").arg(what));
        m_map = value.toMap();
    }

    bool has(const char *key) const { return m_map.contains(QLatin1String(key)); }

    QVariant value(const char *key) const
    {
        const auto it = m_map.constFind(QLatin1String(key));
        if (it == m_map.cend())
            fail(QStringLiteral("нет поля \"%1\"").arg(QLatin1String(key)));
        return *it;
    }

    // Accepts only a LongLong within 0..max. For example, a size of -1, a size above IntMax, or
    // the text "5" all fail with the key named.
    qint64 count(const char *key, qint64 max) const
    {
        const QVariant value = this->value(key);
        if (value.typeId() != QMetaType::LongLong || value.toLongLong() < 0 ||
            value.toLongLong() > max) {
            fail(QStringLiteral("поле \"%1\" должно быть целым числом от 0 до %2")
                     .arg(QLatin1String(key))
                     .arg(max));
        }
        return value.toLongLong();
    }

    QString text(const char *key) const
    {
        return typed(key, QMetaType::QString, "текстом").toString();
    }
    bool boolean(const char *key) const
    {
        return typed(key, QMetaType::Bool, "логическим значением").toBool();
    }
    QVariantList array(const char *key) const
    {
        return typed(key, QMetaType::QVariantList, "массивом").toList();
    }
    QVariantMap valueMap(const char *key) const
    {
        return typed(key, QMetaType::QVariantMap, "структурой (map)").toMap();
    }

    // The type travels as its name and is resolved through fieldTypeFromName; an unknown name is a
    // protocol error rather than a default type.
    FieldType fieldType(const char *key) const
    {
        const QString name = text(key);
        const auto type = fieldTypeFromName(name);
        if (!type)
            fail(QStringLiteral("неизвестный тип \"%1\"").arg(name));
        return *type;
    }

private:
    QVariant typed(const char *key, QMetaType::Type type, const char *kind) const
    {
        QVariant value = this->value(key);
        if (value.typeId() != type)
            fail(QStringLiteral("поле \"%1\" должно быть %2")
                     .arg(QLatin1String(key), QString::fromUtf8(kind)));
        return value;
    }

    QVariantMap m_map;
};

// Each value is normalized to the parameter's own declared type, so "type" must be read before
// "value".
QList<Param> readParams(const QVariantList &items)
{
    QList<Param> params;
    params.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        params.append(atItem("params", i, [&] {
            const MapReader map(items.at(i), QStringLiteral("параметр"));
            Param param;
            param.name = map.text("name");
            param.type = map.fieldType("type");
            param.value = normalized(param.type, map.value("value"));
            return param;
        }));
    }
    return params;
}

// An insert carries only "new", a delete only "old", and an update both. Any other keys in the row
// map are ignored.
DeltaRow readDeltaRow(const QVariant &item)
{
    const MapReader map(item, QStringLiteral("изменённая строка"));
    const QString name = map.text("kind");
    const auto kind =
        std::find_if(std::begin(kindNames), std::end(kindNames),
                     [&](const NamedKind &k) { return name == QLatin1String(k.name); });
    if (kind == std::end(kindNames))
        fail(QStringLiteral("неизвестный вид изменения \"%1\"").arg(name));
    DeltaRow row;
    row.kind = kind->kind;
    if (row.kind != DeltaRow::Kind::Insert)
        row.oldValues = map.valueMap("old");
    if (row.kind != DeltaRow::Kind::Delete)
        row.newValues = map.valueMap("new");
    return row;
}

QList<FieldDef> readFields(const QVariantList &items)
{
    QList<FieldDef> fields;
    fields.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        fields.append(atItem("fields", i, [&] {
            const MapReader map(items.at(i), QStringLiteral("поле"));
            FieldDef field;
            field.name = map.text("name");
            field.type = map.fieldType("type");
            field.size = int(map.count("size", IntMax));
            field.readOnly = map.boolean("readOnly");
            return field;
        }));
    }
    return fields;
}

// Rows are checked against the fields already decoded, so the fields must be read first. For
// example, with three fields, the row [1, "a"] fails as "в строке 2 значений, а полей 3
// (rows[i])". Each cell is then normalized by its column's type.
QList<QVariantList> readRows(const QVariantList &items, const QList<FieldDef> &fields)
{
    QList<QVariantList> rows;
    rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        rows.append(atItem("rows", i, [&] {
            if (items.at(i).typeId() != QMetaType::QVariantList)
                fail(QStringLiteral("строка должна быть массивом"));
            QVariantList row = items.at(i).toList();
            if (row.size() != fields.size())
                fail(QStringLiteral("в строке %1 значений, а полей %2")
                         .arg(row.size())
                         .arg(fields.size()));
            for (qsizetype c = 0; c < row.size(); ++c)
                row[c] = normalized(fields.at(c).type, row.at(c));
            return row;
        }));
    }
    return rows;
}

// Each message pairs a row index, limited to 0..IntMax, with the server's text.
QList<ApplyError> readApplyErrors(const QVariantList &items)
{
    QList<ApplyError> errors;
    for (qsizetype i = 0; i < items.size(); ++i) {
        errors.append(atItem("messages", i, [&] {
            const MapReader map(items.at(i), QStringLiteral("сообщение"));
            return ApplyError{int(map.count("index", IntMax)), map.text("error")};
        }));
    }
    return errors;
}

} // namespace

// The public entry points check that the outer value is an array before handing it to the shared
// item readers.
QList<FieldDef> readFieldList(const QVariant &items)
{
    if (items.typeId() != QMetaType::QVariantList)
        fail(QStringLiteral("поле \"fields\" должно быть массивом"));
    return readFields(items.toList());
}

QList<Param> readParamList(const QVariant &items)
{
    if (items.typeId() != QMetaType::QVariantList)
        fail(QStringLiteral("поле \"params\" должно быть массивом"));
    return readParams(items.toList());
}

// Always four keys per field, the same four readFields requires; adding one here needs the
// matching change there and in the map size.
void writeFieldList(QCborStreamWriter &writer, const QList<FieldDef> &fields)
{
    writer.startArray(quint64(fields.size()));
    for (const FieldDef &field : fields) {
        writer.startMap(4);
        writer.append(QLatin1String("name"));
        writer.append(field.name);
        writer.append(QLatin1String("type"));
        writer.append(fieldTypeName(field.type));
        writer.append(QLatin1String("size"));
        writer.append(qint64(field.size));
        writer.append(QLatin1String("readOnly"));
        writer.append(field.readOnly);
        writer.endMap();
    }
    writer.endArray();
}

// Three keys per parameter, read back by readParams, which normalizes "value" by "type".
void writeParamList(QCborStreamWriter &writer, const QList<Param> &params)
{
    writer.startArray(quint64(params.size()));
    for (const Param &param : params) {
        writer.startMap(3);
        writer.append(QLatin1String("name"));
        writer.append(param.name);
        writer.append(QLatin1String("type"));
        writer.append(fieldTypeName(param.type));
        writer.append(QLatin1String("value"));
        writeValue(writer, param.value);
        writer.endMap();
    }
    writer.endArray();
}

// Unknown ops give an empty string.
QString opName(Op op)
{
    for (const NamedOp &named : opNames) {
        if (named.op == op)
            return QLatin1String(named.name);
    }
    return QString();
}

// Calls are allowed by method name, so only the two named methods get through; open and apply
// never do.
bool isAllowedBeforeLogin(const Request &request)
{
    return request.op == Op::Ping || request.op == Op::Cancel ||
           (request.op == Op::Call &&
            (request.name == u"Vesk_SetBaseName" || request.name == u"DoLogin"));
}

// keysByOp is indexed by int(op), so it follows the order of the Op enum. The counts come from the
// keys written below: ping and cancel have id and op (2); call adds name and args (4); open adds
// name and params (4, or 5 with stream); apply adds name, params and delta (5). "stream" is
// written only when true.
QByteArray encodeRequest(const Request &request)
{
    static constexpr int keysByOp[] = {2, 4, 5, 4, 2}; // ping, open, apply, call, cancel
    MessageWriter out;
    const bool streamed = request.op == Op::Open && request.stream;
    out.startMap(keysByOp[int(request.op)] + (streamed ? 1 : 0));
    out.id(request.id);
    out.text("op", opName(request.op));
    if (request.op != Op::Ping && request.op != Op::Cancel)
        out.text("name", request.name);
    if (request.op == Op::Open || request.op == Op::Apply)
        out.params(request.params);
    if (streamed)
        out.boolean("stream", true);
    if (request.op == Op::Apply) {
        out.array("delta", request.delta, [&out](const DeltaRow &row) {
            // An update row has kind, old and new (3 keys); insert and delete have kind plus one
            // value map (2).
            out.startMap(row.kind == DeltaRow::Kind::Update ? 3 : 2);
            out.text("kind", QLatin1String(kindName(row.kind)));
            if (row.kind != DeltaRow::Kind::Insert)
                out.valueMap("old", row.oldValues);
            if (row.kind != DeltaRow::Kind::Delete)
                out.valueMap("new", row.newValues);
            out.endMap();
        });
    }
    if (request.op == Op::Call)
        out.values("args", request.args);
    out.endMap();
    return out.bytes();
}

// Keys the operation does not use are ignored. A missing "stream" leaves the request unstreamed,
// while every other key its operation needs must be present.
Request decodeRequest(const QByteArray &cbor)
{
    const MapReader map(readDocument(cbor), QStringLiteral("запрос"));
    Request request;
    request.id = quint64(map.count("id", Int64Max));
    const QString op = map.text("op");
    const auto named = std::find_if(std::begin(opNames), std::end(opNames),
                                    [&](const NamedOp &n) { return op == QLatin1String(n.name); });
    if (named == std::end(opNames))
        fail(QStringLiteral("неизвестная операция \"%1\"").arg(op));
    request.op = named->op;
    if (request.op != Op::Ping && request.op != Op::Cancel)
        request.name = map.text("name");
    if (request.op == Op::Open || request.op == Op::Apply)
        request.params = readParams(map.array("params"));
    if (request.op == Op::Open && map.has("stream"))
        request.stream = map.boolean("stream");
    if (request.op == Op::Apply) {
        const QVariantList delta = map.array("delta");
        for (qsizetype i = 0; i < delta.size(); ++i)
            request.delta.append(atItem("delta", i, [&] { return readDeltaRow(delta.at(i)); }));
    }
    if (request.op == Op::Call)
        request.args = map.array("args");
    return request;
}

// Returns 0 for anything unexpected rather than throwing. Keys must be text, and chunked strings
// are joined. Only an unsigned id up to 2^63-1 is returned, so a negative id gives 0.
quint64 peekRequestId(const QByteArray &cbor)
{
    QCborStreamReader reader(cbor);
    if (!reader.isMap() || !reader.enterContainer())
        return 0;
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        const qint64 before = reader.currentOffset();
        if (!reader.isString())
            return 0;
        QString key;
        auto chunk = reader.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            key += chunk.data;
            chunk = reader.readString();
        }
        if (chunk.status != QCborStreamReader::EndOfString)
            return 0;
        if (reader.lastError() != QCborError::NoError || !reader.hasNext())
            return 0; // a key without its value
        if (key == u"id") {
            if (!reader.isUnsignedInteger())
                return 0;
            const quint64 id = reader.toUnsignedInteger();
            return id <= quint64(Int64Max) ? id : 0;
        }
        // Skipping stays within MaxNesting levels, and the offset must move forward, so a value
        // that cannot be skipped ends the search instead of looping.
        if (!reader.next(MaxNesting) || reader.currentOffset() <= before) // skips the value
            return 0;
    }
    return 0;
}

// A failure always has id, ok and error (3 keys), whatever the operation. Successful counts follow
// the keys written in the switch: ping and cancel 2; apply and call 4; open 5 (fields, rows and
// params).
QByteArray encodeResponse(const Response &response)
{
    static constexpr int keysByOp[] = {2, 5, 4, 4, 2}; // ping, open, apply, call, cancel
    MessageWriter out;
    out.startMap(response.ok ? keysByOp[int(response.op)] : 3);
    out.id(response.id);
    out.boolean("ok", response.ok);
    if (!response.ok) {
        out.text("error", response.error);
        out.endMap();
        return out.bytes();
    }
    switch (response.op) {
    case Op::Ping:
    case Op::Cancel:
        break;
    case Op::Open:
        out.fields(response.packet.fields);
        // Rows are written as plain value arrays; their length and types are checked only when
        // decoding, against the fields.
        out.array("rows", response.packet.rows,
                  [&out](const QVariantList &row) { out.valueList(row); });
        out.params(response.packet.params);
        break;
    case Op::Apply:
        out.integer("errors", response.apply.errorCount);
        out.array("messages", response.apply.errors, [&out](const ApplyError &error) {
            out.startMap(2);
            out.integer("index", error.index);
            out.text("error", error.message);
            out.endMap();
        });
        break;
    case Op::Call:
        out.value("result", response.result);
        out.values("args", response.args);
        break;
    }
    out.endMap();
    return out.bytes();
}

// The caller's op decides which keys are required, so answers must be matched to their request
// before decoding. A failure needs only "error"; other keys are not read.
Response decodeResponse(const QByteArray &cbor, Op op)
{
    const MapReader map(readDocument(cbor), QStringLiteral("ответ"));
    Response response;
    response.op = op;
    response.id = quint64(map.count("id", Int64Max));
    response.ok = map.boolean("ok");
    if (!response.ok) {
        response.error = map.text("error");
        return response;
    }
    switch (op) {
    case Op::Ping:
    case Op::Cancel:
        break;
    case Op::Open:
        response.packet.fields = readFields(map.array("fields"));
        response.packet.rows = readRows(map.array("rows"), response.packet.fields);
        response.packet.params = readParams(map.array("params"));
        break;
    case Op::Apply:
        response.apply.errorCount = int(map.count("errors", IntMax));
        response.apply.errors = readApplyErrors(map.array("messages"));
        break;
    case Op::Call:
        response.result = map.value("result");
        response.args = map.array("args");
        break;
    }
    return response;
}

} // namespace vesk::wire
