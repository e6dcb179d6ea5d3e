/*
 * Handles the operation exchange file. ExportFieldDefs gives the export field layout.
 * LoadExchangeFile or LoadExchangeBytes reads a file into a dataset, and PlanImport checks it and
 * turns its rows into server call arguments, one entry per operation with its goods lines.
 * MissingGoods compares the plan's goods names with the business's goods on the server, and
 * SendImport creates the operations and their lines. The plan's argument lists are built by
 * PlanImport with the business and user slots left empty, so SendImport must fill in these two
 * slots before each call.
 */
#include "OperExchange.h"

#include "ClientDataSet.h"
#include "Field.h"
#include "PacketFile.h"
#include "ServerConnection.h"
#include "VeskError.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Kinds an operation of a file may have; the server refuses others too, but a file with one is
// refused before anything is sent.
bool knownKind(int kind)
{
    // Kinds 0, 1, 2, 4 and 201 are accepted; kind 3 has an icon elsewhere but is refused in a
    // file.
    return kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 201;
}

bool takesGoods(int kind)
{
    // Only kinds 1 and 201 may have rows with goods; PlanImport refuses a goods row of any other
    // kind.
    return kind == 1 || kind == 201;
}

// The fields the import reads; a file without one of them is not an exchange file.
const QStringList &requiredFields()
{
    // Every field here must exist, along with the key field chosen by keyFieldName; field types
    // are not checked.
    static const QStringList fields{QStringLiteral("id_business"),
                                    QStringLiteral("OperVid"),
                                    QStringLiteral("Correct"),
                                    QStringLiteral("OperTypeIn"),
                                    QStringLiteral("CurrencyOperName"),
                                    QStringLiteral("CurrencySysName"),
                                    QStringLiteral("WareName"),
                                    QStringLiteral("PriceOper"),
                                    QStringLiteral("SummSys"),
                                    QStringLiteral("AmountOper"),
                                    QStringLiteral("id_Acc"),
                                    QStringLiteral("id_Acc_Ext"),
                                    QStringLiteral("id_Warehouse"),
                                    QStringLiteral("id_Warehouse_Ext"),
                                    QStringLiteral("id_Manufact"),
                                    QStringLiteral("id_Manufact_Ext"),
                                    QStringLiteral("id_Repr"),
                                    QStringLiteral("SrcName"),
                                    QStringLiteral("ReprName"),
                                    QStringLiteral("Imp_PayBasic"),
                                    QStringLiteral("AccInv_PayAssignment"),
                                    QStringLiteral("OpComment"),
                                    QStringLiteral("Contract"),
                                    QStringLiteral("CtgName"),
                                    QStringLiteral("MeasureName")};
    return fields;
}

QString keyFieldName(const ClientDataSet &data)
{
    // An id_Oper field, if present, is used as the operation key; otherwise id_Vesk_Oper is used.
    return data.findField(QStringLiteral("id_Oper")) ? QStringLiteral("id_Oper")
                                                     : QStringLiteral("id_Vesk_Oper");
}

QVariant valueOf(const ClientDataSet &data, const char *name)
{
    const Field *field = data.findField(QString::fromLatin1(name));
    // A missing field reads as an invalid QVariant, the same as Null for the isNull checks below.
    return field ? field->value() : QVariant();
}

// A whole number from a field of any numeric or text type; none for Null or no number.
std::optional<qint64> wholeNumber(const QVariant &value)
{
    // A number with a fraction, text that is not a number, or a value beyond ±9e15 gives no
    // result. The bound stays under 2^53, so the double holds the integer exactly. For example,
    // "12" and 12.0 give 12, while 12.5 gives none.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || number != std::floor(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

QVariant nameOrNull(const ClientDataSet &data, const char *idField, const char *nameField)
{
    // The name is sent only when its id field is set; a row without the id sends Null, even if the
    // name field has text.
    return valueOf(data, idField).isNull() ? QVariant() : valueOf(data, nameField);
}

bool isEmptyText(const QVariant &value)
{
    // Whitespace-only text counts as empty, so such a WareName does not start a goods line.
    return value.isNull() || value.toString().trimmed().isEmpty();
}

// One usable file row: its operation key, its position among the rows read, its kind, the
// operation arguments and an optional goods line.
struct PlannedRow
{
    qint64 key;
    int order;
    int kind;
    QVariantList args;
    QVariantList line; // empty: no goods line
};

} // namespace

// Thrown by PlanImport when a row's id_business differs from the first row's value.
MixedBusinessesError::MixedBusinessesError()
    : VeskError(
          QStringLiteral("В списке присутствуют операции из разных бизнесов. Импорт невозможен."))
{}

QList<FieldDef> ExportFieldDefs()
{
    using T = FieldType;
    // Every export field is built with the same last FieldDef member set to false; size 0 is used
    // for non-string types.
    const auto f = [](const char *name, FieldType type, int size = 0) {
        return FieldDef{QString::fromLatin1(name), type, size, false};
    };
    QList<FieldDef> defs{f("id_Vesk_Oper", T::Integer),
                         f("OperVid", T::Integer),
                         f("id_UserCreator", T::Integer),
                         f("CreatorFIO", T::String, 152),
                         f("id_business", T::Integer),
                         f("BusinessName", T::String, 50),
                         f("BusinessNum", T::String, 5),
                         f("DateLocal", T::DateTime),
                         f("Correct", T::Boolean),
                         f("OperTypeIn", T::Boolean),
                         f("Id_CurrencyOper", T::Integer),
                         f("CurrencyOperName", T::String, 30),
                         f("CurrencyOperShortName", T::String, 10),
                         f("AmountOper", T::Float),
                         f("AmountOper2", T::Float),
                         f("PriceOper", T::Float),
                         f("id_Measure", T::Integer),
                         f("MeasureName", T::String, 50),
                         f("Id_CurrencySys", T::Integer),
                         f("CurrencySysName", T::String, 30),
                         f("CurrencySysShortName", T::String, 10),
                         f("SummSys", T::Float),
                         f("id_Acc", T::Integer)};
    // Str1..Str15 (text, 100) and then Dig1..Dig15 (float) sit between id_Acc and id_Warehouse, so
    // the field order of the export is fixed by this sequence.
    for (int i = 1; i <= 15; ++i)
        defs.append({QStringLiteral("Str%1").arg(i), T::String, 100, false});
    for (int i = 1; i <= 15; ++i)
        defs.append({QStringLiteral("Dig%1").arg(i), T::Float, 0, false});
    defs += {f("id_Warehouse", T::Integer),
             f("id_Manufact", T::Integer),
             f("SrcName", T::String, 50),
             f("id_Repr", T::Integer),
             f("id_Acc_Ext", T::Integer),
             f("id_Warehouse_Ext", T::Integer),
             f("id_Manufact_Ext", T::Integer),
             f("ReprName", T::String, 255),
             f("ReprWHName", T::String, 10),
             f("id_Goods", T::Integer),
             f("id_Raw", T::Integer),
             f("id_ExtRaw", T::Integer),
             f("id_Service", T::Integer),
             f("WareName", T::String, 255),
             f("id_Vesk_Oper_Ext", T::Integer),
             f("id_DocType", T::Integer),
             f("Imp_PayBasic", T::String, 1000),
             f("AccInv_PayAssignment", T::String, 1000),
             f("Contract", T::String, 1000),
             f("CheckDate", T::DateTime),
             f("ID_Main", T::Integer),
             f("DateVized", T::DateTime),
             f("Vized", T::Boolean),
             f("OpComment", T::String, 1000),
             f("Sended", T::Boolean),
             f("SummOper", T::Float),
             f("TypeName", T::String, 30),
             f("CtgName", T::String, 8000),
             f("is_Mirr", T::Boolean),
             f("Koeff", T::Integer),
             f("FormalDistribName", T::String, 255),
             f("FuncDistribName", T::String, 255),
             f("KoeffName", T::String, 50),
             f("OperNum", T::String, 255)};
    return defs;
}

QSet<QString> ImportPlan::goodsNames() const
{
    // Index 1 of a goods line is the trimmed ware name placed there by PlanImport; duplicate names
    // across operations collapse into one.
    QSet<QString> names;
    for (const ImportOperation &operation : operations) {
        for (const QVariantList &line : operation.lines)
            names.insert(line.at(1).toString().trimmed());
    }
    return names;
}

void LoadExchangeFile(ClientDataSet &data, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw VeskError(QStringLiteral("Не удалось открыть файл «%1»: %2")
                            .arg(QFileInfo(path).fileName(), file.errorString()));
    }
    // The size is checked before readAll, so a file over maxPacketFileSize is refused without
    // being read into memory.
    if (file.size() > maxPacketFileSize)
        throw VeskError(QStringLiteral("Файл «%1» слишком велик").arg(QFileInfo(path).fileName()));
    LoadExchangeBytes(data, file.readAll(), QFileInfo(path).fileName());
}

void LoadExchangeBytes(ClientDataSet &data, const QByteArray &bytes, const QString &fileName)
{
    // Closing and clearing the fields first stops fields from a previously loaded file from
    // surviving into the new one.
    data.close();
    data.clearFields();
    try {
        data.loadFromBytes(bytes);
    } catch (const VeskError &error) {
        // The loader's own message is kept after the note that the file is not an exchange file.
        throw VeskError(QStringLiteral("Файл «%1» не является файлом обмена операциями. %2")
                            .arg(fileName, error.message()));
    }
}

ImportPlan PlanImport(ClientDataSet &data, const std::function<void(int, int)> &progress)
{
    QStringList missing;
    // All missing fields are collected and reported in one message, rather than stopping at the
    // first.
    for (const QString &name : requiredFields() + QStringList{keyFieldName(data)}) {
        if (!data.findField(name))
            missing.append(name);
    }
    if (!missing.isEmpty()) {
        throw VeskError(QStringLiteral("Файл не является файлом обмена операциями: в нем нет "
                                       "полей %1")
                            .arg(missing.join(QStringLiteral(", "))));
    }
    const QString key = keyFieldName(data);
    ImportPlan plan;
    // The progress total is the full record count, caption rows included.
    plan.rowCount = data.recordCount();
    QList<PlannedRow> rows;
    int row = 0;
    const bool hasKoeff = data.findField(QStringLiteral("Koeff"));
    // row is zero-based; messages show row + 1.
    for (data.first(); !data.eof(); data.next(), ++row) {
        // Progress is reported before a row is checked, so the last call before an error names the
        // failing row.
        if (progress)
            progress(row + 1, plan.rowCount);
        const QVariant business = valueOf(data, "id_business");
        if (row == 0) {
            // The first row sets the business, and every later row must carry an equal QVariant,
            // otherwise the whole import is refused.
            plan.business = business;
        } else if (business != plan.business) {
            throw MixedBusinessesError();
        }
        const auto id = wholeNumber(data.fieldByName(key)->value());
        if (!id) {
            throw VeskError(
                QStringLiteral("Строка %1 файла: не указан номер операции").arg(row + 1));
        }
        const QVariant kindValue = valueOf(data, "OperVid");
        // The caption rows of the export carry the names of the extra values, not operations.
        if (*id == CaptionRowKey && kindValue.isNull())
            continue;
        const auto kind = wholeNumber(kindValue);
        if (!kind || !knownKind(int(*kind))) {
            throw VeskError(QStringLiteral("Операция %1: неизвестный вид операции «%2»")
                                .arg(*id)
                                .arg(kindValue.toString()));
        }
        const QVariant wareName = valueOf(data, "WareName");
        const bool isLine = !isEmptyText(wareName);
        // A non-blank WareName makes the row a goods line, which is allowed only for kinds 1 and
        // 201.
        if (isLine && !takesGoods(int(*kind))) {
            throw VeskError(QStringLiteral("Операция %1: у операции этого вида не бывает "
                                           "товаров («%2»)")
                                .arg(*id)
                                .arg(wareName.toString()));
        }
        const auto distribution = [&](const char *name) {
            // Optional distribution fields send 0 when the file lacks them and the field value
            // (possibly Null) when it has them.
            return data.findField(QString::fromLatin1(name)) ? valueOf(data, name) : QVariant(0);
        };
        PlannedRow planned{*id, row, int(*kind), {}, {}};
        // Slots 0 (business) and 2 (user) are Null here and filled in by SendImport. On a goods
        // row, price and sum are Null here because they travel in the line instead.
        planned.args = {QVariant(),
                        int(*kind),
                        QVariant(),
                        valueOf(data, "Correct").toBool(),
                        valueOf(data, "OperTypeIn").toBool(),
                        valueOf(data, "CurrencyOperName"),
                        isLine ? QVariant() : valueOf(data, "PriceOper"),
                        valueOf(data, "CurrencySysName"),
                        isLine ? QVariant() : valueOf(data, "SummSys"),
                        nameOrNull(data, "id_Acc", "SrcName"),
                        nameOrNull(data, "id_Acc_Ext", "ReprName"),
                        nameOrNull(data, "id_Warehouse", "SrcName"),
                        nameOrNull(data, "id_Warehouse_Ext", "ReprName"),
                        nameOrNull(data, "id_Manufact", "SrcName"),
                        nameOrNull(data, "id_Manufact_Ext", "ReprName"),
                        nameOrNull(data, "id_Repr", "ReprName"),
                        valueOf(data, "Imp_PayBasic"),
                        valueOf(data, "AccInv_PayAssignment"),
                        valueOf(data, "OpComment"),
                        valueOf(data, "Contract"),
                        hasKoeff ? QVariant(valueOf(data, "Koeff").toInt()) : QVariant(0),
                        distribution("FormalDistribName"),
                        distribution("FuncDistribName")};
        if (isLine) {
            // Line layout: category, trimmed ware name, measure, amount, price, sum; SendImport
            // adds the new operation id in front.
            planned.line = {valueOf(data, "CtgName"),     wareName.toString().trimmed(),
                            valueOf(data, "MeasureName"), valueOf(data, "AmountOper"),
                            valueOf(data, "PriceOper"),   valueOf(data, "SummSys")};
        }
        rows.append(std::move(planned));
    }
    // A stable sort groups rows by key and keeps file order within each key, so the first row of
    // an operation supplies its arguments.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PlannedRow &a, const PlannedRow &b) { return a.key < b.key; });
    // Example: rows with keys 5 (ware a), 3, 5 (ware b) become operation 3 with no lines and
    // operation 5 with lines a and b, using the arguments of the first key-5 row. Later rows with
    // the same key add only their goods line.
    for (PlannedRow &planned : rows) {
        if (plan.operations.isEmpty() || plan.operations.last().key != planned.key)
            plan.operations.append({planned.key, planned.args, {}});
        if (!planned.line.isEmpty())
            plan.operations.last().lines.append(planned.line);
    }
    // A file holding only caption rows, or no rows at all, is refused.
    if (plan.operations.isEmpty())
        throw VeskError(QStringLiteral("В файле нет операций"));
    return plan;
}

QStringList MissingGoods(ServerConnection &connection, const QVariant &business,
                         const ImportPlan &plan)
{
    const QSet<QString> wanted = plan.goodsNames();
    // With no goods lines in the plan, the server is not queried.
    if (wanted.isEmpty())
        return {};
    // The provider is opened with the business set, the category Null and an empty name; the names
    // come from whatever rows it returns.
    const DataPacket goods =
        connection.openProvider(QStringLiteral("dsFindGoods"),
                                {{QStringLiteral("@RETURN_VALUE"), FieldType::Integer, QVariant()},
                                 {QStringLiteral("@id_business"), FieldType::Integer, business},
                                 {QStringLiteral("@id_Ctg"), FieldType::Integer, QVariant()},
                                 {QStringLiteral("@Name"), FieldType::String, QString()}});
    // The name column is matched case-insensitively. If none matches, the index stays -1, each row
    // reads as empty text, and every wanted non-empty name is reported missing.
    int nameColumn = -1;
    for (int i = 0; i < goods.fields.size(); ++i) {
        if (goods.fields[i].name.compare(QStringLiteral("Name"), Qt::CaseInsensitive) == 0)
            nameColumn = i;
    }
    QSet<QString> present;
    for (const QVariantList &row : goods.rows)
        present.insert(row.value(nameColumn).toString().trimmed());
    QStringList missing;
    for (const QString &name : wanted) {
        // The match is exact after trimming on both sides, so names that differ only in letter
        // case count as missing.
        if (!present.contains(name))
            missing.append(name);
    }
    // Sorted so the list of missing goods is shown in a stable alphabetical order.
    missing.sort();
    return missing;
}

QList<qint64> SendImport(ServerConnection &connection, const QVariant &business,
                         const QVariant &userId, const ImportPlan &plan,
                         const std::function<void(int, int)> &progress)
{
    QList<qint64> ids;
    int done = 0;
    // Operations are sent in ascending key order, as PlanImport left them, and progress counts
    // operations, not file rows.
    for (const ImportOperation &operation : plan.operations) {
        if (progress)
            progress(++done, int(plan.operations.size()));
        QVariantList args = operation.args;
        // The plan's arguments are copied and the business and user slots are set on the copy, so
        // the plan itself stays unchanged.
        args[0] = business;
        args[2] = userId;
        const QVariant created = connection.call(QStringLiteral("DCh_Oper_Vesk"), args);
        const qint64 id = created.toLongLong();
        // A reply of zero, a negative value, or one that does not convert to a number counts as
        // failure. This function opens no transaction of its own, and the ids created before a
        // failure are not returned.
        if (id <= 0)
            throw VeskError(QStringLiteral("Ошибка при импорте операций"));
        ids.append(id);
        for (const QVariantList &line : operation.lines) {
            // Each goods line is sent with the new operation's id prepended; only a reply of -1
            // counts as failure for a line.
            QVariantList lineArgs = QVariantList{id} + line;
            if (connection.call(QStringLiteral("DCh_OperWare_Vesk"), lineArgs).toInt() == -1)
                throw VeskError(QStringLiteral("Ошибка при импорте данных"));
        }
    }
    return ids;
}

} // namespace vesk
