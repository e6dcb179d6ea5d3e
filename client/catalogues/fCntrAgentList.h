#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QToolBar;

namespace vesk {

class ClientDataSet;
class VeskGrid;

// The contractors of one business and group: a name filter, the editing commands and a grid
// in which blocked contractors are drawn grey and struck through.
class TfCntrAgentList : public QWidget
{
    Q_OBJECT
public:
    explicit TfCntrAgentList(QWidget *parent = nullptr);
    ~TfCntrAgentList() override;

    // Opens the contractors of the business and group (Null filters mean no restriction),
    // positioned on the object when it is given.
    void OpenCaList(const QVariant &objectId, const QVariant &business, bool toolBarVisible,
                    bool selectionMode, const QVariant &group, const QVariant &isOwn,
                    const QVariant &disabled);
    // Positions on the contractor when the list is open and the id positive.
    void LocateContractor(const QVariant &id);

    ClientDataSet *dataSet() const { return m_rows; }
    VeskGrid *grid() const { return m_grid; }
    QLineEdit *filterEdit() const { return m_filter; }
    QToolBar *toolBar() const { return m_toolBar; }
    // The focused row's id and name; Null and empty while the list is closed or empty.
    QVariant currentId() const;
    QString currentName() const;

    QAction *aNew = nullptr;
    QAction *aProperty = nullptr;
    QAction *aRefreshe = nullptr;
    QAction *aSetGrp = nullptr;
    QAction *aSelAll = nullptr;

Q_SIGNALS:
    // The rows or the focused row changed.
    void dataChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reopen(const QVariant &positionOn);
    void updateActions();
    void applyFilter();
    void createContractor();
    void editContractor();
    void moveToGroup();

    ClientDataSet *m_rows = nullptr;
    VeskGrid *m_grid = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolBar *m_toolBar = nullptr;
    QVariant m_business;
    QVariant m_group;
    QVariant m_disabled;
    bool m_isOwnForNew = false;
    bool m_selectionMode = false;
};

} // namespace vesk
