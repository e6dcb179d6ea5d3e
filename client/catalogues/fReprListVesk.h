#pragma once

#include <QVariant>
#include <QWidget>

class QAction;
class QToolBar;

namespace vesk {

class ClientDataSet;
class TfUnGroup;
class VeskGrid;

// The browser's representatives page: the representatives group tree and the representatives
// of the selected group, with the short representative dialog.
class TfReprListVesk : public QWidget
{
    Q_OBJECT
public:
    explicit TfReprListVesk(QWidget *parent = nullptr);
    ~TfReprListVesk() override;

    // With no representative the tree is built for the business; otherwise the page turns to
    // the representative's business and group and positions on it.
    void OpenReprListVesk(const QVariant &reprId, bool showBusinessColumn, bool toolBarVisible,
                          bool selectionMode, const QVariant &business);
    void LocateRepresentative(const QVariant &id);

    ClientDataSet *dataSet() const { return m_rows; }
    VeskGrid *grid() const { return m_grid; }
    TfUnGroup *groupTree() const { return m_groups; }
    QVariant currentId() const;
    QString currentName() const;

    QAction *aNew = nullptr;
    QAction *aProperty = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefreshe = nullptr;
    QAction *aSetGrp = nullptr;

private:
    void loadGroup();
    void reopen(const QVariant &positionOn);
    void updateActions();
    void editRepresentative(bool create);
    void deleteRepresentative();
    void moveToGroup();

    ClientDataSet *m_rows = nullptr;
    VeskGrid *m_grid = nullptr;
    TfUnGroup *m_groups = nullptr;
    QToolBar *m_toolBar = nullptr;
    bool m_toolBarVisible = true;
    bool m_selectionMode = false;
};

} // namespace vesk
