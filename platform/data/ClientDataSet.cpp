/*
 * Keeps rows in memory in a RowStore that is loaded from a server provider, a packet or a packet
 * file, with calculated fields held as extra columns after the stored ones. Three vectors of store
 * row numbers give the views: m_natural is load order with posts and deletes applied, m_order is
 * that sorted by the current index, and m_visible is m_order after the filter, with m_current a
 * position in m_visible. Editing goes through edit, insert or append, then post or cancel, and
 * keeps a status per row, saved originals and a change log; delta, applyUpdates and saveToBytes
 * read these, and mergeChangeLog accepts them. Views learn of changes through reset, row and
 * current-row signals, which disableControls holds back until enableControls.
 */
#include "ClientDataSet.h"

#include "FilterExpression.h"
#include "PacketFile.h"
#include "PacketFileWriter.h"
#include "RowStore.h"
#include "ServerConnection.h"
#include "VeskError.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <numeric>

namespace vesk {

namespace {

// Every lookup of params, fields and indexes uses this, so "Qty" and "QTY" name the same thing.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isText(FieldType type)
{
    return type == FieldType::String || type == FieldType::FixedString || type == FieldType::Memo;
}

// Invalid and null values both become a null QVariant; a value already in the field type's
// representation passes as is, and any other goes through normalizeValue, which may throw
// VeskError (locate catches that).
QVariant toRepresentation(FieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    return hasRepresentation(type, value) ? value : normalizeValue(type, value);
}

// Example: "A; ;B;" gives ["A", "B"]; parts that are blank after trimming are dropped.
QStringList splitFieldList(const QString &fields)
{
    QStringList names;
    for (const QString &part : fields.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Sort keys of one index field, extracted once per sort.
struct SortKey
{
    // For each field, only one of ints, floats and texts is sized, chosen by type; for Bytes none
    // is, so two non-null values of such a field compare equal. All vectors are indexed by
    // position in m_natural, not by store row.
    FieldType type = FieldType::Integer;
    std::vector<char> nulls;
    std::vector<qint64> ints;
    std::vector<double> floats;
    std::vector<QString> texts;
};

// Null sorts before any value: a null and b not gives 0 - 1 = -1, and both null gives 0. With a
// descending index sortRows flips the result, so nulls then come last.
int compareKey(const SortKey &k, size_t a, size_t b)
{
    if (k.nulls[a] || k.nulls[b])
        return int(k.nulls[b]) - int(k.nulls[a]); // Null first
    if (!k.ints.empty())
        return k.ints[a] < k.ints[b] ? -1 : (k.ints[a] > k.ints[b] ? 1 : 0);
    if (!k.floats.empty())
        return k.floats[a] < k.floats[b] ? -1 : (k.floats[a] > k.floats[b] ? 1 : 0);
    if (!k.texts.empty())
        return k.texts[a].compare(k.texts[b]);
    return 0;
}

} // namespace

// The decimal type is registered before any value of that type can be stored or compared in a
// QVariant.
ClientDataSet::ClientDataSet(QObject *parent) : QObject(parent)
{
    registerDecimalType();
}

ClientDataSet::~ClientDataSet() = default;

// --- parameters ---------------------------------------------------------------------------

Param &ClientDataSet::addParam(const QString &name, FieldType type, const QVariant &value)
{
    // A second add of the same name, in any letter case, overwrites its type and value in place
    // rather than adding a duplicate.
    if (Param *p = findParam(name)) {
        p->type = type;
        p->value = value;
        return *p;
    }
    m_params.append(Param{name, type, value});
    return m_params.last();
}

Param *ClientDataSet::findParam(const QString &name)
{
    for (Param &p : m_params) {
        if (sameName(p.name, name))
            return &p;
    }
    return nullptr;
}

// Unlike findParam, a missing name throws VeskError instead of returning null.
Param &ClientDataSet::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw VeskError(QStringLiteral("Параметр «%1» не найден").arg(name));
}

void ClientDataSet::setParamValue(const QString &name, const QVariant &value)
{
    paramByName(name).value = value;
}

// --- fields -------------------------------------------------------------------------------

Field *ClientDataSet::addField(const FieldDef &def, bool calculated)
{
    // Fields can only change while the dataset is closed, and names must be unique regardless of
    // case.
    if (isActive())
        throw VeskError(QStringLiteral("Нельзя добавить поле «%1» в открытый набор данных")
                            .arg(def.name));
    if (findField(def.name))
        throw VeskError(QStringLiteral("Поле «%1» уже есть в наборе данных").arg(def.name));
    m_fields.push_back(std::make_unique<Field>(this, def, calculated));
    // A field's index is its column in the store; the order set here lasts only until the next
    // load, when rebuildFields puts stored fields first.
    m_fields.back()->m_index = int(m_fields.size()) - 1;
    return m_fields.back().get();
}

Field *ClientDataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    // Calculated fields are not read-only, so an OnCalcFields handler can write them through
    // setFieldValue.
    return addField(FieldDef{name, type, size, false}, true);
}

void ClientDataSet::clearFields()
{
    if (isActive())
        throw VeskError(QStringLiteral("Нельзя удалить поля открытого набора данных"));
    m_fields.clear();
}

Field *ClientDataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (sameName(f->fieldName(), name))
            return f.get();
    }
    return nullptr;
}

Field *ClientDataSet::fieldByName(const QString &name) const
{
    if (Field *f = findField(name))
        return f;
    throw VeskError(QStringLiteral("Поле «%1» не найдено").arg(name));
}

QStringList ClientDataSet::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->fieldName();
    return names;
}

// Stored fields only; packets, deltas and saved files are built from these, never from calculated
// ones.
QList<FieldDef> ClientDataSet::fieldDefs() const
{
    QList<FieldDef> defs;
    for (const auto &f : m_fields) {
        if (!f->isCalculated())
            defs << f->def();
    }
    return defs;
}

QList<FieldDef> ClientDataSet::allFieldDefs() const
{
    QList<FieldDef> defs;
    for (const auto &f : m_fields)
        defs << f->def();
    return defs;
}

// Matches the incoming definitions by name against the existing stored fields, so Field objects
// for kept names, and pointers to them, survive a reload. Example: fields [A, B, Calc] and defs
// [B, C] give [B (same object), C (new), Calc] with indexes 0, 1, 2, and A is destroyed with the
// old vector. Moved-from entries are left null, hence the null checks.
void ClientDataSet::rebuildFields(const QList<FieldDef> &defs)
{
    std::vector<std::unique_ptr<Field>> fields;
    for (const FieldDef &def : defs) {
        auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &f) {
            return f && !f->isCalculated() && sameName(f->fieldName(), def.name);
        });
        if (it != m_fields.end()) {
            // A field marked read-only locally stays read-only even when the server's definition
            // allows changes.
            const bool localReadOnly = (*it)->isReadOnly();
            (*it)->m_def = def;
            (*it)->m_def.readOnly = def.readOnly || localReadOnly;
            fields.push_back(std::move(*it));
        } else {
            fields.push_back(std::make_unique<Field>(this, def, false));
        }
    }
    // Calculated fields follow all stored ones in their old order, which dataFieldCount and
    // storeColumns rely on.
    for (auto &f : m_fields) {
        if (f && f->isCalculated())
            fields.push_back(std::move(f));
    }
    m_fields = std::move(fields);
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
}

// --- open and close -----------------------------------------------------------------------

void ClientDataSet::open()
{
    // Opening an active dataset does nothing; a provider name and a connection are both required.
    if (isActive())
        return;
    if (!m_connection || m_providerName.isEmpty())
        throw VeskError(QStringLiteral("Для набора данных «%1» не задан провайдер")
                            .arg(objectName()));
    // The connection builds the store through this callback, so calculated columns are added
    // before any row arrives.
    ColumnPacket packet = m_connection->openColumns(
        m_providerName, m_params,
        [this](const QList<FieldDef> &defs) {
            return std::make_unique<RowStore>(storeColumns(defs));
        });
    // Output parameters update the matching ones by name, and unknown ones are appended.
    for (const Param &out : packet.params) {
        if (Param *p = findParam(out.name))
            p->value = out.value;
        else
            m_params.append(out);
    }
    loadStore(packet.fields, std::move(packet.store));
}

void ClientDataSet::close()
{
    if (!isActive())
        return;
    beginReset();
    m_state = State::Inactive;
    clearRows();
    endReset();
    Q_EMIT stateChanged();
}

// Pending edits are posted first; the cursor is restored by position, not by record, so after a
// reload it stands at the same ordinal, which may be a different row. Controls stay disabled so
// views get a single reset, and on error they are enabled again before the exception goes on.
void ClientDataSet::refresh()
{
    checkActive();
    checkBrowse();
    const int pos = m_current;
    disableControls();
    try {
        close();
        open();
        if (pos >= 0 && pos < int(m_visible.size()))
            setCurrent(pos);
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

void ClientDataSet::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

// Makes an empty active dataset from the fields defined by hand; at least one field is required.
void ClientDataSet::createDataSet()
{
    if (m_fields.empty())
        throw VeskError(QStringLiteral("Для набора данных «%1» не определены поля")
                            .arg(objectName()));
    if (isActive())
        close();
    loadRows(fieldDefs(), {});
}

void ClientDataSet::loadPacket(const DataPacket &packet)
{
    loadRows(packet.fields, packet.rows);
}

// A conversion failure in appendRows throws before loadStore, so the old data and state are left
// as they were.
void ClientDataSet::loadRows(const QList<FieldDef> &defs, const QList<QVariantList> &rows)
{
    // Everything is checked and converted before the dataset is touched.
    auto store = std::make_unique<RowStore>(storeColumns(defs));
    store->appendRows(rows, int(defs.size()));
    loadStore(defs, std::move(store));
}

// Every loaded row starts Original, natural order is 0..n-1, the filter is parsed again, an index
// whose fields are gone is dropped, all calculated fields are computed and the cursor goes to the
// first visible row.
void ClientDataSet::loadStore(const QList<FieldDef> &defs, std::unique_ptr<RowStore> store)
{
    beginReset();
    if (isActive()) {
        m_state = State::Inactive;
        clearRows();
    }
    rebuildFields(defs);
    m_store = std::move(store);
    m_rowStatus.assign(size_t(m_store->rowCount()), Status::Original);
    m_natural.resize(size_t(m_store->rowCount()));
    std::iota(m_natural.begin(), m_natural.end(), 0);
    m_state = State::Browse;
    m_filterExpr.reset();
    // The filter is parsed against the new fields, since the text may name fields that no longer
    // exist.
    try {
        if (m_filtered)
            m_filterExpr = parseFilter();
    } catch (const VeskError &) {
        m_filtered = false; // the rows stay usable; the bad filter is dropped
    }
    if (!m_indexName.isEmpty() && !currentIndexValid())
        m_indexName.clear();
    recalcAll();
    rebuildView();
    Q_EMIT stateChanged();
}

// Store column c then matches field index c, since rebuildFields also lists stored fields first
// and calculated ones after.
QList<FieldDef> ClientDataSet::storeColumns(const QList<FieldDef> &dataDefs) const
{
    QList<FieldDef> columns = dataDefs;
    for (const auto &f : m_fields) {
        if (f->isCalculated())
            columns << f->def();
    }
    return columns;
}

// Drops the store and all row bookkeeping, including unapplied changes; fields and params are
// kept.
void ClientDataSet::clearRows()
{
    m_store.reset();
    m_rowStatus.clear();
    m_originals.clear();
    m_log.clear();
    m_natural.clear();
    m_order.clear();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_editRow = -1;
    m_backup.clear();
    m_bufferModified = false;
    m_filterExpr.reset();
}

// Rows come in m_natural order with their current values, so inserted rows are included and
// deleted ones left out, and no change information is kept.
DataPacket ClientDataSet::toPacket() const
{
    DataPacket packet;
    packet.params = m_params;
    packet.fields = fieldDefs();
    if (!m_store)
        return packet;
    const int dataCount = int(packet.fields.size());
    packet.rows.reserve(qsizetype(m_natural.size()));
    for (int row : m_natural) {
        QVariantList values;
        values.reserve(dataCount);
        for (int c = 0; c < dataCount; ++c)
            values << m_store->value(row, c);
        packet.rows << values;
    }
    return packet;
}

// A pending edit is cancelled, not posted; the reload also drops the change log.
void ClientDataSet::emptyDataSet()
{
    checkActive();
    if (m_state != State::Browse)
        cancel();
    loadRows(fieldDefs(), {});
}

// --- view building ------------------------------------------------------------------------

void ClientDataSet::rebuildView()
{
    // One reset covers the whole rebuild, so views do not see the row vectors half rebuilt.
    beginReset();
    sortRows();
    filterRows();
    // The cursor always goes to the first visible row, or -1 when none is visible.
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    endReset();
    scrolled();
}

// Without an index, or before a store exists, the order is natural. Otherwise each index field's
// keys are read from the store once into vectors, so the comparator does no store lookups; index
// fields missing from the dataset are skipped.
void ClientDataSet::sortRows()
{
    const IndexDef *index = currentIndex();
    if (!index || !m_store) {
        m_order = m_natural;
        return;
    }
    const size_t n = m_natural.size();
    std::vector<SortKey> keys;
    for (const QString &name : index->fields) {
        const Field *f = findField(name);
        if (!f)
            continue;
        const int c = f->index();
        SortKey k;
        k.type = f->dataType();
        k.nulls.resize(n);
        // Float and Decimal compare as doubles, texts as strings, case-folded when the index is
        // case-insensitive, and every other non-Bytes type as integers.
        if (isText(k.type))
            k.texts.resize(n);
        else if (k.type == FieldType::Float || k.type == FieldType::Decimal)
            k.floats.resize(n);
        else if (k.type != FieldType::Bytes)
            k.ints.resize(n);
        for (size_t p = 0; p < n; ++p) {
            const int row = m_natural[p];
            k.nulls[p] = m_store->isNull(row, c);
            if (k.nulls[p])
                continue;
            if (!k.texts.empty())
                k.texts[p] = index->caseInsensitive ? m_store->textAt(row, c).toCaseFolded()
                                                    : m_store->textAt(row, c);
            else if (!k.floats.empty())
                k.floats[p] = m_store->numberAt(row, c);
            else if (!k.ints.empty())
                k.ints[p] = m_store->integerAt(row, c);
        }
        keys.push_back(std::move(k));
    }
    std::vector<int> positions(n);
    std::iota(positions.begin(), positions.end(), 0);
    const bool desc = index->descending;
    // Positions in m_natural are sorted rather than store rows. Example: a descending index on Qty
    // with natural rows [r5 Qty 3, r2 Qty 7, r9 Qty 3] gives positions [1, 0, 2] and m_order [r2,
    // r5, r9]; the two equal keys keep their natural order even though the index is descending.
    std::sort(positions.begin(), positions.end(), [&](int a, int b) {
        for (const SortKey &k : keys) {
            const int c = compareKey(k, size_t(a), size_t(b));
            if (c != 0)
                return desc ? c > 0 : c < 0;
        }
        return a < b; // keeps the natural order of equal keys
    });
    m_order.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_order[i] = m_natural[size_t(positions[i])];
}

// Filtering applies only when Filtered is on and there is an expression or a record handler;
// otherwise every ordered row is visible.
void ClientDataSet::filterRows()
{
    if (!m_filtered || (!m_filterExpr && !m_onFilterRecord)) {
        m_visible = m_order;
        return;
    }
    m_visible.clear();
    for (int row : m_order) {
        if (rowPasses(row))
            m_visible.push_back(row);
    }
}

// The expression is tested first, and the record handler runs only for rows that pass it.
bool ClientDataSet::rowPasses(int row)
{
    if (!m_filtered)
        return true;
    if (m_filterExpr && !m_filterExpr->matches(*m_store, row))
        return false;
    // m_readRow points field reads at the tested row during the handler and is restored
    // afterwards, also when the handler throws.
    if (m_onFilterRecord) {
        const int saved = m_readRow;
        m_readRow = row;
        bool pass = false;
        try {
            pass = m_onFilterRecord(*this);
        } catch (...) {
            m_readRow = saved;
            throw;
        }
        m_readRow = saved;
        return pass;
    }
    return true;
}

// Index order of two store rows, read from the current values (used to place one row).
bool ClientDataSet::lessRow(int a, int b) const
{
    // Must only be called with a current index, as placeRow is. Keys are read live from the store,
    // and text uses Qt's case flag instead of the folded copies sortRows makes.
    const IndexDef *index = currentIndex();
    for (const QString &name : index->fields) {
        const Field *f = findField(name);
        if (!f)
            continue;
        const int c = f->index();
        const bool na = m_store->isNull(a, c), nb = m_store->isNull(b, c);
        int cmp = 0;
        if (na || nb) {
            cmp = int(nb) - int(na);
        } else if (isText(f->dataType())) {
            cmp = m_store->textAt(a, c).compare(m_store->textAt(b, c),
                                                index->caseInsensitive ? Qt::CaseInsensitive
                                                                       : Qt::CaseSensitive);
        } else if (f->dataType() == FieldType::Float || f->dataType() == FieldType::Decimal) {
            const double x = m_store->numberAt(a, c), y = m_store->numberAt(b, c);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else if (f->dataType() != FieldType::Bytes) {
            const qint64 x = m_store->integerAt(a, c), y = m_store->integerAt(b, c);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        }
        if (cmp != 0)
            return index->descending ? cmp > 0 : cmp < 0;
    }
    return false; // equal keys: a posted row goes before its equals
}

// Puts a posted row into the index order and returns where it goes among the visible rows
// (-1 when the filter hides it). The row must be in neither m_order nor m_visible.
int ClientDataSet::placeRow(int row)
{
    // lower_bound puts the row before the first element that is not less than it, so before any of
    // its equals. Example: order by Qty [3, 5, 5, 8] with a row of Qty 5 places it at position 1.
    auto less = [&](int x, int r) { return lessRow(x, r); };
    m_order.insert(std::lower_bound(m_order.begin(), m_order.end(), row, less), row);
    // The row enters m_order even when the filter hides it, so a later change of filter can show
    // it.
    if (!rowPasses(row))
        return -1;
    return int(std::lower_bound(m_visible.begin(), m_visible.end(), row, less)
               - m_visible.begin());
}

// Either vector may lack the row, for example m_visible when the filter hid it.
void ClientDataSet::removeFromViews(int row)
{
    auto o = std::find(m_order.begin(), m_order.end(), row);
    if (o != m_order.end())
        m_order.erase(o);
    auto v = std::find(m_visible.begin(), m_visible.end(), row);
    if (v != m_visible.end())
        m_visible.erase(v);
}

// Repeated begin calls emit aboutToReset only once until endReset, and nothing is emitted while
// controls are disabled.
void ClientDataSet::beginReset()
{
    if (m_disableCount == 0 && !m_resetPending) {
        m_resetPending = true;
        Q_EMIT aboutToReset();
    }
}

void ClientDataSet::endReset()
{
    if (m_resetPending) {
        m_resetPending = false;
        Q_EMIT reset();
    }
}

// Row signals are held back while controls are disabled; enableControls later sends one full reset
// instead.
void ClientDataSet::insertVisible(int pos, int row)
{
    if (m_disableCount == 0)
        Q_EMIT rowAboutToBeInserted(pos);
    m_visible.insert(m_visible.begin() + pos, row);
    if (m_disableCount == 0)
        Q_EMIT rowInserted(pos);
}

void ClientDataSet::removeVisible(int pos)
{
    if (m_disableCount == 0)
        Q_EMIT rowAboutToBeRemoved(pos);
    m_visible.erase(m_visible.begin() + pos);
    if (m_disableCount == 0)
        Q_EMIT rowRemoved(pos);
}

// currentRowChanged is held back while controls are disabled, but the AfterScroll handler still
// runs on every move.
void ClientDataSet::scrolled()
{
    if (m_disableCount == 0)
        Q_EMIT currentRowChanged(m_current);
    if (m_onAfterScroll && isActive())
        m_onAfterScroll(*this);
}

// --- calculated fields --------------------------------------------------------------------

void ClientDataSet::setOnCalcFields(Handler handler)
{
    // Setting a handler on an open dataset recomputes every row at once; clearing it leaves the
    // values already computed.
    m_onCalcFields = std::move(handler);
    if (m_onCalcFields && isActive()) {
        beginReset();
        recalcAll();
        endReset();
    }
}

// Calculated columns are nulled first, so a value the handler does not set is null and never a
// stale result.
void ClientDataSet::recalcRow(int row)
{
    if (!m_store)
        return;
    for (const auto &f : m_fields) {
        if (f->isCalculated())
            m_store->setValue(row, f->index(), QVariant());
    }
    if (!m_onCalcFields)
        return;
    const int saved = m_readRow;
    const bool savedCalc = m_inCalc;
    m_readRow = row;
    m_inCalc = true;
    try {
        m_onCalcFields(*this);
    } catch (...) {
        m_readRow = saved;
        m_inCalc = savedCalc;
        throw;
    }
    m_readRow = saved;
    m_inCalc = savedCalc;
}

// Only rows in m_natural are computed, so dropped and deleted rows are skipped.
void ClientDataSet::recalcAll()
{
    if (!m_onCalcFields || !m_store)
        return;
    for (int row : m_natural)
        recalcRow(row);
}

// --- field values -------------------------------------------------------------------------

int ClientDataSet::activeRow() const
{
    // A row set for a filter or calc callback wins, then the row being edited or inserted, then
    // the current visible row; -1 means there is no row to read.
    if (m_readRow != NoReadRow)
        return m_readRow;
    if (m_state == State::Edit || m_state == State::Insert)
        return m_editRow;
    if (m_state == State::Browse && m_current >= 0 && m_current < int(m_visible.size()))
        return m_visible[size_t(m_current)];
    return -1;
}

QVariant ClientDataSet::fieldValue(const Field &field) const
{
    const int row = activeRow();
    if (row < 0 || !m_store)
        return QVariant();
    return m_store->value(row, field.index());
}

// Returns null for unposted and posted inserts, the saved original for changed or deleted rows,
// the edit backup for an unposted edit and the current value otherwise; calculated fields always
// return their current value.
QVariant ClientDataSet::fieldOldValue(const Field &field) const
{
    const int row = activeRow();
    if (row < 0 || !m_store || field.isCalculated())
        return fieldValue(field);
    const auto status = m_rowStatus[size_t(row)];
    if (status == Status::Inserted || status == Status::Dropped)
        return QVariant();
    const auto it = m_originals.find(row);
    if (it != m_originals.end())
        return it->second.value(field.index());
    if (m_state == State::Edit && row == m_editRow)
        return m_backup.value(field.index());
    return m_store->value(row, field.index());
}

void ClientDataSet::setFieldValue(Field &field, const QVariant &value)
{
    checkActive();
    // Inside OnCalcFields only calculated fields may be written, and they go straight to the row
    // being computed without touching edit state.
    if (m_inCalc) {
        if (!field.isCalculated())
            throw VeskError(QStringLiteral("Поле «%1» нельзя изменить при расчёте")
                                .arg(field.fieldName()));
        m_store->setValue(m_readRow, field.index(), toRepresentation(field.dataType(), value));
        return;
    }
    if (m_state != State::Edit && m_state != State::Insert)
        throw VeskError(QStringLiteral("Набор данных «%1» не в режиме редактирования")
                            .arg(objectName()));
    if (!field.canModify())
        throw VeskError(QStringLiteral("Поле «%1» нельзя изменить").arg(field.fieldName()));
    QVariant v = toRepresentation(field.dataType(), value);
    // Text longer than the field size is cut: with size 5, "Hello world" is stored as "Hello".
    if (field.size() > 0 && isText(field.dataType()) && v.toString().size() > field.size())
        v = v.toString().left(field.size());
    m_store->setValue(m_editRow, field.index(), v);
    m_bufferModified = true;
    recalcRow(m_editRow);
    if (m_disableCount == 0 && m_current >= 0)
        Q_EMIT rowChanged(m_current);
}

// Indexes are a visible position and a store column; anything out of range, or no store, gives a
// null value.
QVariant ClientDataSet::valueAt(int visibleRow, int fieldIndex) const
{
    if (!m_store || visibleRow < 0 || visibleRow >= int(m_visible.size()) || fieldIndex < 0
        || fieldIndex >= m_store->columnCount())
        return QVariant();
    return m_store->value(m_visible[size_t(visibleRow)], fieldIndex);
}

int ClientDataSet::currentRow() const
{
    return m_current;
}

// --- cursor -------------------------------------------------------------------------------

void ClientDataSet::checkActive() const
{
    if (!isActive())
        throw VeskError(QStringLiteral("Набор данных «%1» закрыт").arg(objectName()));
}

// Moving, refreshing and re-sorting post a pending edit first rather than dropping it.
void ClientDataSet::checkBrowse()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

// The position is clamped: with 5 visible rows 9 becomes 4 and -1 becomes 0; with none it is -1.
void ClientDataSet::setCurrent(int visibleRow)
{
    m_current = m_visible.empty() ? -1 : std::clamp(visibleRow, 0, int(m_visible.size()) - 1);
    scrolled();
}

void ClientDataSet::first()
{
    checkActive();
    checkBrowse();
    setCurrent(0);
    m_bof = true;
    m_eof = m_visible.empty();
}

void ClientDataSet::last()
{
    checkActive();
    checkBrowse();
    setCurrent(int(m_visible.size()) - 1);
    m_eof = true;
    m_bof = m_visible.empty();
}

void ClientDataSet::next()
{
    moveBy(1);
}

void ClientDataSet::prior()
{
    moveBy(-1);
}

// Returns how far the cursor really moved. Example: 3 visible rows at position 1, moveBy(5) aims
// at 6, clamps to 2, moves 1 and sets EOF; at the last row next() moves 0, sets EOF and emits no
// scroll.
int ClientDataSet::moveBy(int distance)
{
    checkActive();
    checkBrowse();
    if (m_visible.empty()) {
        m_eof = m_bof = true;
        return 0;
    }
    const int target = m_current + distance;
    const int last = int(m_visible.size()) - 1;
    const int clamped = std::clamp(target, 0, last);
    const int moved = clamped - m_current;
    m_eof = distance > 0 && target > last;
    m_bof = distance < 0 && target < 0;
    if (moved != 0 || distance == 0)
        setCurrent(clamped);
    if (moved != 0) {
        m_eof = distance > 0 && target > last;
        m_bof = distance < 0 && target < 0;
    }
    return moved;
}

int ClientDataSet::recordCount() const
{
    return int(m_visible.size());
}

qint64 ClientDataSet::storeByteSize() const
{
    return m_store ? m_store->byteSize() : 0;
}

// Record numbers are 1-based; 0 means no current row outside Insert.
int ClientDataSet::recNo() const
{
    if (m_state == State::Insert)
        return m_current + 1;
    return m_current < 0 ? 0 : m_current + 1;
}

void ClientDataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowse();
    setCurrent(recNo - 1);
    m_bof = m_eof = false;
}

// A bookmark is a store row number, so it survives sorting and filtering; NoBookmark when there is
// no active row.
ClientDataSet::Bookmark ClientDataSet::bookmark() const
{
    const int row = activeRow();
    return row < 0 ? NoBookmark : Bookmark(row);
}

// Only a row that is visible now is valid; a row hidden by the filter or deleted is not.
bool ClientDataSet::bookmarkValid(Bookmark bookmark) const
{
    if (!m_store || bookmark < 0 || bookmark >= m_store->rowCount())
        return false;
    return std::find(m_visible.begin(), m_visible.end(), int(bookmark)) != m_visible.end();
}

bool ClientDataSet::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    checkBrowse();
    if (!bookmarkValid(bookmark))
        return false;
    const auto it = std::find(m_visible.begin(), m_visible.end(), int(bookmark));
    setCurrent(int(it - m_visible.begin()));
    m_bof = m_eof = false;
    return true;
}

// Searches the visible rows in view order and stops at the first match. One field takes values as
// the key itself; several fields, as in "A;B", take a list of the same length.
bool ClientDataSet::locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    checkActive();
    checkBrowse();
    const QStringList names = splitFieldList(fields);
    QVariantList keys;
    if (names.size() == 1)
        keys << values;
    else
        keys = values.toList();
    if (names.isEmpty() || keys.size() != names.size())
        throw VeskError(QStringLiteral("Неверный список полей для поиска: «%1»").arg(fields));
    std::vector<const Field *> keyFields;
    QVariantList typedKeys;
    for (int i = 0; i < names.size(); ++i) {
        const Field *f = fieldByName(names[i]);
        keyFields.push_back(f);
        // Text keys and null keys are not converted; other keys get the field's representation, so
        // they compare with stored values as QVariants.
        if (isText(f->dataType()) || keys[i].isNull()) {
            typedKeys << (keys[i].isNull() ? QVariant() : QVariant(keys[i].toString()));
        } else {
            try {
                typedKeys << toRepresentation(f->dataType(), keys[i]);
            } catch (const VeskError &) {
                return false; // a key of the wrong kind matches nothing
            }
        }
    }
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A null key matches only a null value, and a non-null key never matches a null value.
    for (size_t pos = 0; pos < m_visible.size(); ++pos) {
        const int row = m_visible[pos];
        bool match = true;
        for (size_t i = 0; i < keyFields.size() && match; ++i) {
            const int c = keyFields[i]->index();
            const QVariant &key = typedKeys[qsizetype(i)];
            if (key.isNull()) {
                match = m_store->isNull(row, c);
            } else if (m_store->isNull(row, c)) {
                match = false;
            } else if (isText(keyFields[i]->dataType())) {
                const QString &text = m_store->textAt(row, c);
                const QString k = key.toString();
                match = options.partialKey ? text.startsWith(k, cs)
                                           : text.compare(k, cs) == 0;
            } else {
                match = m_store->value(row, c) == key;
            }
        }
        if (match) {
            setCurrent(int(pos));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// --- editing ------------------------------------------------------------------------------

void ClientDataSet::edit()
{
    // Calling edit during an edit or insert does nothing; an empty dataset throws.
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw VeskError(QStringLiteral("Набор данных «%1» пуст: нечего изменять")
                            .arg(objectName()));
    // Every column, calculated ones too, is backed up so cancel can restore the row as it was.
    m_editRow = m_visible[size_t(m_current)];
    m_backup.clear();
    for (int c = 0; c < m_store->columnCount(); ++c)
        m_backup << m_store->value(m_editRow, c);
    m_bufferModified = false;
    m_state = State::Edit;
    Q_EMIT stateChanged();
}

void ClientDataSet::append()
{
    startInsert(true);
}

void ClientDataSet::insert()
{
    startInsert(false);
}

void ClientDataSet::startInsert(bool atEnd)
{
    checkActive();
    checkBrowse();
    if (m_onBeforeInsert)
        m_onBeforeInsert(*this);
    // The BeforeInsert handler runs after any pending edit is posted and before anything changes.
    // The new row is always appended to the store and stays Dropped until posted, so a cancelled
    // insert never shows in the change log or delta.
    const int row = m_store->appendRow();
    m_rowStatus.push_back(Status::Dropped); // becomes Inserted on post
    m_editRow = row;
    // An empty dataset always appends; insert otherwise places the new row at the cursor.
    m_insertAtEnd = atEnd || m_current < 0;
    const int pos = m_insertAtEnd ? int(m_visible.size()) : m_current;
    // Remembers the store row it was inserted before, so post can put it in the same place in
    // m_natural and m_order.
    m_insertBefore = m_insertAtEnd ? -1 : m_visible[size_t(m_current)];
    m_state = State::Insert;
    m_bufferModified = false;
    recalcRow(row);
    insertVisible(pos, row);
    m_current = pos;
    Q_EMIT stateChanged();
    scrolled();
}

void ClientDataSet::post()
{
    // Does nothing outside Edit and Insert. A posted insert becomes Inserted and is logged; an
    // edit of an Original row becomes Modified only if a stored column changed, with its originals
    // taken from the backup. Rows already Modified or Inserted keep their status and first
    // originals, so each row is logged once.
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const int row = m_editRow;
    const int oldPos = m_current;
    const bool inserted = m_state == State::Insert;
    if (inserted) {
        m_rowStatus[size_t(row)] = Status::Inserted;
        m_log.push_back(row);
        const auto at = m_insertBefore < 0
            ? m_natural.end()
            : std::find(m_natural.begin(), m_natural.end(), m_insertBefore);
        m_natural.insert(at, row);
    } else if (m_rowStatus[size_t(row)] == Status::Original && rowDiffersFromBackup(row)) {
        m_rowStatus[size_t(row)] = Status::Modified;
        m_originals[row] = m_backup.mid(0, dataFieldCount());
        m_log.push_back(row);
    }
    m_state = State::Browse;
    m_editRow = -1;
    m_backup.clear();
    m_bufferModified = false;
    recalcRow(row);

    int newPos = oldPos;
    if (!currentIndex()) {
        // Without an index the row keeps its place; only the filter may hide it.
        if (inserted) {
            const auto at = m_insertBefore < 0
                ? m_order.end()
                : std::find(m_order.begin(), m_order.end(), m_insertBefore);
            m_order.insert(at, row);
        }
        if (m_filtered && !rowPasses(row))
            newPos = -1;
    } else {
        // Find the row's new place with the row taken out, then move it there in view steps.
        removeFromViews(row);
        // Example: visible [r1, r4, r7] by Qty, with r1 edited to the largest value: removal
        // leaves [r4, r7], placeRow returns 2, r1 goes back at 0, then removeVisible(0) and
        // insertVisible(2) give [r4, r7, r1] with move signals.
        newPos = placeRow(row);
        m_visible.insert(m_visible.begin() + oldPos, row);
    }
    // A row that stays in place only gets a rowChanged signal.
    if (newPos == oldPos) {
        if (m_disableCount == 0)
            Q_EMIT rowChanged(newPos);
    } else {
        removeVisible(oldPos);
        if (newPos >= 0)
            insertVisible(newPos, row);
    }
    Q_EMIT stateChanged();
    // When the filter hides the posted row the cursor stays at its old position, clamped to the
    // rows left.
    setCurrent(newPos >= 0 ? newPos : oldPos);
    if (m_onAfterPost)
        m_onAfterPost(*this);
}

// Only stored columns count, so a change in a calculated value alone does not mark the row
// Modified.
bool ClientDataSet::rowDiffersFromBackup(int row) const
{
    const int count = dataFieldCount();
    for (int c = 0; c < count; ++c) {
        if (m_store->value(row, c) != m_backup.value(c))
            return true;
    }
    return false;
}

int ClientDataSet::dataFieldCount() const
{
    // Calculated fields always come after the stored ones.
    int count = 0;
    // Counts the leading non-calculated fields, which after rebuildFields are all the stored ones.
    while (count < fieldCount() && !field(count)->isCalculated())
        ++count;
    return count;
}

void ClientDataSet::cancel()
{
    // Edit: every column is put back from the backup and the row keeps its place.
    if (m_state == State::Edit) {
        for (int c = 0; c < m_backup.size(); ++c)
            m_store->setValue(m_editRow, c, m_backup[c]);
        m_state = State::Browse;
        m_editRow = -1;
        m_backup.clear();
        m_bufferModified = false;
        if (m_disableCount == 0 && m_current >= 0)
            Q_EMIT rowChanged(m_current);
        Q_EMIT stateChanged();
    } else if (m_state == State::Insert) {
        // Insert: the row leaves the view; its store row remains, still Dropped, and was never put
        // into m_natural or m_order.
        const int pos = m_current;
        m_state = State::Browse;
        m_editRow = -1;
        m_bufferModified = false;
        removeVisible(pos);
        Q_EMIT stateChanged();
        setCurrent(pos);
    }
}

void ClientDataSet::deleteRecord()
{
    // Deleting during an insert only cancels it, and a pending edit is cancelled rather than
    // posted.
    checkActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throw VeskError(QStringLiteral("Набор данных «%1» пуст: нечего удалять")
                            .arg(objectName()));
    const int pos = m_current;
    const int row = m_visible[size_t(pos)];
    // Status is a reference, so the changes below are stored directly in m_rowStatus.
    Status &status = m_rowStatus[size_t(row)];
    // An inserted row that is deleted becomes Dropped; it is already in the log, and changeCount
    // and delta skip Dropped rows.
    if (status == Status::Inserted) {
        status = Status::Dropped;
    } else {
        if (status == Status::Original)
            m_log.push_back(row);
        if (!m_originals.count(row)) {
            QVariantList original;
            for (int c = 0; c < dataFieldCount(); ++c)
                original << m_store->value(row, c);
            m_originals[row] = original;
        }
        status = Status::Deleted;
    }
    // The store row stays so cancelUpdates can bring it back; the cursor stays at the same
    // position, which now holds the next row, or the last row if the deleted one was last.
    m_natural.erase(std::find(m_natural.begin(), m_natural.end(), row));
    m_order.erase(std::find(m_order.begin(), m_order.end(), row));
    removeVisible(pos);
    setCurrent(pos);
    m_eof = m_visible.empty();
}

// --- change log ---------------------------------------------------------------------------

int ClientDataSet::changeCount() const
{
    // A logged row counts only while its status is still pending, so dropped inserts and merged
    // rows are left out.
    return int(std::count_if(m_log.begin(), m_log.end(), [&](int row) {
        const Status s = m_rowStatus[size_t(row)];
        return s == Status::Modified || s == Status::Inserted || s == Status::Deleted;
    }));
}

void ClientDataSet::cancelUpdates()
{
    // Undoes every logged change: inserts become Dropped, changed and deleted rows get their
    // originals back, and deleted rows return to m_natural.
    if (!isActive())
        return;
    if (m_state != State::Browse)
        cancel();
    // Rows whose status is Dropped or Original, such as an insert deleted later, are skipped.
    for (int row : m_log) {
        Status &status = m_rowStatus[size_t(row)];
        if (status == Status::Inserted) {
            status = Status::Dropped;
            m_natural.erase(std::find(m_natural.begin(), m_natural.end(), row));
            continue;
        }
        if (status == Status::Dropped || status == Status::Original)
            continue;
        const auto it = m_originals.find(row);
        if (it != m_originals.end()) {
            for (int c = 0; c < it->second.size(); ++c)
                m_store->setValue(row, c, it->second[c]);
        }
        if (status == Status::Deleted)
            m_natural.push_back(row);
        status = Status::Original;
        recalcRow(row);
    }
    // Natural order is then rebuilt by store row number; since every insert has been dropped, only
    // loaded rows remain and that is their load order.
    m_log.clear();
    m_originals.clear();
    // Restored rows return to the order they were loaded in.
    std::sort(m_natural.begin(), m_natural.end());
    rebuildView();
}

void ClientDataSet::mergeChangeLog()
{
    // Accepts all logged changes locally: deleted rows become Dropped, others Original, and their
    // originals are forgotten; the view itself does not change.
    if (!isActive())
        return;
    checkBrowse();
    mergeRows(m_log);
    m_log.clear();
}

void ClientDataSet::mergeRows(const std::vector<int> &rows)
{
    // A Dropped row stays Dropped.
    for (int row : rows) {
        Status &status = m_rowStatus[size_t(row)];
        if (status == Status::Deleted)
            status = Status::Dropped;
        else if (status != Status::Dropped)
            status = Status::Original;
        m_originals.erase(row);
    }
}

std::vector<int> ClientDataSet::deltaRows() const
{
    std::vector<int> rows;
    for (int row : m_log) {
        const Status s = m_rowStatus[size_t(row)];
        if (s == Status::Modified || s == Status::Inserted || s == Status::Deleted)
            rows.push_back(row);
    }
    return rows;
}

QList<DeltaRow> ClientDataSet::delta() const
{
    QList<DeltaRow> result;
    if (!m_store)
        return result;
    // Only stored fields go into the delta; calculated values are never sent.
    const QList<FieldDef> defs = fieldDefs();
    for (int row : deltaRows()) {
        DeltaRow d;
        const Status s = m_rowStatus[size_t(row)];
        const auto orig = m_originals.find(row);
        // Example: a Modified row with A changed from 1 to 2 and B left "x" gives old {A: 1, B:
        // "x"} and new {A: 2}; an insert carries every new value, a delete every old one.
        for (int c = 0; c < defs.size(); ++c) {
            const QVariant current = m_store->value(row, c);
            const QVariant old = orig != m_originals.end() ? orig->second.value(c) : QVariant();
            switch (s) {
            case Status::Inserted:
                d.kind = DeltaRow::Kind::Insert;
                d.newValues.insert(defs[c].name, current);
                break;
            case Status::Modified:
                d.kind = DeltaRow::Kind::Update;
                d.oldValues.insert(defs[c].name, old);
                if (current != old)
                    d.newValues.insert(defs[c].name, current);
                break;
            default:
                d.kind = DeltaRow::Kind::Delete;
                d.oldValues.insert(defs[c].name, old);
                break;
            }
        }
        result << d;
    }
    return result;
}

int ClientDataSet::applyUpdates([[maybe_unused]] int maxErrors)
{
    checkActive();
    checkBrowse();
    m_lastApply = ApplyResult();
    // Nothing is sent when no change is pending, and the result of the previous apply is cleared
    // either way.
    const std::vector<int> rows = deltaRows();
    if (rows.empty())
        return 0;
    if (!m_connection || m_providerName.isEmpty())
        throw VeskError(QStringLiteral("Для набора данных «%1» не задан провайдер")
                            .arg(objectName()));
    m_lastApply = m_connection->applyUpdates(m_providerName, m_params, delta());
    // The larger of the reported count and the number of listed errors is returned, so either
    // source alone makes the apply count as failed.
    const int errors = std::max<int>(m_lastApply.errorCount, int(m_lastApply.errors.size()));
    // The server takes a delta as a whole: any error means nothing was applied, so the
    // change log stays for another attempt.
    if (errors == 0)
        mergeChangeLog();
    return errors;
}

// --- filter -------------------------------------------------------------------------------

std::unique_ptr<FilterExpression> ClientDataSet::parseFilter() const
{
    // Blank text gives no expression, which filterRows treats as no filter unless a record handler
    // is set; calculated fields can be used in the expression.
    if (m_filterText.trimmed().isEmpty())
        return nullptr;
    return std::make_unique<FilterExpression>(m_filterText, allFieldDefs(),
                                              m_filterCaseInsensitive);
}

void ClientDataSet::applyFilterSettings(const QString &text, bool filtered, bool caseInsensitive)
{
    // The new text is tried before being kept: a parse error restores the old text and case and
    // rethrows, so the filter in force stays as it was.
    const QString oldText = m_filterText;
    const bool oldCase = m_filterCaseInsensitive;
    m_filterText = text;
    m_filterCaseInsensitive = caseInsensitive;
    std::unique_ptr<FilterExpression> expr;
    // While closed, settings are only stored; loadStore parses them at the next open.
    if (filtered && isActive()) {
        try {
            expr = parseFilter();
        } catch (...) {
            m_filterText = oldText;
            m_filterCaseInsensitive = oldCase;
            throw;
        }
    }
    // Any call while filtered and active filters the rows again, even with unchanged settings.
    const bool changed = filtered != m_filtered || (filtered && isActive());
    m_filtered = filtered;
    m_filterExpr = std::move(expr);
    // Only the filter is applied again, on the existing m_order; the current record is kept if
    // still visible, else the cursor goes to the first row.
    if (changed && isActive()) {
        checkBrowse();
        const Bookmark mark = bookmark();
        beginReset();
        filterRows();
        m_current = -1;
        if (mark != NoBookmark) {
            const auto it = std::find(m_visible.begin(), m_visible.end(), int(mark));
            if (it != m_visible.end())
                m_current = int(it - m_visible.begin());
        }
        if (m_current < 0 && !m_visible.empty())
            m_current = 0;
        m_bof = m_current <= 0;
        m_eof = m_visible.empty();
        endReset();
        scrolled();
    }
}

void ClientDataSet::setFilter(const QString &text)
{
    applyFilterSettings(text, m_filtered, m_filterCaseInsensitive);
}

void ClientDataSet::setFiltered(bool filtered)
{
    applyFilterSettings(m_filterText, filtered, m_filterCaseInsensitive);
}

void ClientDataSet::setFilterCaseInsensitive(bool on)
{
    applyFilterSettings(m_filterText, m_filtered, on);
}

void ClientDataSet::setOnFilterRecord(FilterHandler handler)
{
    // A new record handler takes effect at once only while filtering is on.
    m_onFilterRecord = std::move(handler);
    if (m_filtered)
        applyFilterSettings(m_filterText, m_filtered, m_filterCaseInsensitive);
}

// --- indexes ------------------------------------------------------------------------------

void ClientDataSet::addIndex(const QString &name, const QString &fields, bool descending,
                             bool caseInsensitive)
{
    // An index needs a non-blank name and at least one field; its fields are checked only when it
    // becomes current.
    const QStringList names = splitFieldList(fields);
    if (name.trimmed().isEmpty() || names.isEmpty())
        throw VeskError(QStringLiteral("Неверное описание индекса «%1»").arg(name));
    IndexDef def{name, names, descending, caseInsensitive};
    // Redefining an index of the same name replaces it, and re-sorts when it is the current one; a
    // new index does not become current.
    for (IndexDef &existing : m_indexDefs) {
        if (sameName(existing.name, name)) {
            existing = def;
            if (sameName(m_indexName, name))
                resort();
            return;
        }
    }
    m_indexDefs << def;
}

void ClientDataSet::deleteIndex(const QString &name)
{
    // The count removed is non-zero only if the name was found, so deleting an unknown index
    // changes nothing.
    const auto removed = m_indexDefs.removeIf([&](const IndexDef &d) {
        return sameName(d.name, name);
    });
    if (removed && sameName(m_indexName, name)) {
        m_indexName.clear();
        resort();
    }
}

void ClientDataSet::clearIndexDefs()
{
    m_indexDefs.clear();
    if (!m_indexName.isEmpty()) {
        m_indexName.clear();
        resort();
    }
}

void ClientDataSet::setIndexName(const QString &name)
{
    // While the dataset is open, every field of the index must exist or fieldByName throws before
    // the name changes; the stored name takes the definition's spelling, and an empty name means
    // natural order.
    if (!name.isEmpty()) {
        const auto it = std::find_if(m_indexDefs.begin(), m_indexDefs.end(),
                                     [&](const IndexDef &d) { return sameName(d.name, name); });
        if (it == m_indexDefs.end())
            throw VeskError(QStringLiteral("Индекс «%1» не найден").arg(name));
        for (const QString &f : it->fields) {
            if (isActive())
                fieldByName(f);
        }
        m_indexName = it->name;
    } else {
        m_indexName.clear();
    }
    resort();
}

const ClientDataSet::IndexDef *ClientDataSet::currentIndex() const
{
    // An index name without a definition counts as no index, giving natural order.
    if (m_indexName.isEmpty())
        return nullptr;
    for (const IndexDef &d : m_indexDefs) {
        if (sameName(d.name, m_indexName))
            return &d;
    }
    return nullptr;
}

bool ClientDataSet::currentIndexValid() const
{
    const IndexDef *index = currentIndex();
    if (!index)
        return false;
    return std::all_of(index->fields.begin(), index->fields.end(),
                       [&](const QString &f) { return findField(f) != nullptr; });
}

void ClientDataSet::resort()
{
    // A closed dataset is not sorted now; loadStore sorts when it opens.
    if (!isActive())
        return;
    checkBrowse();
    // The current record is kept by bookmark, so it stays current at its new position when it is
    // still visible.
    const Bookmark mark = bookmark();
    beginReset();
    sortRows();
    filterRows();
    const auto it = std::find(m_visible.begin(), m_visible.end(), int(mark));
    m_current = it != m_visible.end() ? int(it - m_visible.begin())
                                      : (m_visible.empty() ? -1 : 0);
    m_bof = m_current <= 0;
    m_eof = m_visible.empty();
    endReset();
    scrolled();
}

// --- aggregates ---------------------------------------------------------------------------

QVariant ClientDataSet::sum(const QString &fieldName) const
{
    // Sums visible rows only, counting nulls as zero; the field must exist even before the dataset
    // is opened.
    const Field *f = fieldByName(fieldName);
    const int c = f->index();
    if (!m_store)
        return QVariant();
    switch (f->dataType()) {
    case FieldType::Integer:
    case FieldType::AutoInc: {
        qint64 total = 0;
        for (int row : m_visible)
            total += m_store->isNull(row, c) ? 0 : m_store->integerAt(row, c);
        return QVariant(qlonglong(total));
    }
    // Decimals are summed as integer units from integerAt and turned back with Decimal::fromUnits.
    case FieldType::Decimal: {
        qint64 units = 0;
        for (int row : m_visible)
            units += m_store->isNull(row, c) ? 0 : m_store->integerAt(row, c);
        return QVariant::fromValue(Decimal::fromUnits(units));
    }
    case FieldType::Float: {
        double total = 0;
        for (int row : m_visible)
            total += m_store->isNull(row, c) ? 0 : m_store->floatAt(row, c);
        return QVariant(total);
    }
    default:
        throw VeskError(QStringLiteral("Поле «%1» не числовое: сумма невозможна")
                            .arg(f->fieldName()));
    }
}

QVariant ClientDataSet::aggregate(const QString &expression) const
{
    const QString e = expression.trimmed();
    const qsizetype open = e.indexOf(u'(');
    // Only sum(field) is accepted, in any letter case and with spaces: " Sum( Qty ) " becomes
    // sum("Qty").
    if (open < 0 || !e.endsWith(u')') || e.left(open).trimmed().compare(u"sum",
                                                                       Qt::CaseInsensitive))
        throw VeskError(QStringLiteral("Неизвестное агрегатное выражение «%1»").arg(expression));
    return sum(e.mid(open + 1, e.size() - open - 2).trimmed());
}

// --- views --------------------------------------------------------------------------------

void ClientDataSet::disableControls()
{
    // Nestable: each disableControls needs its own enableControls.
    ++m_disableCount;
}

void ClientDataSet::enableControls()
{
    // Extra calls are ignored; the last one sends a full reset and the current row, since row
    // signals were held back meanwhile.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        Q_EMIT aboutToReset();
        Q_EMIT reset();
        Q_EMIT currentRowChanged(m_current);
    }
}

// --- packet files -------------------------------------------------------------------------

QByteArray ClientDataSet::saveToBytes() const
{
    // The file holds base rows as last merged plus the pending changes, so loadContent can rebuild
    // both the data and the change log.
    checkActive();
    const QList<FieldDef> fields = fieldDefs();
    // Rows as last merged: unchanged rows, and the originals of changed or deleted ones.
    std::vector<int> fileIndex(size_t(m_store->rowCount()), -1);
    int fileRows = 0;
    // Base rows are numbered in store order for Original, Modified and Deleted rows; Inserted and
    // Dropped ones get none. Example: store rows 0 Original, 1 Dropped, 2 Modified, 3 Inserted
    // give indexes [0, -1, 1, -1].
    for (int row = 0; row < m_store->rowCount(); ++row) {
        const Status s = m_rowStatus[size_t(row)];
        if (s == Status::Original || s == Status::Modified || s == Status::Deleted)
            fileIndex[size_t(row)] = fileRows++;
    }
    // Changes are written in log order after all base rows; updates and deletes refer to base rows
    // by the file index above.
    const std::vector<int> changed = deltaRows();
    PacketFileWriter writer(fields, fileRows, qsizetype(changed.size()));
    for (int row = 0; row < m_store->rowCount(); ++row) {
        if (fileIndex[size_t(row)] < 0)
            continue;
        const auto it = m_originals.find(row);
        if (it != m_originals.end())
            writer.writeRow(it->second);
        else
            writer.writeRow(*m_store, row);
    }
    for (int row : changed) {
        switch (m_rowStatus[size_t(row)]) {
        case Status::Inserted:
            writer.writeChange(PacketChange::Kind::Insert);
            writer.writeRow(*m_store, row);
            break;
        case Status::Modified:
            writer.writeChange(PacketChange::Kind::Update, fileIndex[size_t(row)]);
            writer.writeRow(*m_store, row);
            break;
        default:
            writer.writeChange(PacketChange::Kind::Delete, fileIndex[size_t(row)]);
            break;
        }
    }
    return writer.finish();
}

void ClientDataSet::saveToFile(const QString &path) const
{
    const QByteArray bytes = saveToBytes();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw VeskError(QStringLiteral("Не удалось записать файл «%1»: %2")
                            .arg(path, file.errorString()));
}

void ClientDataSet::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VeskError(QStringLiteral("Не удалось открыть файл «%1»: %2")
                            .arg(path, file.errorString()));
    try {
        // The size is checked before the file is read, so an oversized file is never loaded into
        // memory.
        if (file.size() > maxPacketFileSize)
            throw VeskError(QStringLiteral("слишком большой размер"));
        PacketFile content = decodeFile(file.readAll());
        loadContent(std::move(content));
    } catch (const VeskError &e) {
        // Every decoding or loading error is reported with the file's path; a file that cannot be
        // opened is reported above without this wrapper.
        throw VeskError(QStringLiteral("Файл «%1» повреждён или имеет неизвестный формат: %2")
                            .arg(path, e.message()));
    }
}

void ClientDataSet::loadFromBytes(const QByteArray &bytes)
{
    try {
        loadContent(decodeFile(bytes));
    } catch (const VeskError &e) {
        throw VeskError(QStringLiteral("Пакет данных повреждён или имеет неизвестный формат: %1")
                            .arg(e.message()));
    }
}

PacketFile ClientDataSet::decodeFile(const QByteArray &bytes) const
{
    // The same store callback as open, so a loaded file also gets columns for the calculated
    // fields.
    return decodePacketFile(bytes, [this](const QList<FieldDef> &defs) {
        return std::make_unique<RowStore>(storeColumns(defs));
    });
}

void ClientDataSet::loadContent(PacketFile content)
{
    // Base rows load as Original; the changes below then turn them back into the state saveToBytes
    // wrote.
    loadStore(content.fields, std::move(content.store));
    // Replay the change log on the loaded rows.
    const int dataCount = int(content.fields.size());
    // An update or delete refers to a base row by its index; an insert appends a new store row at
    // the end of natural order.
    for (const PacketChange &change : content.changes) {
        int row = change.row;
        if (change.kind == PacketChange::Kind::Insert) {
            row = m_store->appendRow();
            m_rowStatus.push_back(Status::Inserted);
            m_natural.push_back(row);
        } else {
            // A row already changed keeps its first change, and any later one for it is skipped.
            if (m_rowStatus[size_t(row)] != Status::Original)
                continue; // one change per row; the decoder already refuses repeats
            QVariantList original;
            for (int c = 0; c < dataCount; ++c)
                original << m_store->value(row, c);
            m_originals[row] = original;
            m_rowStatus[size_t(row)] = change.kind == PacketChange::Kind::Update
                ? Status::Modified
                : Status::Deleted;
        }
        if (change.kind != PacketChange::Kind::Delete) {
            for (int c = 0; c < dataCount; ++c)
                m_store->setValue(row, c, change.values[c]);
        }
        m_log.push_back(row);
    }
    // Deleted rows leave natural order only after the loop, and the view is rebuilt only when
    // there were changes, since loadStore has already built it.
    if (!content.changes.isEmpty()) {
        std::erase_if(m_natural,
                      [this](int row) { return m_rowStatus[size_t(row)] == Status::Deleted; });
        recalcAll();
        rebuildView();
    }
}

} // namespace vesk
