#pragma once

#include "DBObj.h"
#include "EObj.h"
#include "SelectedObj.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

class FrameLayoutKeeper;

class TfCaNavigator;
class TfObjList;
class TfReprListVesk;
class TfWare;
class VeskGrid;

// The system objects browser: the businesses open to the user with a node per kind of their
// objects, and on the right the list of the selected kind for that business, loaded when its
// node is first chosen. Serves the catalogue window and the generic object selector.
class TfVeskEntFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int AllBusinesses = -13;
    static constexpr int NeverLoaded = -26;

    explicit TfVeskEntFrame(QWidget *parent = nullptr);
    ~TfVeskEntFrame() override;

    void BuildObjectTree(const TSelectedObj &preselect, const QVariant &business,
                         const QVariant &funcCode, const QVariant &goodsBlocked, KindSet kinds,
                         bool selectionMode);
    void OpenForFunction(const TSelectedObj &preselect, const QVariant &funcCode,
                         const QVariant &goodsBlocked, KindSet kinds, bool selectionMode);
    void OpenForBsn(const TSelectedObj &preselect, const QVariant &business,
                    const QVariant &goodsBlocked, KindSet kinds, bool selectionMode);
    void OpenForBsnFiltered(const TSelectedObj &preselect, const QVariant &business,
                            const QVariant &goodsBlocked, KindSet kinds, bool selectionMode,
                            const QVariant &warehouse);

    QVariant CurrentBsnId() const;
    QString CurrentBsnName() const;
    quint8 CurrentKind() const;
    QVariant CurrentObjId() const;
    QString CurrentObjName() const;
    bool CanAccept() const;
    // The contractor of the focused representative while the current kind is 7; Null / empty
    // otherwise.
    QVariant CurrentParentId() const;
    QString CurrentParentName() const;
    // The list of the current kind; nullptr for a kind without a list.
    TfObjList *currentList() const;
    // The grid whose row is the current object; nullptr when the shown page has none.
    VeskGrid *currentGrid() const;
    // Every grid that can hold the current object, for callers that watch them.
    QList<VeskGrid *> objectGrids() const;

    QTreeWidget *tree() const { return m_tree; }
    QStackedWidget *pages() const { return m_pages; }
    QToolBar *toolBar() const { return m_toolBar; }
    QLabel *bsnLabel() const { return m_lbBsn; }
    QListWidget *bsnChildren() const { return m_bsnChildren; }
    TfObjList *list(quint8 kind) const;
    TfCaNavigator *navigator() const { return m_navigator; }
    TfReprListVesk *representatives() const { return m_representatives; }
    TfWare *goods() const { return m_goods; }
    // The settings key of the browser's tree width and last position.
    static QString registryPath();
    // The settings key of the goods page's grid layout.
    static QString goodsGridKey();

    QWidget *tsEmpty = nullptr;
    QWidget *tsBsn = nullptr;
    QWidget *tsFin = nullptr;
    QWidget *tsWH = nullptr;
    QWidget *tsManuf = nullptr;
    QWidget *tsCA = nullptr;
    QWidget *tsRepr = nullptr;
    QWidget *tsGoods = nullptr;
    QWidget *tsNoRights = nullptr;

    QAction *aNewBsn = nullptr;
    QAction *aBsnProp = nullptr;
    QAction *aShowTree = nullptr;

Q_SIGNALS:
    // A node was chosen or the focused object of its list changed.
    void currentChanged();

private:
    struct FocusedObject
    {
        QVariant id;
        QString name;
    };
    FocusedObject currentObject() const;
    void addKindNodes(QTreeWidgetItem *parent, const QVariant &business);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const TEObj &object);
    const TEObj *nodeObject(const QTreeWidgetItem *item) const;
    void nodeChanged(QTreeWidgetItem *node);
    bool allowed(const TEObj &object) const;
    QWidget *pageOf(quint8 kind) const;
    void openPage(quint8 kind, const QVariant &business);
    bool representativeFocused() const;
    void PreselectObject(const TSelectedObj &preselect);
    bool SelectKindNode(const QVariant &business, quint8 kind);
    void selectNode(QTreeWidgetItem *node);

    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_pages = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_lbBsn = nullptr;
    QListWidget *m_bsnChildren = nullptr;
    TfObjList *m_accounts = nullptr;
    TfObjList *m_warehouses = nullptr;
    TfObjList *m_manufacts = nullptr;
    TfCaNavigator *m_navigator = nullptr;
    TfReprListVesk *m_representatives = nullptr;
    TfWare *m_goods = nullptr;

    QList<TBsnObj> m_businesses;
    QVariant m_business;
    QVariant m_goodsBlocked;
    KindSet m_kinds = 0;
    bool m_selectionMode = false;
    QVariant m_warehouse;
    TSelectedObj m_preselect;
    const QTreeWidgetItem *m_shownNode = nullptr; // compared only, never used
    // Last: saves the layout while the children still exist, and only if the frame was shown.
    std::unique_ptr<FrameLayoutKeeper> m_layout;
};

} // namespace vesk
