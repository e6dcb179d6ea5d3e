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

// The representatives of one contractor (or of every contractor, or of none) with a name
// filter and the commands to create, edit and delete them.
class TfReprList : public QWidget
{
    Q_OBJECT
public:
    explicit TfReprList(QWidget *parent = nullptr);
    ~TfReprList() override;

    // Contractor: an id, Null for every representative, -13 for those without a contractor.
    void OpenReprList(const QVariant &reprId, const QVariant &contractor, bool toolBarVisible,
                      bool selectionMode, const QVariant &business, const QVariant &disabled);
    void LocateRepresentative(const QVariant &id);

    ClientDataSet *dataSet() const { return m_rows; }
    VeskGrid *grid() const { return m_grid; }
    QLineEdit *filterEdit() const { return m_filter; }
    QVariant currentId() const;
    QString currentName() const;

    QAction *aNew = nullptr;
    QAction *aProperty = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefreshe = nullptr;
    QAction *aSelAll = nullptr;

private:
    void reopen(const QVariant &positionOn);
    void updateActions();
    void editRepresentative(bool create);
    void deleteRows();

    ClientDataSet *m_rows = nullptr;
    VeskGrid *m_grid = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolBar *m_toolBar = nullptr;
    QVariant m_contractor;
    QVariant m_business;
    bool m_selectionMode = false;
};

} // namespace vesk
