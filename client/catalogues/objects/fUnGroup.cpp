/*
 * Implements the group tree for one GroupTreeKind, with provider, table kind, hierarchy flag and
 * extra command taken from GroupTreeTraits. OpenGroupTree stores the business and options, then
 * buildTree loads the groups of that business, or of every business when the business is -13, into
 * tree items. Each group item carries its TNodeObj as a shared pointer in NodeRole. A change of
 * the current item restyles the items, enables the commands and emits nodeChanged, which the
 * owning list uses to load its rows. Create, edit, delete and drop call the server and then
 * Refresh, which rebuilds the tree and reselects the previous group; m_shown lets reopening the
 * same business skip the rebuild.
 */
#include "fUnGroup.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "ServerConnection.h"
#include "GroupCommands.h"
#include "GroupNameBox.h"
#include "TreeBusinesses.h"
#include "TreeDropTarget.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QDragMoveEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Group items keep a TNodeObjHolder in this role, read by nodeObject; business header items keep
// the int -1 here, which nodeObject rejects by type, and their id sits in BusinessRole.
constexpr int NodeRole = Qt::UserRole + 1; // index into the tree's node objects; -1: business
constexpr int BusinessRole = Qt::UserRole + 2;

// E.g. Name "Склады" with Cnt 5 shows "Склады (5)"; a count of 0 or less shows the name alone.
QString groupCaption(const TNodeObj &node)
{
    return node.Cnt > 0
               ? node.Name + QStringLiteral(" (") + QString::number(node.Cnt) + QStringLiteral(")")
               : node.Name;
}

// These ids get the list icon, and edit, create-child and delete stay off for them.
bool isSpecial(int id)
{
    return id == TfUnGroup::WithoutGroup || id == TfUnGroup::FullList || id == TfUnGroup::NoNode;
}

} // namespace

TfUnGroup::TfUnGroup(GroupTreeKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(QString::fromLatin1(traits().className));
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The drop target reads the linked grid only when a drag arrives, so a grid given later in
    // OpenGroupTree is used; drops run through guard.
    new TreeDropTarget(
        m_tree, [this] { return m_linkedGrid; },
        [this](const QTreeWidgetItem *node) { return acceptsDrop(node); },
        [this](QTreeWidgetItem *node) { guard([this, node] { dropOn(node); }); });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree);

    auto make = [this](const QString &caption, QStyle::StandardPixmap icon,
                       std::function<void()> run) {
        auto *action = new QAction(style()->standardIcon(icon), caption, this);
        // Every command starts disabled; OpenGroupTree and onCurrentChanged enable them.
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] { guard(run); });
        return action;
    };
    const bool nested = traits().hierarchical;
    // In nested trees the plain create makes a top-level group and the extra command a child of
    // the focused group.
    aCreate = make(nested ? QStringLiteral("Создать базовую группу") : QStringLiteral("Создать"),
                   QStyle::SP_FileDialogNewFolder, [this] { createGroup(false); });
    if (nested) {
        aCreateChild = make(QStringLiteral("Создать группу"), QStyle::SP_FileDialogNewFolder,
                            [this] { createGroup(true); });
    }
    aEdit = make(QStringLiteral("Редактировать"), QStyle::SP_FileDialogDetailedView,
                 [this] { editGroup(); });
    aDelete = make(QStringLiteral("Удалить"), QStyle::SP_TrashIcon, [this] { deleteGroup(); });
    aRefresh = make(QStringLiteral("Обновить"), QStyle::SP_BrowserReload, [this] { Refresh(); });
    if (traits().extraAction) {
        // Opening the movement report belongs to the reports; the command is offered here.
        aMovement = make(QString::fromUtf8(traits().extraAction), QStyle::SP_FileIcon, [] {});
    }

    m_toolBar->addAction(aCreate);
    if (aCreateChild)
        m_toolBar->addAction(aCreateChild);
    m_toolBar->addAction(aEdit);
    m_toolBar->addSeparator();
    m_toolBar->addAction(aDelete);
    m_toolBar->addSeparator();
    m_toolBar->addAction(aRefresh);

    m_popup = new QMenu(this);
    m_popup->addAction(aCreate);
    if (aCreateChild)
        m_popup->addAction(aCreateChild);
    m_popup->addAction(aDelete);
    m_popup->addSeparator();
    m_popup->addAction(aEdit);
    if (aMovement)
        m_popup->addAction(aMovement);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_tree->viewport()->mapToGlobal(pos)); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TfUnGroup::onCurrentChanged);
}

TfUnGroup::~TfUnGroup() = default;

const GroupTreeTraits &TfUnGroup::traits() const
{
    return groupTreeTraits(m_kind);
}

void TfUnGroup::guard(const std::function<void()> &action)
{
    runGuarded(action);
}

void TfUnGroup::OpenGroupTree(VeskGrid *linkedGrid, const QVariant &business,
                              const QVariant &funcCode, bool showWithoutGroup, bool showFullList,
                              bool toolBarVisible, bool selectionMode,
                              const QVariant &groupToSelect)
{
    // When the same business is already shown only the group is reselected: the linked grid,
    // funcCode and the show options given this time are ignored.
    if (m_shown && m_business == business) {
        SelectGroup(groupToSelect);
        return;
    }
    m_linkedGrid = linkedGrid;
    m_business = business;
    m_showWithoutGroup = showWithoutGroup;
    m_showFullList = showFullList;
    m_selectionMode = selectionMode;
    // Creating needs a known business of 0 or more; with -13 or Null it waits until a node is
    // focused.
    aCreate->setEnabled(!business.isNull() && business.toInt() >= 0);
    m_toolBar->setVisible(toolBarVisible);
    buildTree(funcCode);
    SelectGroup(groupToSelect);
}

void TfUnGroup::buildTree(const QVariant &funcCode)
{
    // The blocker keeps clearing and refilling from emitting currentItemChanged and nodeChanged;
    // it releases even on a throw, so the SelectGroup that follows emits once for the final node.
    const QSignalBlocker blocker(m_tree);
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    // m_shown stays false after a failed load, so the next OpenGroupTree rebuilds even for the
    // same business.
    m_shown = false;
    try {
        // -13 asks for every business of funcCode; when they get no own nodes only the first
        // listed business's groups are shown, at the top level.
        if (m_business.toInt() == -13) {
            const TreeBusinesses businesses = LoadTreeBusinesses(funcCode);
            if (!businesses.ownNodes) {
                addGroups(nullptr, businesses.list.first().ID);
            } else {
                for (const TBsnObj &business : businesses.list) {
                    auto *node = new QTreeWidgetItem(m_tree, {business.Name});
                    // The -1 in NodeRole makes this a header: nodeObject returns nullptr for it
                    // and CurrentBusiness falls back to BusinessRole.
                    node->setData(0, NodeRole, -1);
                    node->setData(0, BusinessRole, business.ID);
                    node->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
                    addGroups(node, business.ID);
                }
            }
        } else {
            addGroups(nullptr, m_business);
        }
    } catch (...) {
        m_tree->setUpdatesEnabled(true);
        throw;
    }
    m_tree->expandAll();
    m_tree->setUpdatesEnabled(true);
    m_shown = true;
}

void TfUnGroup::addGroups(QTreeWidgetItem *parent, const QVariant &business)
{
    // The order is fixed: WithoutGroup first, then the groups, FullList last; the special nodes
    // carry the business so loadGroup gets it from them too.
    if (m_showWithoutGroup) {
        addNode(parent, {WithoutGroup, QStringLiteral("Без группы"), 0, business},
                QStringLiteral("Без группы"));
    }
    // A data set local to the call, opened once per business and gone when it returns.
    ClientDataSet groups;
    groups.setConnection(&DM->connection());
    groups.setProviderName(QString::fromLatin1(traits().provider));
    groups.addParam(QStringLiteral("@id_business"), FieldType::Integer, business);
    if (traits().passesUser)
        groups.addParam(QStringLiteral("@id_User"), FieldType::Integer, DM->id_User);
    groups.open();
    QList<TNodeObj> rows;
    // ShowInRoot is optional in the provider's rows; without it the TNodeObj default is kept.
    const bool hasShowInRoot = groups.findField(QStringLiteral("ShowInRoot")) != nullptr;
    for (groups.first(); !groups.eof(); groups.next()) {
        TNodeObj node;
        node.GroupId = int(groups.fieldByName(QStringLiteral("id_Group"))->asInteger());
        node.Name = groups.fieldByName(QStringLiteral("Name"))->asString();
        node.Cnt = int(groups.fieldByName(QStringLiteral("Cnt"))->asInteger());
        node.BsnId = business;
        if (hasShowInRoot)
            node.ShowInRoot = groups.fieldByName(QStringLiteral("ShowInRoot"))->asBoolean();
        if (traits().hierarchical)
            node.PID = groups.fieldByName(QStringLiteral("PID"))->value();
        rows.append(node);
    }
    // Roots are those with a Null PID; placed records every added id so no group is added twice.
    // E.g. A with no parent, B with PID 99 not listed and C under B: the first pass adds A only,
    // then B is added at the top and C under it.
    if (traits().hierarchical) {
        QSet<int> placed;
        addNested(parent, rows, QVariant(), false, placed);
        // A group whose parent is not listed still shows, at the top.
        for (const TNodeObj &row : std::as_const(rows)) {
            if (!placed.contains(row.GroupId)) {
                QList<TNodeObj> single{row};
                single.first().PID = QVariant();
                addNested(parent, single, QVariant(), false, placed);
                // The orphan's children inherit the greying of the item just added for it.
                addNested(findGroupNode(row.GroupId), rows, row.GroupId,
                          nodeObject(findGroupNode(row.GroupId))->Greyed, placed);
            }
        }
    } else {
        for (const TNodeObj &row : std::as_const(rows))
            addNode(parent, row, groupCaption(row));
    }
    if (m_showFullList) {
        addNode(parent, {FullList, QStringLiteral("Полный список"), 0, business},
                QStringLiteral("Полный список"));
    }
}

void TfUnGroup::addNested(QTreeWidgetItem *parent, const QList<TNodeObj> &groups,
                          const QVariant &pid, bool greyed, QSet<int> &placed)
{
    for (TNodeObj group : groups) {
        // Under a Null pid only roots match; otherwise PIDs are compared as integers.
        const bool child = pid.isNull() ? group.PID.isNull()
                                        : (!group.PID.isNull() && group.PID.toInt() == pid.toInt());
        if (!child || placed.contains(group.GroupId))
            continue;
        placed.insert(group.GroupId);
        // A group is greyed when its parent is, or when it is the excluded group with a positive
        // id: excluding 7 greys 7 and every group below it.
        group.Greyed = greyed || (group.GroupId == m_excludedGroup && group.GroupId > 0);
        QTreeWidgetItem *node = addNode(parent, group, groupCaption(group));
        addNested(node, groups, group.GroupId, group.Greyed, placed);
    }
}

QTreeWidgetItem *TfUnGroup::addNode(QTreeWidgetItem *parent, const TNodeObj &node,
                                    const QString &caption)
{
    auto *item =
        parent ? new QTreeWidgetItem(parent, {caption}) : new QTreeWidgetItem(m_tree, {caption});
    // Each item keeps its own copy of the node, so a pointer from nodeObject is good until that
    // item is deleted or the tree rebuilt.
    item->setData(0, NodeRole, QVariant::fromValue(std::make_shared<const TNodeObj>(node)));
    item->setIcon(0, style()->standardIcon(isSpecial(node.GroupId) ? QStyle::SP_FileDialogListView
                                                                   : QStyle::SP_DirIcon));
    // Greying only changes the text colour.
    if (node.Greyed)
        item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
    return item;
}

const TNodeObj *TfUnGroup::nodeObject(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const QVariant data = item->data(0, NodeRole);
    // The type check rejects business headers, whose data is the int -1, and items without data.
    if (data.metaType() != QMetaType::fromType<TNodeObjHolder>())
        return nullptr;
    return data.value<TNodeObjHolder>().get();
}

const TNodeObj *TfUnGroup::selectedNode() const
{
    return nodeObject(m_tree->currentItem());
}

QTreeWidgetItem *TfUnGroup::findGroupNode(int groupId) const
{
    // Walks the whole tree in order and returns the first match, so the same id under two
    // businesses finds the earlier one.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const TNodeObj *node = nodeObject(*it);
        if (node && node->GroupId == groupId)
            return *it;
    }
    return nullptr;
}

void TfUnGroup::SelectGroup(const QVariant &groupId)
{
    // Null or invalid means the WithoutGroup node; an id not in the tree leaves the current item
    // unchanged.
    const int id = groupId.isNull() || !groupId.isValid() ? WithoutGroup : groupId.toInt();
    if (QTreeWidgetItem *node = findGroupNode(id)) {
        m_tree->setCurrentItem(node);
        m_tree->scrollToItem(node);
    }
}

int TfUnGroup::SelectedGroupId() const
{
    const TNodeObj *node = selectedNode();
    // FullList is returned when nothing is focused, so callers read it as no group.
    return node ? node->GroupId : FullList;
}

QString TfUnGroup::SelectedGroupName() const
{
    const TNodeObj *node = selectedNode();
    return node ? node->Name : QString();
}

// The business comes from the group node, then from a header's BusinessRole, then from the tree's
// own business.
QVariant TfUnGroup::CurrentBusiness() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (const TNodeObj *node = nodeObject(item))
        return node->BsnId;
    if (item)
        return item->data(0, BusinessRole);
    return m_business;
}

void TfUnGroup::onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // The previous item loses bold and the current gains it; icons: special nodes the list icon,
    // headers the home icon, the current real group an open folder, other groups a closed one.
    for (QTreeWidgetItem *item : {previous, current}) {
        if (!item)
            continue;
        QFont font = item->font(0);
        font.setBold(item == current);
        item->setFont(0, font);
        const TNodeObj *node = nodeObject(item);
        const bool open = item == current && node && !isSpecial(node->GroupId);
        item->setIcon(0, style()->standardIcon(node && isSpecial(node->GroupId)
                                                   ? QStyle::SP_FileDialogListView
                                               : !node ? QStyle::SP_DirHomeIcon
                                               : open  ? QStyle::SP_DirOpenIcon
                                                       : QStyle::SP_DirIcon));
    }
    const TNodeObj *node = nodeObject(current);
    const bool group = node && !isSpecial(node->GroupId);
    // Edit and create-child need a real group; delete also needs a count of 0; create and refresh
    // need any current item, headers included.
    aEdit->setEnabled(group);
    if (aCreateChild)
        aCreateChild->setEnabled(group);
    aDelete->setEnabled(group && node->Cnt == 0);
    aCreate->setEnabled(current != nullptr);
    aRefresh->setEnabled(current != nullptr);
    if (aMovement)
        aMovement->setEnabled(node && node->GroupId != FullList && node->GroupId != WithoutGroup);
    Q_EMIT nodeChanged();
}

QVariant TfUnGroup::callGroupMethod(const QString &method, QVariantList args)
{
    return DM->connection().call(method, args);
}

bool TfUnGroup::askGroup(const QString &name, bool showInRoot, const QVariant &parent,
                         int editedGroup, const GroupSave &save)
{
    TGroupNameBox box(m_kind, CurrentBusiness(), editedGroup, this);
    box.setWindowTitle(QStringLiteral("Группа"));
    // The parent's name is looked up in the current tree; it is empty when the parent is Null or
    // not shown.
    box.setValues(
        name, showInRoot, parent, parent.isNull() ? QString() : [&] {
            const TNodeObj *node = nodeObject(findGroupNode(parent.toInt()));
            return node ? node->Name : QString();
        }());
    // The lambda holds references to box and save, which live until exec returns inside this call.
    box.setSaveAction(
        [&box, &save] { save(box.name().trimmed(), box.showInRoot(), box.parentGroup()); });
    return Dialogs::exec(box) == QDialog::Accepted;
}

void TfUnGroup::createGroup(bool child)
{
    DM->RequireRight(10, QVariant());
    const QVariant business = CurrentBusiness();
    QVariant parent;
    // A child's parent is the focused group; a top-level create leaves it Null.
    if (child && selectedNode())
        parent = selectedNode()->GroupId;
    const int kind = traits().tableKind;
    QVariant id;
    // The check carries Null where an edit carries the group's id; nested kinds append the parent
    // to both lists. The new id is written to id through the reference.
    const auto save = [&](const QString &name, bool showInRoot, const QVariant &parent) {
        QVariantList check{kind, business, name, QVariant()};
        QVariantList add{kind, business, name, showInRoot};
        if (traits().hierarchical) {
            check.append(parent);
            add.append(parent);
        }
        id = GroupCommands::checkedSave(QStringLiteral("xxx_Group_Check_v2"), check,
                                        QStringLiteral("xxx_Group_Add_v2"), add);
    };
    // Cancel refreshes nothing; after saving, the tree is rebuilt and the new group selected, or
    // WithoutGroup when id stays Null.
    if (!askGroup(QString(), false, parent, -1, save))
        return;
    Refresh();
    SelectGroup(id);
}

void TfUnGroup::editGroup()
{
    DM->RequireRight(10, QVariant());
    const TNodeObj *node = selectedNode();
    if (!node || isSpecial(node->GroupId))
        return;
    // The values are copied now because Refresh rebuilds the tree and frees the node they came
    // from.
    const int group = node->GroupId;
    const QVariant business = node->BsnId;
    const int kind = traits().tableKind;
    // Same shape as create, except that the check carries the edited group's id and the edit call
    // takes the group instead of the business.
    const auto save = [&](const QString &name, bool showInRoot, const QVariant &parent) {
        QVariantList check{kind, business, name, group};
        QVariantList edit{kind, group, name, showInRoot};
        if (traits().hierarchical) {
            check.append(parent);
            edit.append(parent);
        }
        GroupCommands::checkedSave(QStringLiteral("xxx_Group_Check_v2"), check,
                                   QStringLiteral("xxx_Group_Edit_v2"), edit);
    };
    if (!askGroup(node->Name, node->ShowInRoot, node->PID, group, save))
        return;
    Refresh();
}

void TfUnGroup::deleteGroup()
{
    const TNodeObj *node = selectedNode();
    if (!node || isSpecial(node->GroupId))
        return;
    const int group = node->GroupId;
    try {
        // Only the deleted item leaves the tree, with any sub-items under it; nothing is rebuilt.
        // Deleting the focused item moves the current item, which restyles and emits nodeChanged.
        if (GroupCommands::confirmedDelete(this, node->Name, QStringLiteral("xxx_Group_Del_v2"),
                                           {traits().tableKind, group}))
            delete findGroupNode(group);
    } catch (const ConnectionLost &) {
        // A lost connection passes without refresh, which would fail the same way.
        throw;
    } catch (const VeskError &) {
        Refresh(); // the counts the refusal came from
        throw;
    }
}

void TfUnGroup::Refresh()
{
    // The focused group is remembered by id because the rebuild destroys every item.
    const int selected = selectedNode() ? selectedNode()->GroupId : NoNode;
    // Refresh always shows both special nodes, whatever OpenGroupTree was given, and rebuilds with
    // funcCode -1.
    m_showWithoutGroup = true;
    m_showFullList = true;
    buildTree(-1);
    SelectGroup(selected);
}

bool TfUnGroup::canDropOn(const QTreeWidgetItem *item, const QVariant &rowBusiness) const
{
    const TNodeObj *node = nodeObject(item);
    // Drops go onto WithoutGroup or a real group whose business matches the row's; FullList,
    // NoNode and headers refuse them.
    return node && node->GroupId != FullList && node->GroupId != NoNode && !rowBusiness.isNull() &&
           node->BsnId.toInt() == rowBusiness.toInt();
}

bool TfUnGroup::acceptsDrop(const QTreeWidgetItem *item) const
{
    ClientDataSet *rows = m_linkedGrid ? m_linkedGrid->dataSet() : nullptr;
    // Only the grid's focused row is looked at, and only it is moved by a drop.
    return rows && rows->isActive() && !rows->isEmpty() &&
           canDropOn(item, rows->fieldByName(QStringLiteral("id_business"))->value());
}

void TfUnGroup::dropOn(const QTreeWidgetItem *item)
{
    const TNodeObj *node = nodeObject(item);
    if (!node || !acceptsDrop(item))
        return;
    ClientDataSet *rows = m_linkedGrid->dataSet();
    const QVariant object = rows->fieldByName(QString::fromLatin1(traits().idField))->value();
    // A negative id, such as a special node's, sends Null, i.e. no group.
    const QVariant group = node->GroupId >= 0 ? QVariant(node->GroupId) : QVariant();
    // Only a result of 1 rebuilds the tree.
    if (callGroupMethod(QStringLiteral("xxx_SetGrp"), {traits().tableKind, object, group})
            .toInt() == 1) {
        Refresh();
    }
}

} // namespace vesk
