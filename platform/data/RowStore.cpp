/*
 * Keeps dataset rows column by column. Each column owns a null-flag vector plus a single value
 * vector chosen by storageOf(), and every vector grows by one on each appendRow() so all stay at
 * m_rowCount entries. setValue() and value() convert between QVariant and that storage, while the
 * typed setters and readers in the header touch the vectors directly. Texts share one table per
 * column, and repeated strings are found by their data address. Date-times are held as local
 * milliseconds from Julian day 0.
 */
#include "RowStore.h"

#include "VeskError.h"

#include <unordered_set>

namespace vesk {

namespace {

enum class Storage { Ints, Floats, Texts, Bytes };

// Boolean, Decimal and DateTime, like Integer and AutoInc, fall to the int vector; setInteger()
// and integerAt() rely on this.
Storage storageOf(FieldType type)
{
    switch (type) {
    case FieldType::Float:
        return Storage::Floats;
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        return Storage::Texts;
    case FieldType::Bytes:
        return Storage::Bytes;
    default:
        return Storage::Ints;
    }
}

constexpr qint64 msecsPerDay = 86400000;

} // namespace

RowStore::RowStore(const QList<FieldDef> &columns)
{
    m_columns.reserve(size_t(columns.size()));
    for (const FieldDef &def : columns)
        m_columns.push_back(Column{def.type, {}, {}, {}, {}, {}});
}

// Only the vector a column actually uses is reserved; its other vectors stay empty.
void RowStore::reserve(int rows)
{
    for (Column &c : m_columns) {
        c.nulls.reserve(size_t(rows));
        switch (storageOf(c.type)) {
        case Storage::Ints: c.ints.reserve(size_t(rows)); break;
        case Storage::Floats: c.floats.reserve(size_t(rows)); break;
        case Storage::Texts: c.texts.reserve(size_t(rows)); break;
        case Storage::Bytes: c.bytes.reserve(size_t(rows)); break;
        }
    }
}

// Each column gets a Null flag and a 0 or empty placeholder, which keeps every vector the same
// length. Returns the new row's index, which is the old count.
int RowStore::appendRow()
{
    for (Column &c : m_columns) {
        c.nulls.push_back(true);
        switch (storageOf(c.type)) {
        case Storage::Ints: c.ints.push_back(0); break;
        case Storage::Floats: c.floats.push_back(0); break;
        case Storage::Texts: c.texts.append(); break;
        case Storage::Bytes: c.bytes.emplace_back(); break;
        }
    }
    return m_rowCount++;
}

namespace {

// Reads the value in place when it already holds the stored type; loading a million rows
// spends most of its time here, and QVariant's generic conversions are many times slower.
template <typename T>
const T *held(const QVariant &value)
{
    // Requires the exact type: for example, an int held for an Integer column misses here and goes
    // through toLongLong().
    return value.metaType() == QMetaType::fromType<T>()
        ? static_cast<const T *>(value.constData())
        : nullptr;
}

} // namespace

void RowStore::setValue(int row, int column, const QVariant &value)
{
    Column &c = m_columns[size_t(column)];
    const size_t r = size_t(row);
    // A Null value stores 0 or an empty text, so the previous value does not linger behind the
    // flag.
    const bool null = !value.isValid() || value.isNull();
    c.nulls[r] = null;
    switch (c.type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (const auto *v = held<qlonglong>(value))
            c.ints[r] = *v;
        else
            c.ints[r] = null ? 0 : value.toLongLong();
        break;
    case FieldType::Boolean:
        c.ints[r] = null ? 0 : (value.toBool() ? 1 : 0);
        break;
    case FieldType::Decimal:
        c.ints[r] = null ? 0 : value.value<Decimal>().units();
        break;
    case FieldType::DateTime:
        // Any time spec is accepted, because localMSecs() converts to local time first.
        if (const auto *v = held<QDateTime>(value))
            c.ints[r] = localMSecs(*v);
        else
            c.ints[r] = null ? 0 : localMSecs(value.toDateTime());
        break;
    case FieldType::Float:
        if (const auto *v = held<double>(value))
            c.floats[r] = *v;
        else
            c.floats[r] = null ? 0 : value.toDouble();
        break;
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        if (const auto *v = held<QString>(value))
            c.texts.set(r, *v);
        else
            c.texts.set(r, null ? QString() : value.toString());
        break;
    case FieldType::Bytes:
        c.bytes[r] = null ? QByteArray() : value.toByteArray();
        break;
    }
}

// Null gives an invalid QVariant. DateTime comes back as a local QDateTime, whatever spec it was
// set with.
QVariant RowStore::value(int row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    const size_t r = size_t(row);
    if (c.nulls[r])
        return QVariant();
    switch (c.type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QVariant(qlonglong(c.ints[r]));
    case FieldType::Boolean:
        return QVariant(c.ints[r] != 0);
    case FieldType::Decimal:
        return QVariant::fromValue(Decimal::fromUnits(c.ints[r]));
    case FieldType::DateTime:
        return QVariant(fromLocalMSecs(c.ints[r]));
    case FieldType::Float:
        return QVariant(c.floats[r]);
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
        return QVariant(c.texts.at(r));
    case FieldType::Bytes:
        return QVariant(c.bytes[r]);
    }
    return QVariant();
}

void RowStore::appendRows(const QList<QVariantList> &rows, int columns)
{
    // Reserves once for the total, instead of growing the vectors per row.
    reserve(rowCount() + int(rows.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QVariantList &row = rows[r];
        // A row of the wrong length throws before it is appended, but rows already appended stay
        // in the store.
        if (row.size() != columns)
            throw VeskError(QStringLiteral("Строка %1 набора данных содержит %2 значений "
                                           "вместо %3")
                                .arg(r + 1)
                                .arg(row.size())
                                .arg(columns));
        const int at = appendRow();
        for (int c = 0; c < columns; ++c) {
            const QVariant &v = row[c];
            // Values already in the column's representation go straight in. Others that are not
            // Null go through normalizeValue(), and a Null in a foreign type keeps appendRow()'s
            // Null.
            if (hasRepresentation(type(c), v))
                setValue(at, c, v);
            else if (!v.isNull())
                setValue(at, c, normalizeValue(type(c), v));
        }
    }
}

qint64 RowStore::byteSize() const
{
    qint64 total = 0;
    for (const Column &c : m_columns) {
        // Counts capacity rather than size; the null flags are counted as bits.
        total += qint64(c.nulls.capacity() / 8 + c.ints.capacity() * sizeof(qint64) +
                        c.floats.capacity() * sizeof(double) +
                        c.bytes.capacity() * sizeof(QByteArray));
        total += c.texts.byteSize();
        for (const QByteArray &bytes : c.bytes) {
            if (!bytes.isEmpty())
                total += qint64(sizeof(QArrayData)) + bytes.capacity();
        }
    }
    return total;
}

// Empty text maps to entry 0 and adds nothing to the table. Otherwise the slot is chosen from the
// character address with the low four bits dropped, modulo 256. If that slot's entry has the same
// data pointer and length, the row reuses it. For example, one QString given to rows 0 and 1
// yields entry 1 for both. Equal texts in separate buffers get separate entries.
void RowStore::Texts::set(size_t row, QString value)
{
    if (value.isEmpty()) {
        m_rows[row] = 0;
        return;
    }
    const size_t slot = (quintptr(value.constData()) >> 4) % m_recent.size();
    const QString &recent = m_table[size_t(m_recent[slot])];
    if (recent.constData() == value.constData() && recent.size() == value.size()) {
        m_rows[row] = m_recent[slot];
        return;
    }
    m_recent[slot] = qint32(m_table.size());
    m_rows[row] = m_recent[slot];
    m_table.push_back(std::move(value));
}

qint64 RowStore::Texts::byteSize() const
{
    qint64 total = qint64(m_rows.capacity() * sizeof(qint32) + m_table.capacity() * sizeof(QString));
    // A text shared by several entries (set again after the recent ones moved on) is held once.
    std::unordered_set<const QChar *> counted;
    for (const QString &text : m_table) {
        // An entry shares a buffer with another only when it was set again after its slot was
        // reused, so the set keeps that buffer from being counted twice.
        if (!text.isEmpty() && counted.insert(text.constData()).second)
            total += qint64(sizeof(QArrayData)) + text.capacity() * 2;
    }
    return total;
}

// Does not check the Null flag; a Null reads as 0, since appendRow() and setValue() leave 0 in its
// place.
double RowStore::numberAt(int row, int column) const
{
    const Column &c = m_columns[size_t(column)];
    switch (c.type) {
    case FieldType::Float:
        return c.floats[size_t(row)];
    case FieldType::Decimal:
        return double(c.ints[size_t(row)]) / double(Decimal::Scale);
    case FieldType::String:
    case FieldType::FixedString:
    case FieldType::Memo:
    case FieldType::Bytes:
        return 0;
    default:
        return double(c.ints[size_t(row)]);
    }
}

qint64 RowStore::localMSecs(const QDateTime &dateTime)
{
    const QDateTime local =
        dateTime.timeSpec() == Qt::LocalTime ? dateTime : dateTime.toLocalTime();
    // For example, local 2000-01-01 00:00:00.500 is 2451545 × 86400000 + 500.
    return local.date().toJulianDay() * msecsPerDay + local.time().msecsSinceStartOfDay();
}

QDateTime RowStore::fromLocalMSecs(qint64 msecs)
{
    // Floors for negative values so the millisecond of day stays in 0..86399999. For example, −1
    // gives day −1 and ms 86399999.
    const qint64 day = msecs >= 0 ? msecs / msecsPerDay : (msecs - msecsPerDay + 1) / msecsPerDay;
    const int ms = int(msecs - day * msecsPerDay);
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms));
}

} // namespace vesk
