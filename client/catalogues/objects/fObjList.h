#pragma once

#include "ObjectListKind.h"

#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QToolBar;

namespace vesk {

class ClientDataSet;
class FrameLayoutKeeper;
class TfUnGroup;
class VeskGrid;

// A list of accounts, warehouses or manufacturing units of one business: the group tree on
// the left, a name filter, the editing commands and the grid of the selected group's objects.
// One class serves the three kinds; their differences come from ObjectListTraits.
class TfObjList : public QWidget
{
    Q_OBJECT
public:
    explicit TfObjList(ObjectListKind kind, QWidget *parent = nullptr);
    ~TfObjList() override;

    // Opens the list for the business, or, given an object id, for the business and group
    // of that object, positioned on it (nothing is opened when the object is not found).
    void OpenObjectList(const QVariant &business, bool showBusinessColumn, bool toolBarVisible,
                        bool selectionMode, const QVariant &objectId = QVariant());

    ClientDataSet *dataSet() const { return m_rows; }
    VeskGrid *grid() const { return m_grid; }
    TfUnGroup *groupTree() const { return m_groups; }
    QLineEdit *filterEdit() const { return m_filter; }
    QToolBar *toolBar() const { return m_toolBar; }
    QVariant business() const { return m_business; }
    const ObjectListTraits &traits() const;
    // The focused row's id and name; Null and empty while the list is closed or empty.
    QVariant currentId() const;
    QString currentName() const;

    QAction *aAdd = nullptr;
    QAction *aEdit = nullptr;
    QAction *aDel = nullptr;
    QAction *aRefresh = nullptr;
    QAction *aAccCard = nullptr; // accounts only
    QAction *aSetGrp = nullptr;
    QAction *aSelAll = nullptr;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void loadGroup();
    void reopen(const QVariant &positionOn);
    void updateActions();
    void applyFilter();
    void addObject();
    void editObject();
    void refreshList();
    void moveToGroup();
    void guard(const std::function<void()> &action);
    QString panelKey() const;

    ObjectListKind m_kind;
    ClientDataSet *m_rows = nullptr;
    VeskGrid *m_grid = nullptr;
    TfUnGroup *m_groups = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolBar *m_toolBar = nullptr;
    QVariant m_business = -1;
    bool m_selectionMode = false;
    // Last: they save while the grid and the splitter still exist.
    std::unique_ptr<FrameLayoutKeeper> m_paneWidth;
    std::unique_ptr<FrameLayoutKeeper> m_layout;
};

} // namespace vesk
