#pragma once

#include "GroupTreeKind.h"
#include "NodeObj.h"

#include <QSet>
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

// The group tree shown left of an object list: special nodes, one node per group with its
// member count, tools to create, rename and delete groups, and moving objects into a group
// by dropping rows of the linked list grid. One class serves accounts, warehouses,
// manufacturing units and representatives; their differences come from GroupTreeTraits.
class TfUnGroup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WithoutGroup = -1;
    static constexpr int FullList = -2;
    static constexpr int NoNode = -13;

    explicit TfUnGroup(GroupTreeKind kind, QWidget *parent = nullptr);
    ~TfUnGroup() override;

    // Builds the tree for the business (-13: every business open to the user for the
    // function code); for the business already shown only the selection changes.
    void OpenGroupTree(VeskGrid *linkedGrid, const QVariant &business, const QVariant &funcCode,
                       bool showWithoutGroup, bool showFullList, bool toolBarVisible,
                       bool selectionMode, const QVariant &groupToSelect);
    // Selects and reveals the node of the group; Null stands for "Без группы".
    void SelectGroup(const QVariant &groupId);
    // The group the nested tree must keep apart with its sub-tree (accounts only; -1: none).
    void setExcludedGroup(int groupId) { m_excludedGroup = groupId; }

    int SelectedGroupId() const;
    QString SelectedGroupName() const;
    QVariant CurrentBusiness() const;
    // The selected node's object; nullptr for a business node or no selection.
    const TNodeObj *selectedNode() const;
    const TNodeObj *nodeObject(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *findGroupNode(int groupId) const;

    // Whether a row of the given business may be dropped on the node.
    bool canDropOn(const QTreeWidgetItem *item, const QVariant &rowBusiness) const;
    // The same for the focused row of the linked grid.
    bool acceptsDrop(const QTreeWidgetItem *item) const;
    // Moves the linked grid's current row into the node's group.
    void dropOn(const QTreeWidgetItem *item);

    // "Обновить": rebuilds the tree for its business, keeping the selected group.
    void Refresh();

    GroupTreeKind kind() const { return m_kind; }
    const GroupTreeTraits &traits() const;
    QTreeWidget *tree() const { return m_tree; }
    QToolBar *toolBar() const { return m_toolBar; }

    QAction *aCreate = nullptr;
    QAction *aCreateChild = nullptr; // nested groups only
    QAction *aEdit = nullptr;
    QAction *aDelete = nullptr;
    QAction *aRefresh = nullptr;
    QAction *aMovement = nullptr; // the kind's additional popup command, when it has one

Q_SIGNALS:
    // The selected node changed (after the tree updated its own actions).
    void nodeChanged();

private:
    void buildTree(const QVariant &funcCode);
    void addGroups(QTreeWidgetItem *parent, const QVariant &business);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const TNodeObj &node, const QString &caption);
    void addNested(QTreeWidgetItem *parent, const QList<TNodeObj> &groups, const QVariant &pid,
                   bool greyed, QSet<int> &placed);
    void onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void createGroup(bool child);
    void editGroup();
    void deleteGroup();
    // What the name box holds when OK is pressed: name, flag, parent group.
    using GroupSave = std::function<void(const QString &, bool, const QVariant &)>;
    // The name box; save runs on OK and a refusal keeps the box open. False when cancelled.
    bool askGroup(const QString &name, bool showInRoot, const QVariant &parent, int editedGroup,
                  const GroupSave &save);
    void guard(const std::function<void()> &action);
    QVariant callGroupMethod(const QString &method, QVariantList args);

    GroupTreeKind m_kind;
    QTreeWidget *m_tree = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_popup = nullptr;
    VeskGrid *m_linkedGrid = nullptr; // not owned
    QVariant m_business;
    bool m_shown = false;
    bool m_showWithoutGroup = true;
    bool m_showFullList = true;
    bool m_selectionMode = false;
    int m_excludedGroup = -1;
};

} // namespace vesk
