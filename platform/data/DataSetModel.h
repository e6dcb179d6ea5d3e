#pragma once

#include "ClientDataSet.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <vector>

namespace vesk {

// One column of a DataSetModel: which field it shows and how.
struct DataSetColumn
{
    enum class Footer { None, Sum, Text };

    QString fieldName;
    QString title;         // levels separated by '|': "Сумма|Цена"; empty: the field's label
    QString displayFormat; // empty: the field's own display format
    Qt::Alignment alignment = {}; // empty: numbers right, the rest left
    bool visible = true;
    Footer footer = Footer::None;
    QString footerText;    // Footer::Text
    QString footerFormat;  // Footer::Sum; empty: the column's display format
    bool footerBold = false; // the footer cell is drawn in bold
    bool readOnly = false;   // the cell is not edited in place even when its field may change
};

// The visible rows of a ClientDataSet as a table for Qt views: one column per configured
// column (all fields when none are configured), multi-level titles, sort markers, footers.
// The dataset is not owned; the model follows its signals.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        TitleLevelsRole = Qt::UserRole + 1, // header: QStringList of the title's levels
        SortMarkerRole,   // header: int 0 none, 1 descending, 2 ascending
        FooterRole,       // header: the footer text of the column
        FieldNameRole,    // header: the column's field name
        VisibleRole,      // header: bool, the column is meant to be shown
        RawValueRole,     // data: the field's value as stored
    };

    explicit DataSetModel(ClientDataSet *dataSet, QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_dataSet; }
    void setColumns(const QList<DataSetColumn> &columns);
    const QList<DataSetColumn> &columns() const { return m_columns; }
    const DataSetColumn &column(int column) const;
    void setColumnVisible(int column, bool visible);
    // Retitles a column in place (views keep their order, widths and hidden columns).
    void setColumnTitle(int column, const QString &title);
    int columnOfField(const QString &fieldName) const; // -1 when not shown
    // Changes a column's footer in place: open cell editors and the current cell stay.
    void setColumnFooter(int column, DataSetColumn::Footer footer, const QString &text = {});
    void setColumnFooterBold(int column, bool bold);
    // The footer of a column: the formatted sum over the visible rows, or the fixed text.
    QString footerText(int column) const;
    QVariant footerValue(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void footersChanged();

private:
    void rebuildColumns();
    // Which field each column shows, looked up once after the columns or fields change.
    void mapFields();
    void footersDirty();
    int fieldIndexOf(int column) const;
    QString formatValue(int column, const QVariant &value) const;

    QPointer<ClientDataSet> m_dataSet; // not owned
    QList<DataSetColumn> m_columns;
    QList<DataSetColumn> m_effective; // configured columns, or one per field
    bool m_configured = false;
    int m_rowCount = 0;
    std::vector<int> m_fieldIndex; // per column; -1: no such field
    // Footer values computed once after a change, not on every paint.
    mutable std::vector<QVariant> m_footers;
    mutable bool m_footersValid = false;
};

} // namespace vesk
