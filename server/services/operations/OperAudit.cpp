// The history of operations: every add, edit, line change, visa and deletion writes the
// fields it changed, with their old and new values as text, in the transaction of the change.
#include "Operations_p.h"

#include "Database.h"
#include "ServerSession.h"

namespace vesk::server::operations {

namespace {

// The caption labels the field in the audit rows. The type drives both the read and the text form.
// The pointers must outlive every list that holds them.
struct AuditColumn
{
    const char *column;
    const char *caption;
    FieldType type;
};

// Null and invalid values give an empty string, which audit() stores as NULL. Dates are written
// day first, down to seconds.
QString valueText(const QVariant &value, FieldType type)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (type) {
    case FieldType::Decimal:
        return value.value<Decimal>().toString();
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case FieldType::DateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    default:
        return value.toString();
    }
}

// Table, id column and column names are spliced into the SQL text, so they come only from the
// lists in this file. A missing row gives an empty snapshot. Otherwise each caption, with its
// prefix, is paired with the value's text in column order.
Snapshot snapshot(Database &db, const QString &table, const QString &idColumn, qint64 id,
                  const QList<AuditColumn> &columns, const QString &prefix)
{
    QStringList names;
    QList<FieldType> types;
    for (const AuditColumn &column : columns) {
        names.append(QString::fromLatin1(column.column));
        types.append(column.type);
    }
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(names.join(QStringLiteral(", ")), table, idColumn),
                {id}, types);
    Snapshot values;
    if (rows.isEmpty())
        return values;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        values.append({prefix + QString::fromUtf8(columns[i].caption),
                       valueText(rows[0][i], columns[i].type)});
    }
    return values;
}

} // namespace

// The header fields come first, then every extra slot. The length is the same for every operation,
// so audit() can compare two snapshots position by position.
Snapshot headerSnapshot(Database &db, qint64 operation)
{
    using T = FieldType;
    static const QList<AuditColumn> header{
        {"oper_vid", "Вид операции", T::Integer},
        {"id_business", "Бизнес", T::Integer},
        {"correct", "Коррекция", T::Boolean},
        {"oper_type_in", "Приходная", T::Boolean},
        {"id_cur_oper", "Валюта", T::Integer},
        {"price_oper", "Сумма", T::Decimal},
        {"id_cur_sys", "Зачетная валюта", T::Integer},
        {"summ_sys", "Зачетная сумма", T::Decimal},
        {"summ_oper", "Сумма операции", T::Decimal},
        {"id_acc", "Счет", T::Integer},
        {"id_warehouse", "Склад", T::Integer},
        {"id_manufact", "Производство", T::Integer},
        {"id_repr", "Представитель", T::Integer},
        {"id_acc_ext", "Чужой счет", T::Integer},
        {"id_warehouse_ext", "Чужой склад", T::Integer},
        {"id_manufact_ext", "Чужое производство", T::Integer},
        {"koeff", "Суть операции", T::Integer},
        {"id_formal_distrib", "Формальное распределение", T::Integer},
        {"id_func_distrib", "Функциональное распределение", T::Integer},
        {"id_doc_type", "Тип документа", T::Integer},
        {"imp_pay_basic", "Осн. платежа/накладная", T::String},
        {"acc_inv_pay_assignment", "Пл. поручение/Счет фактура", T::String},
        {"contract", "Договор", T::String},
        {"op_comment", "Комментарий", T::String},
        {"id_vesk_oper_ext", "Резервирование", T::Integer},
        {"check_date", "Виза", T::DateTime},
        {"deleted", "Удалена", T::Boolean},
    };
    static const QList<AuditColumn> extra = [] {
        // The strings are kept in a static list so the constData() pointers stored in the columns
        // stay valid.
        static QList<QByteArray> names; // the captions live as long as the program
        QList<AuditColumn> columns;
        const std::array<std::pair<const char *, const char *>, 3> families{
            {{"dig", "Число "}, {"str", "Строка "}, {"date", "Дата "}}};
        const std::array<FieldType, 3> types{T::Decimal, T::String, T::DateTime};
        for (int family = 0; family < 3; ++family) {
            for (int slot = 1; slot <= ExtraSlots; ++slot) {
                names.append(QByteArray(families[family].first) + QByteArray::number(slot));
                names.append(QByteArray(families[family].second) + QByteArray::number(slot));
            }
        }
        // Entries alternate between column and caption. i / (2 * ExtraSlots) gives the family:
        // with 15 slots, i from 0 to 29 is Decimal, 30 to 59 is String, and 60 to 89 is DateTime.
        for (qsizetype i = 0; i < names.size(); i += 2)
            columns.append({names[i].constData(), names[i + 1].constData(),
                            types[i / (2 * ExtraSlots)]});
        return columns;
    }();
    Snapshot values = snapshot(db, QStringLiteral("vesk_oper"), QStringLiteral("id_vesk_oper"),
                               operation, header, QString());
    Snapshot extraValues = snapshot(db, QStringLiteral("oper_ext_data"),
                                    QStringLiteral("id_vesk_oper"), operation, extra, QString());
    // Keeping the empty entries means a first save of extra values shows up as changes from empty.
    if (extraValues.isEmpty()) { // no row yet: every value empty
        for (const AuditColumn &column : extra)
            extraValues.append({QString::fromUtf8(column.caption), QString()});
    }
    return values + extraValues;
}

// The prefix carries the line id, so fields of different lines never share a name. A missing line
// gives an empty snapshot, so an added or removed line compares against nothing.
Snapshot lineSnapshot(Database &db, qint64 line)
{
    using T = FieldType;
    static const QList<AuditColumn> columns{
        {"id_goods", "товар", T::Integer},         {"id_measure", "ед. изм.", T::Integer},
        {"amount_oper", "кол-во", T::Decimal},     {"price_oper", "цена", T::Decimal},
        {"summ_oper", "сумма", T::Decimal},        {"summ_sys", "зачтено", T::Decimal},
    };
    return snapshot(db, QStringLiteral("vesk_oper_ware"), QStringLiteral("id_vesk_oper_ware"),
                    line, columns, QStringLiteral("Строка %1: ").arg(line));
}

// Entries are matched by position, taking the field name from after when it exists there. Only
// entries whose text differs become rows. Empty values are stored as NULL and others are cut to
// 1000 characters. All rows of one call share the user and the time.
void audit(ServerSession &session, qint64 operation, const QString &action,
           const Snapshot &before, const Snapshot &after)
{
    const QVariant user = session.userId();
    const QVariant now = QDateTime::currentDateTime();
    QList<QVariantList> rows;
    const auto text = [](const QString &value) {
        return value.isEmpty() ? QVariant() : QVariant(value.left(1000));
    };
    // With no fields at all, a single row records the action alone.
    if (before.isEmpty() && after.isEmpty())
        rows.append({operation, user, now, action, QVariant(), QVariant(), QVariant()});
    const qsizetype count = std::max(before.size(), after.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString field = i < after.size() ? after[i].first : before[i].first;
        const QString oldValue = i < before.size() ? before[i].second : QString();
        const QString newValue = i < after.size() ? after[i].second : QString();
        if (oldValue != newValue)
            rows.append({operation, user, now, action, field, text(oldValue), text(newValue)});
    }
    // One statement for the whole change, however many fields it touched.
    constexpr qsizetype Chunk = 100;
    // Rows go out in groups of up to Chunk. 250 changed fields give three inserts of 100, 100 and
    // 50 rows, and no rows give no insert.
    for (qsizetype first = 0; first < rows.size(); first += Chunk) {
        QStringList groups;
        QVariantList values;
        for (qsizetype i = first; i < std::min(rows.size(), first + Chunk); ++i) {
            groups.append(QStringLiteral("(?, ?, ?, ?, ?, ?, ?)"));
            values += rows[i];
        }
        session.db().run(QStringLiteral("INSERT INTO oper_audit (id_vesk_oper, id_user, "
                                        "changed_at, action, field, old_value, new_value) "
                                        "VALUES ") +
                             groups.join(QStringLiteral(", ")),
                         values);
    }
}

} // namespace vesk::server::operations
