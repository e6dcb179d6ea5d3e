/*
 * Shared routines that act on a ClientDataSet through its public calls: applying changes with a
 * link value written into every row, re-adding rows as new ones after a reopen or an empty,
 * toggling a one-field sort index, listing a field's change and sending transaction calls to the
 * server. Two scope guards, Detached and ControlsOff, wrap most of them. While rows are walked
 * they keep the dataset's controls disabled and chosen event handlers detached, and they restore
 * both when the scope ends, including when an exception leaves it. The copying routines share one
 * pattern: rememberRows reads values into memory, the dataset is reset, and appendRows posts the
 * values back as inserted rows.
 */
#include "DataSetTools.h"

#include "ClientDataSet.h"
#include "FormatTools.h"
#include "ServerConnection.h"
#include "VeskError.h"

namespace vesk {

namespace {

// Keeps a dataset's controls disabled and one handler detached for a scope.
template <typename Handler>
class Detached
{
public:
    using Getter = const Handler &(ClientDataSet::*)() const;
    using Setter = void (ClientDataSet::*)(Handler);

    // Saves the current handler through the getter, then installs a default-constructed Handler,
    // so the event stays detached for as long as the guard lives.
    Detached(ClientDataSet &ds, Getter get, Setter set)
        : m_ds(ds), m_set(set), m_saved((ds.*get)())
    {
        (m_ds.*m_set)(Handler());
    }
    // Reinstalls the saved handler; this runs on a normal exit and during exception unwinding
    // alike.
    ~Detached() { (m_ds.*m_set)(m_saved); }

private:
    ClientDataSet &m_ds;
    Setter m_set;
    // A copy of the handler that was installed when the guard was constructed.
    Handler m_saved;
};

class ControlsOff
{
public:
    // Paired with enableControls in the destructor, which also runs when an exception unwinds the
    // scope.
    explicit ControlsOff(ClientDataSet &ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsOff() { m_ds.enableControls(); }

private:
    ClientDataSet &m_ds;
};

using Row = QList<QPair<QString, QVariant>>;

// The values of the named fields (all fields when names is empty) of every visible row.
QList<Row> rememberRows(ClientDataSet &ds, const QStringList &names)
{
    QList<Row> rows;
    // Walks from the first visible row and leaves the cursor past the end, which is why every
    // caller repositions it with first() afterwards.
    ds.first();
    while (!ds.eof()) {
        Row row;
        for (const auto &f : ds.fields()) {
            // An empty name list keeps every field. Names match case-insensitively, and each row
            // follows the dataset's field order, not the order of the list.
            if (names.isEmpty()
                || names.contains(f->fieldName(), Qt::CaseInsensitive))
                row.append({f->fieldName(), f->value()});
        }
        rows << row;
        ds.next();
    }
    return rows;
}

// Each remembered row becomes one append/post pair. Fields the dataset no longer has, read-only or
// calculated fields, and skipField (compared case-insensitively) keep whatever value the append
// gives them.
void appendRows(ClientDataSet &ds, const QList<Row> &rows, const QString &skipField = {})
{
    for (const Row &row : rows) {
        ds.append();
        for (const auto &[name, value] : row) {
            Field *f = ds.findField(name);
            if (f && f->canModify() && name.compare(skipField, Qt::CaseInsensitive) != 0)
                f->setValue(value);
        }
        ds.post();
    }
}

// Sends the named method with an empty argument list; the result of the call is not used.
void callServer(ServerConnection &connection, const char *method)
{
    QVariantList args;
    connection.call(QString::fromLatin1(method), args);
}

} // namespace

bool ApplyDataSet(ClientDataSet &dataSet, const QString &linkField, qint64 linkValue,
                  bool force)
{
    try {
        // Posting first makes an open edit count among the changes checked on the next line.
        dataSet.post();
        // With nothing pending and no force, this reports success without contacting the server.
        if (dataSet.changeCount() == 0 && !force)
            return true;
        // With the filter off, every row gets the link value, not only the visible ones.
        dataSet.setFiltered(false);
        if (!linkField.isEmpty()) {
            // Controls stay off and onAfterPost stays detached while each row is posted, so the
            // handler does not run once per row; both guards restore their state when this block
            // ends.
            ControlsOff off(dataSet);
            Detached<ClientDataSet::Handler> noAfterPost(dataSet, &ClientDataSet::onAfterPost,
                                                         &ClientDataSet::setOnAfterPost);
            Field *link = dataSet.fieldByName(linkField);
            // Rows walked in load order: under an index, writing the link could move them.
            const QString index = dataSet.indexName();
            dataSet.setIndexName(QString());
            try {
                // recordCount is read again on every pass, and RecNo counts from 1.
                for (int recNo = 1; recNo <= dataSet.recordCount(); ++recNo) {
                    dataSet.setRecNo(recNo);
                    dataSet.edit();
                    link->setValue(qlonglong(linkValue));
                    dataSet.post();
                }
            } catch (...) {
                // Drops the half-done edit of the failing row and restores the index before
                // rethrowing; a VeskError then ends up as false in the outer catch.
                dataSet.cancel();
                dataSet.setIndexName(index);
                throw;
            }
            dataSet.setIndexName(index);
        }
        // Zero errors are allowed and the returned count must be 0, so any error reported by
        // applyUpdates yields false.
        return dataSet.applyUpdates(0) == 0;
    } catch (const VeskError &) {
        return false;
    }
}

void RebuildAsNew(ClientDataSet &dataSet, const QString &paramName, const QString &skipField)
{
    // The three guards undo in reverse order when the function returns, after the first() call at
    // the end.
    Detached<ClientDataSet::Handler> noCalc(dataSet, &ClientDataSet::onCalcFields,
                                            &ClientDataSet::setOnCalcFields);
    Detached<ClientDataSet::Handler> noAfterPost(dataSet, &ClientDataSet::onAfterPost,
                                                 &ClientDataSet::setOnAfterPost);
    ControlsOff off(dataSet);
    // Every field of every visible row is read before the dataset closes.
    const QList<Row> rows = rememberRows(dataSet, {});
    dataSet.close();
    // The '@' prefix is added here, so callers pass the bare parameter name.
    dataSet.setParamValue(QStringLiteral("@") + paramName, -888);
    dataSet.open();
    // Any rows the reopened dataset brings are deleted one at a time from the first, so only the
    // remembered rows remain, and all of them are new.
    while (!dataSet.isEmpty()) {
        dataSet.first();
        dataSet.deleteRecord();
    }
    appendRows(dataSet, rows, skipField);
    dataSet.first();
}

void CopyExtDataAsNew(ClientDataSet &dataSet)
{
    // An empty dataset is left untouched, with controls never disabled.
    if (dataSet.isEmpty())
        return;
    // Only these fields are carried over; any other field of the re-added rows keeps its appended
    // value.
    static const QStringList names{
        QStringLiteral("Type"),        QStringLiteral("NumPrm"),  QStringLiteral("DigVal"),
        QStringLiteral("StrVal"),      QStringLiteral("DateVal"), QStringLiteral("ParName"),
        QStringLiteral("CommentType"), QStringLiteral("id_User"), QStringLiteral("Comment")};
    ControlsOff off(dataSet);
    const QList<Row> rows = rememberRows(dataSet, names);
    // Unlike the other copies, the dataset stays open here and no handler is detached, so the
    // dataset's event handlers run for each appended row.
    dataSet.emptyDataSet();
    appendRows(dataSet, rows);
    dataSet.first();
}

void CopyWareLinesAsNew(ClientDataSet &dataSet)
{
    if (dataSet.isEmpty())
        return;
    static const QStringList names{
        QStringLiteral("AmountOper"), QStringLiteral("PriceOper"), QStringLiteral("SummSys"),
        QStringLiteral("RealKoef"),   QStringLiteral("id_Measure"), QStringLiteral("id_Goods"),
        QStringLiteral("MeasureName"), QStringLiteral("WareName")};
    // onBeforeInsert is detached so that appending the remembered lines does not trigger it.
    Detached<ClientDataSet::Handler> noBeforeInsert(dataSet, &ClientDataSet::onBeforeInsert,
                                                    &ClientDataSet::setOnBeforeInsert);
    ControlsOff off(dataSet);
    const QList<Row> rows = rememberRows(dataSet, names);
    // The lines were read before the close, so they survive the reopen with the new parameter
    // value.
    dataSet.close();
    dataSet.setParamValue(QStringLiteral("@id_Vesk_oper"), -1);
    dataSet.open();
    appendRows(dataSet, rows);
    dataSet.first();
}

void SortClientDataSet(ClientDataSet &dataSet, const QString &fieldName)
{
    // An unknown field name changes nothing, and controls are not touched.
    const Field *field = dataSet.findField(fieldName);
    if (!field)
        return;
    ControlsOff off(dataSet);
    try {
        bool descending = false;
        if (const ClientDataSet::IndexDef *index = dataSet.currentIndex()) {
            // Descending is chosen only when the current index is exactly this one field in
            // ascending order; any other index, or no index, gives ascending. So repeated calls on
            // Name go ascending, descending, ascending.
            descending = index->fields.size() == 1 && !index->descending
                && index->fields.first().compare(fieldName, Qt::CaseInsensitive) == 0;
            // The current index is deleted in every case, so sorting by a calculated field leaves
            // the dataset with no index at all.
            dataSet.deleteIndex(index->name);
        }
        if (!field->isCalculated()) {
            const QString name = QStringLiteral("ix") + field->fieldName();
            // Clearing before adding leaves at most one definition. Its name is "ix" plus the
            // field name, for example "ixWareName".
            dataSet.clearIndexDefs();
            dataSet.addIndex(name, field->fieldName(), descending, true);
            dataSet.setIndexName(name);
        }
    } catch (const VeskError &) {
        // A click on a title must never fail; the rows simply stay as they are.
    }
}

void SortByField(Field *field)
{
    if (field && field->dataSet())
        SortClientDataSet(*field->dataSet(), field->fieldName());
}

int SortStateOfField(const Field *field)
{
    if (!field || !field->dataSet())
        return 0;
    const ClientDataSet::IndexDef *index = field->dataSet()->currentIndex();
    // Only the first field of the index is checked, so a multi-field index led by this field also
    // reports a state.
    if (!index || index->fields.isEmpty()
        || index->fields.first().compare(field->fieldName(), Qt::CaseInsensitive) != 0)
        return 0;
    return index->descending ? 1 : 2;
}

void ListFieldChange(ClientDataSet &dataSet, const QString &fieldName, const QString &label,
                     const QString &numberFormat, bool detailed, QStringList &list)
{
    // An open edit or insert counts as pending even before it is posted.
    const bool pending = dataSet.changeCount() > 0
        || dataSet.state() == ClientDataSet::State::Edit
        || dataSet.state() == ClientDataSet::State::Insert;
    const Field *field = dataSet.findField(fieldName);
    if (!pending || !field)
        return;
    ListValueChange(field->oldValue(), field->value(), label, numberFormat, detailed, list);
}

QVariant CurrentFieldValue(const ClientDataSet &dataSet, const QString &fieldName)
{
    if (!dataSet.isActive() || dataSet.isEmpty())
        return QVariant();
    // Unlike ListFieldChange, this looks the field up with fieldByName rather than findField.
    return dataSet.fieldByName(fieldName)->value();
}

void ServerBeginTrans(ServerConnection &connection)
{
    callServer(connection, "BeginTruns");
}

void ServerCommitTrans(ServerConnection &connection)
{
    callServer(connection, "CommitTrans");
}

void ServerRollbackTrans(ServerConnection &connection)
{
    callServer(connection, "RollbackTrans");
}

} // namespace vesk
