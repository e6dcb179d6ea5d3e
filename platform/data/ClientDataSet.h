#pragma once

#include "DataPacket.h"
#include "Field.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk {

class ServerConnection;
class FilterExpression;
class RowStore;
struct PacketFile;

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false; // strings match when they begin with the key
};

// A dataset held in memory: rows opened from a server provider (or created locally), a cursor,
// editing with a change log applied back to the provider, local filter, indexes and sums,
// and packet files. Rows are kept column by column; the visible rows (current index order,
// filter applied) are a vector of row numbers.
//
// Field values are held as DataPacket.h describes. Errors are VeskError with Russian texts.
class ClientDataSet : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    struct IndexDef
    {
        QString name;
        QStringList fields;           // in order of significance
        bool descending = false;      // all fields descending
        bool caseInsensitive = false; // string fields compare ignoring case
    };

    // A row's stable identity: valid until the dataset is closed or reloaded.
    using Bookmark = qint64;
    static constexpr Bookmark NoBookmark = -1;

    using Handler = std::function<void(ClientDataSet &)>;
    // Answers whether the current row passes; the dataset is positioned on the row asked about.
    using FilterHandler = std::function<bool(ClientDataSet &)>;

    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    // --- provider and parameters ---------------------------------------------------------
    ServerConnection *connection() const { return m_connection; }
    void setConnection(ServerConnection *connection) { m_connection = connection; } // not owned
    const QString &providerName() const { return m_providerName; }
    void setProviderName(const QString &name) { m_providerName = name; }

    // Ordered as the provider declares them, "@RETURN_VALUE" first.
    QList<Param> &params() { return m_params; }
    const QList<Param> &params() const { return m_params; }
    void setParams(const QList<Param> &params) { m_params = params; }
    // Adds a parameter, or replaces type and value of an existing one of that name.
    Param &addParam(const QString &name, FieldType type, const QVariant &value = {});
    Param *findParam(const QString &name); // case-insensitive; nullptr when missing
    Param &paramByName(const QString &name); // throws VeskError when missing
    void setParamValue(const QString &name, const QVariant &value); // throws when missing

    // --- fields ---------------------------------------------------------------------------
    // Local definitions (while inactive, before createDataSet() or open()). Opening keeps the
    // Field object (and its display settings) of every field the packet brings by the same
    // name, drops other stored fields, and keeps calculated fields (listed after the others).
    Field *addField(const FieldDef &def, bool calculated = false);
    Field *addCalculatedField(const QString &name, FieldType type, int size = 0);
    void clearFields(); // only while inactive
    const std::vector<std::unique_ptr<Field>> &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const { return m_fields.at(size_t(index)).get(); }
    Field *findField(const QString &name) const; // case-insensitive; nullptr when missing
    Field *fieldByName(const QString &name) const; // throws VeskError when missing
    QStringList fieldNames() const;
    // Definitions of the stored (not calculated) fields, in order.
    QList<FieldDef> fieldDefs() const;

    // --- open and close -------------------------------------------------------------------
    // Opens the provider through the connection with the parameters; output values of the
    // parameters are written back. Throws VeskError (dataset stays closed) on failure.
    void open();
    void close();
    void refresh(); // reopens and returns to the same position (row number) when there is one
    void setActive(bool active);
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Makes the dataset active and empty with the locally defined fields.
    void createDataSet();
    // Replaces fields and rows with a packet (rows as loaded, no change log). Fields of the
    // same name keep their Field object and display settings; other stored fields go.
    void loadPacket(const DataPacket &packet);
    // The stored fields and all current rows (deleted rows left out), params included.
    DataPacket toPacket() const;
    // Removes every row and the change log (nothing is logged as deleted).
    void emptyDataSet();

    // --- cursor ---------------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const; // visible rows
    // Bytes the values of every row take in the column store (for memory figures).
    qint64 storeByteSize() const;
    int recNo() const;       // 1-based position among the visible rows; 0 when empty
    void setRecNo(int recNo);
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    bool gotoBookmark(Bookmark bookmark); // false when the row is gone or not visible
    // fields separated by ';', one value per field (a QVariantList for several fields).
    bool locate(const QString &fields, const QVariant &values, LocateOptions options = {});

    // --- editing --------------------------------------------------------------------------
    void edit();
    void append();
    void insert(); // before the current row
    void post();   // no-op in Browse state
    void cancel();
    void deleteRecord(); // the current row; logged unless it was inserted since the last merge
    bool modified() const { return m_bufferModified; } // edit buffer changed

    // --- change log -----------------------------------------------------------------------
    int changeCount() const;
    bool updatesPending() const { return changeCount() > 0; }
    void cancelUpdates();
    void mergeChangeLog();
    // The pending changes as rows for the provider (inserted, updated, deleted).
    QList<DeltaRow> delta() const;
    // Sends the delta to the provider; returns the error count. The server applies a delta
    // as a whole (stopping at the first error), so the log is merged only when there was no
    // error; maxErrors (-1: any) is the callers' tolerance and does not change that.
    int applyUpdates(int maxErrors);
    const ApplyResult &lastApplyResult() const { return m_lastApply; }

    // --- filter ---------------------------------------------------------------------------
    const QString &filter() const { return m_filterText; }
    // Parsed at once when filtered; throws VeskError naming the position of a mistake.
    void setFilter(const QString &text);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered);
    bool filterCaseInsensitive() const { return m_filterCaseInsensitive; }
    void setFilterCaseInsensitive(bool on);

    // --- indexes --------------------------------------------------------------------------
    const QList<IndexDef> &indexDefs() const { return m_indexDefs; }
    // fields separated by ';'. Replaces an index of the same name.
    void addIndex(const QString &name, const QString &fields, bool descending = false,
                  bool caseInsensitive = false);
    void deleteIndex(const QString &name);
    void clearIndexDefs();
    // The current index; empty: rows in the order they were loaded or added.
    const QString &indexName() const { return m_indexName; }
    void setIndexName(const QString &name); // throws VeskError for an unknown name
    // The current index's definition; nullptr when there is none.
    const IndexDef *currentIndex() const;

    // --- aggregates -----------------------------------------------------------------------
    // Sum of a numeric field over the visible rows (Null counts as 0): qlonglong for integer
    // fields, double for float fields, Decimal for decimal fields.
    QVariant sum(const QString &fieldName) const;
    // An aggregate expression "sum(Field)" (case-insensitive); throws VeskError otherwise.
    QVariant aggregate(const QString &expression) const;

    // --- handlers (read, detach with {}, restore) ---------------------------------------
    const Handler &onCalcFields() const { return m_onCalcFields; }
    void setOnCalcFields(Handler handler);
    const Handler &onAfterPost() const { return m_onAfterPost; }
    void setOnAfterPost(Handler handler) { m_onAfterPost = std::move(handler); }
    const Handler &onBeforeInsert() const { return m_onBeforeInsert; }
    void setOnBeforeInsert(Handler handler) { m_onBeforeInsert = std::move(handler); }
    const Handler &onAfterScroll() const { return m_onAfterScroll; }
    void setOnAfterScroll(Handler handler) { m_onAfterScroll = std::move(handler); }
    const FilterHandler &onFilterRecord() const { return m_onFilterRecord; }
    void setOnFilterRecord(FilterHandler handler);

    // --- views ----------------------------------------------------------------------------
    // Nested; while disabled no signals are sent. The last enableControls() resets views.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Value of a field in a visible row (0-based), for views; reads the edit buffer for the
    // row being edited.
    QVariant valueAt(int visibleRow, int fieldIndex) const;
    // The visible position (0-based) of the current row; -1 when none.
    int currentRow() const;

    // --- packet files ---------------------------------------------------------------------
    // Throws VeskError; a file that cannot be read leaves the dataset unchanged.
    void saveToFile(const QString &path) const;
    void loadFromFile(const QString &path);
    QByteArray saveToBytes() const;
    void loadFromBytes(const QByteArray &bytes);

Q_SIGNALS:
    // Views follow these; each change of the visible rows is announced before it is made.
    // A reset covers open, close, sort, filter and enableControls().
    void aboutToReset();
    void reset();
    void rowAboutToBeInserted(int visibleRow);
    void rowInserted(int visibleRow);
    void rowAboutToBeRemoved(int visibleRow);
    void rowRemoved(int visibleRow);
    void rowChanged(int visibleRow);
    void currentRowChanged(int visibleRow);
    void stateChanged();

private:
    friend class Field;

    // Where a row stands in the change log.
    enum class Status : quint8 { Original, Modified, Inserted, Deleted, Dropped };
    static constexpr int NoReadRow = -2;

    QList<FieldDef> allFieldDefs() const;
    QList<FieldDef> storeColumns(const QList<FieldDef> &dataDefs) const;
    QVariant fieldValue(const Field &field) const;
    QVariant fieldOldValue(const Field &field) const;
    void setFieldValue(Field &field, const QVariant &value);
    int activeRow() const;
    void rebuildFields(const QList<FieldDef> &defs);
    void loadRows(const QList<FieldDef> &defs, const QList<QVariantList> &rows);
    // Takes over a filled store (built by storeColumns(defs)) as the dataset's rows.
    void loadStore(const QList<FieldDef> &defs, std::unique_ptr<RowStore> store);
    void clearRows();
    void rebuildView();
    void sortRows();
    void filterRows();
    void resort();
    bool rowPasses(int row);
    bool lessRow(int a, int b) const;
    int placeRow(int row);
    void removeFromViews(int row);
    void recalcRow(int row);
    void recalcAll();
    void checkActive() const;
    void checkBrowse();
    void setCurrent(int visibleRow);
    void startInsert(bool atEnd);
    void beginReset();
    void endReset();
    void insertVisible(int pos, int row);
    void removeVisible(int pos);
    void scrolled();
    std::unique_ptr<FilterExpression> parseFilter() const;
    void applyFilterSettings(const QString &text, bool filtered, bool caseInsensitive);
    bool currentIndexValid() const;
    void mergeRows(const std::vector<int> &rows);
    std::vector<int> deltaRows() const;
    bool rowDiffersFromBackup(int row) const;
    int dataFieldCount() const;
    // Decodes a packet file into a store with this dataset's calculated columns; the file's
    // bytes can go as soon as it returns.
    PacketFile decodeFile(const QByteArray &bytes) const;
    void loadContent(PacketFile content);

    ServerConnection *m_connection = nullptr; // not owned
    QString m_providerName;
    QList<Param> m_params;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::unique_ptr<RowStore> m_store; // one column per field, calculated ones last
    std::vector<Status> m_rowStatus;   // per store row
    std::unordered_map<int, QVariantList> m_originals; // stored fields before the change
    std::vector<int> m_log;     // changed rows in the order they were first changed
    std::vector<int> m_natural; // live rows in the order they were loaded or added
    std::vector<int> m_order;   // live rows in the current index order
    std::vector<int> m_visible; // m_order with the filter applied
    int m_current = -1;         // position in m_visible
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    int m_editRow = -1;         // store row being edited or inserted
    int m_insertBefore = -1;    // store row a new row goes before; -1 at the end
    bool m_insertAtEnd = true;
    QVariantList m_backup;      // the edited row before editing, for cancel()
    bool m_bufferModified = false;
    int m_readRow = NoReadRow;  // row the fields read while a handler runs for it
    bool m_inCalc = false;

    QString m_filterText;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;
    std::unique_ptr<FilterExpression> m_filterExpr;

    QList<IndexDef> m_indexDefs;
    QString m_indexName;

    Handler m_onCalcFields;
    Handler m_onAfterPost;
    Handler m_onBeforeInsert;
    Handler m_onAfterScroll;
    FilterHandler m_onFilterRecord;

    int m_disableCount = 0;
    bool m_resetPending = false;
    ApplyResult m_lastApply;
};

} // namespace vesk
