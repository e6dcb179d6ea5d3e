#pragma once

#include "ClientDataSet.h" // before the model: its QPointer needs the full class
#include "DataSetModel.h"

#include <QTableView>

namespace vesk {

class ClientDataSet;

// The plain data grid: a table view over a client dataset whose current row follows the
// grid's and the other way round. With title buttons, clicking a title sorts the dataset by
// the column (ascending, then descending) and the title shows the sort marker.
class VeskGrid : public QTableView
{
    Q_OBJECT
public:
    explicit VeskGrid(QWidget *parent = nullptr);

    // The grid shows the dataset through a model of its own (no columns: every field).
    void setDataSet(ClientDataSet *dataSet, const QList<DataSetColumn> &columns = {});
    ClientDataSet *dataSet() const;
    DataSetModel *dataModel() const { return m_model; }

    void setTitleButtons(bool on) { m_titleButtons = on; }
    bool titleButtons() const { return m_titleButtons; }
    // Several rows may be selected (with Ctrl and Shift).
    void setMultiSelect(bool on);
    // A mouse move with the left button held over a row drags it (onto a group tree, whose
    // drop target knows this grid as the source and reads the row from the dataset).
    void setRowDrag(bool on) { m_rowDrag = on; }

    // The field a column shows; empty for a column out of range.
    QString columnFieldName(int column) const;

Q_SIGNALS:
    // A title was clicked (after sorting, when title buttons sort).
    void titleClicked(int column);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    // How a title click sorts; the enhanced grid keeps the current record and the scroll.
    virtual void sortByColumn(int column);

private:
    void followDataSetRow(int visibleRow);
    // Columns nobody has sized get a width that fits their field, once the fields are known.
    void sizeUnsizedColumns();
    void followGridRow(const QModelIndex &current);

    DataSetModel *m_model = nullptr; // child
    bool m_titleButtons = false;
    bool m_rowDrag = false;
    bool m_syncing = false;
};

} // namespace vesk
