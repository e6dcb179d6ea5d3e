#pragma once

#include "NodeObj.h"

#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

class VeskGrid;

// The contractor groups of one business with their contractor counts, the special nodes
// (without group, full list, all representatives, contractor not defined) and the tools to
// create, rename and delete groups. Built for every business (-13) it shows the same under a
// node per business, unless the user has one business only.
class TfCAGroupList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WithoutGroup = -1;
    static constexpr int FullList = -2;
    static constexpr int AllRepresentatives = -3;
    static constexpr int NoContractor = -13;

    // Which special nodes the tree shows.
    struct SpecialNodes
    {
        bool withoutGroup = true;
        bool fullList = true;
        bool allRepresentatives = true;
        bool noContractor = true;
    };

    explicit TfCAGroupList(QWidget *parent = nullptr);
    // The business the tree was built for (-13 for several).
    QVariant treeBusiness() const { return m_business; }
    ~TfCAGroupList() override;

    // Builds the tree of the business (-13: of every business open to the user for the
    // function code, -1 meaning any); the counts follow the is-own filter (Null: all).
    void OpenGroupTree(const QVariant &business, const QVariant &funcCode,
                       const SpecialNodes &nodes, bool toolBarVisible, bool selectionMode,
                       const QVariant &isOwn, const QVariant &groupToSelect);
    // Selects the node of the group or special node; Null stands for "Без группы".
    void SelectGroup(const QVariant &groupId);
    // "Обновить": rebuilds the tree, keeping the selected node.
    void Refresh();
    // The contractors grid whose rows may be dropped on the groups (not owned).
    void setLinkedGrid(VeskGrid *grid) { m_linkedGrid = grid; }
    // Moves the linked grid's current contractor into the node's group; true when moved.
    bool dropOn(const QTreeWidgetItem *item);
    QTreeWidgetItem *findNode(int groupId) const;

    // The selected node's group or special node; nullptr for a business node or none.
    const TNodeObj *selectedNode() const;
    const TNodeObj *nodeObject(const QTreeWidgetItem *item) const;
    // Whether the selected node stands for a whole business.
    bool businessSelected() const;
    // The business of the selected node, else the tree's business.
    QVariant CurrentBusiness() const;
    // The selected node's group id; -13 when nothing is selected.
    int SelectedGroupId() const;
    QString SelectedGroupName() const;
    QVariant business() const { return m_business; }
    QTreeWidget *tree() const { return m_tree; }
    QToolBar *toolBar() const { return m_toolBar; }
    QMenu *popupMenu() const { return m_popup; }

    QAction *aCreate = nullptr;
    QAction *aEdit = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefresh = nullptr;
    QAction *aMovement = nullptr; // "Движение товаров": offered, opens nothing here

Q_SIGNALS:
    // The selected node changed.
    void nodeChanged();
    // A contractor was moved into another group by a drop (after the tree was rebuilt and
    // nodeChanged sent).
    void contractorMoved(const QVariant &contractorId);

private:
    void build(const QVariant &funcCode);
    void addGroups(QTreeWidgetItem *parent, const QVariant &business);
    void addNode(QTreeWidgetItem *parent, const TNodeObj &node);
    bool canDropOn(const QTreeWidgetItem *item) const;
    void updateActions();
    void createGroup();
    void editGroup();
    void deleteGroup();
    // The name box; save(name, flag) runs on OK and a refusal keeps the box open. False when
    // cancelled.
    bool askGroup(const QString &name, bool showInRoot, int editedGroup,
                  const std::function<void(const QString &, bool)> &save);

    QTreeWidget *m_tree = nullptr;
    VeskGrid *m_linkedGrid = nullptr; // not owned
    QToolBar *m_toolBar = nullptr;
    QMenu *m_popup = nullptr;
    QVariant m_business;
    QVariant m_isOwn;
    QVariant m_funcCode;
    SpecialNodes m_special;
    bool m_selectionMode = false;
};

} // namespace vesk
