#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLayout;
class QLineEdit;
class QToolBar;

namespace vesk {

class ClientDataSet;
class FrameLayoutKeeper;
class FrameStatus;
class VeskGrid;

// What the contractors and representatives lists share: one provider's rows in a read-only
// grid, an optional name filter, reopening in place, the row count on the main window's
// status bar and the grid layout and height kept under the form the list sits on.
// The lists add their params, columns, commands and layout.
class TfDataList : public QWidget
{
    Q_OBJECT
public:
    ~TfDataList() override;

    ClientDataSet *dataSet() const { return m_rows; }
    VeskGrid *grid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }
    QLineEdit *filterEdit() const { return m_filter; }
    // The focused row's id and name; Null and empty while the list is closed or empty.
    QVariant currentId() const;
    QString currentName() const;

    // "Экспортировать в Excel" of the lists that have a title for it; nullptr otherwise.
    QAction *aExcelExp = nullptr;

Q_SIGNALS:
    // The rows or the focused row changed.
    void dataChanged();

protected:
    struct Setup
    {
        QString provider;
        QString idField;
        QString layoutClass; // the layout's key below the owner form
        QString countText;   // what the status bar shows before the row count
        int statusPanel = 1;
        QString exportTitle; // the workbook's title; empty: the list has no export
    };
    TfDataList(const Setup &setup, QWidget *parent);

    // "Наименование:" and an edit; the rows whose name holds the typed text pass.
    QLayout *createNameFilter();
    // An action of the list whose errors go to the standard error box.
    QAction *makeAction(const QString &caption, std::function<void()> run);
    // The grid's popup menu; nullptr stands for a separator.
    void setPopup(const QList<QAction *> &actions);
    // (Re)opens the rows with these param values, positioned on the row when it is given.
    void openRows(const QList<std::pair<QString, QVariant>> &params, const QVariant &positionOn);
    // Positions on the row when the list is open and the id positive.
    void locateRow(const QVariant &id);
    // Closes and opens the open list with the same params, positioned on the row.
    void reopen(const QVariant &positionOn);
    // The ids of the marked rows, or the focused row's when none is marked.
    QList<QVariant> selectedIds() const;
    // Runs the server call for each row; a row whose call fails is noted as "name: reason" and
    // the others still go. The rows are read before any call, so the list may be reopened after.
    QStringList callForRows(const QList<QVariant> &ids,
                            const std::function<void(const QVariant &id)> &call) const;
    virtual void updateActions() = 0;

private:
    void rowsChanged();

    Setup m_setup;
    ClientDataSet *m_rows = nullptr;
    VeskGrid *m_grid = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLineEdit *m_filter = nullptr;
    FrameStatus *m_status = nullptr;             // child
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the grid still exists
};

} // namespace vesk
