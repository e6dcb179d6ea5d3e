/*
 * Shows contractor groups in a tree, with create, edit, delete and refresh commands on a toolbar
 * and popup menu, and takes drops from a linked grid that move a contractor into a group.
 * OpenGroupTree stores the business, flags and special-node choices that build, addGroups and
 * updateActions read afterwards, so it must run before the tree shows anything. Each group node
 * keeps a shared TNodeObj under NodeRole, while business nodes keep only their business under
 * BusinessRole; selectedNode, businessSelected and CurrentBusiness tell them apart by that.
 * Changes of the current node update the commands and emit nodeChanged.
 */
#include "fCAGroupList.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "GroupCommands.h"
#include "GroupNameBox.h"
#include "ServerConnection.h"
#include "TreeBusinesses.h"
#include "TreeDropTarget.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

constexpr int NodeRole = Qt::UserRole + 1;     // the node's TNodeObj; none on a business node
constexpr int BusinessRole = Qt::UserRole + 2; // a business node's business

// Ids below zero count as special: they cannot be edited or deleted.
bool isSpecial(int id)
{
    return id < 0;
}

QVariant callServer(const QString &method, QVariantList args)
{
    return DM->connection().call(method, args);
}

} // namespace

TfCAGroupList::TfCAGroupList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfCAGroupList"));
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvGroup"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree);

    // Every command runs through runGuarded; the popup shares the same actions, so enabling one
    // enables both.
    auto make = [this](const QString &caption, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { runGuarded(run); });
        return action;
    };
    aCreate = make(QStringLiteral("Создать"), [this] { createGroup(); });
    aEdit = make(QStringLiteral("Редактировать"), [this] { editGroup(); });
    aDelete = make(QStringLiteral("Удалить"), [this] { deleteGroup(); });
    aRefresh = make(QStringLiteral("Обновить"), [this] { Refresh(); });
    // The goods movement report is not part of the catalogues; the command is offered here.
    aMovement = make(QStringLiteral("Движение товаров"), [] {});
    m_toolBar->addActions({aCreate, aEdit});
    m_toolBar->addSeparator();
    m_toolBar->addAction(aDelete);
    m_toolBar->addSeparator();
    m_toolBar->addAction(aRefresh);
    m_popup = new QMenu(m_tree);
    m_popup->addActions({aCreate, aDelete});
    m_popup->addSeparator();
    m_popup->addActions({aEdit, aMovement});
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_tree->viewport()->mapToGlobal(pos)); });
    // The drop target reads the linked grid lazily, asks canDropOn while dragging and calls dropOn
    // on a drop.
    new TreeDropTarget(
        m_tree, [this] { return m_linkedGrid; },
        [this](const QTreeWidgetItem *node) { return canDropOn(node); },
        [this](QTreeWidgetItem *node) { runGuarded([this, node] { dropOn(node); }); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        updateActions();
        Q_EMIT nodeChanged();
    });
    // With no current item yet, this leaves every command disabled.
    updateActions();
}

TfCAGroupList::~TfCAGroupList() = default;

void TfCAGroupList::OpenGroupTree(const QVariant &business, const QVariant &funcCode,
                                  const SpecialNodes &nodes, bool toolBarVisible,
                                  bool selectionMode, const QVariant &isOwn,
                                  const QVariant &groupToSelect)
{
    // Reopened for the tree it already shows and no group to select, the tree keeps its nodes
    // and the user's node.
    const bool same = m_tree->topLevelItemCount() > 0 && business == m_business &&
                      funcCode == m_funcCode && isOwn == m_isOwn &&
                      nodes.withoutGroup == m_special.withoutGroup &&
                      nodes.fullList == m_special.fullList &&
                      nodes.allRepresentatives == m_special.allRepresentatives &&
                      nodes.noContractor == m_special.noContractor;
    // The state is stored before build, which reads m_business, m_special and m_isOwn.
    m_business = business;
    m_funcCode = funcCode;
    m_special = nodes;
    m_selectionMode = selectionMode;
    m_isOwn = isOwn;
    m_toolBar->setVisible(toolBarVisible);
    if (!same)
        build(funcCode);
    if (same && groupToSelect.isNull() && m_tree->currentItem()) {
        // The node stays; its list is read again.
        updateActions();
        // Emitted by hand, since an unchanged current item sends no currentItemChanged.
        Q_EMIT nodeChanged();
        return;
    }
    SelectGroup(groupToSelect);
}

void TfCAGroupList::build(const QVariant &funcCode)
{
    // Blocking the tree's signals keeps clear and the inserts from emitting currentItemChanged
    // midway.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    bool businessNodes = false;
    // A business of -13 builds the tree from LoadTreeBusinesses; with ownNodes each business gets
    // its own top node, and otherwise all the groups sit at the top level.
    if (m_business.toInt() == -13) {
        const TreeBusinesses businesses = LoadTreeBusinesses(funcCode);
        businessNodes = businesses.ownNodes;
        for (const TBsnObj &business : businesses.list) {
            QTreeWidgetItem *parent = nullptr;
            if (businessNodes) {
                parent = new QTreeWidgetItem(m_tree, {business.Name});
                parent->setData(0, BusinessRole, business.ID);
            }
            addGroups(parent, business.ID);
        }
    } else {
        addGroups(nullptr, m_business);
    }
    // Branch lines show only when there are business nodes to fold.
    m_tree->setRootIsDecorated(businessNodes);
    m_tree->expandAll();
    updateActions();
}

void TfCAGroupList::addGroups(QTreeWidgetItem *parent, const QVariant &business)
{
    // Node order is Без группы, then the dataset's groups in the order read, then the full list,
    // all representatives and undefined contractor nodes, each only when its flag asks for it.
    if (m_special.withoutGroup)
        addNode(parent, {WithoutGroup, QStringLiteral("Без группы"), 0, business});
    ClientDataSet groups;
    groups.setConnection(&DM->connection());
    groups.setProviderName(QStringLiteral("dsCAGroup"));
    groups.addParam(QStringLiteral("@id_business"), FieldType::Integer, business);
    groups.addParam(QStringLiteral("@isOwn"), FieldType::Boolean, m_isOwn);
    groups.addParam(QStringLiteral("@id_User"), FieldType::Integer, DM->id_User);
    groups.open();
    // Every node records the business it was read for, so the special nodes of different
    // businesses stay apart.
    for (groups.first(); !groups.eof(); groups.next()) {
        TNodeObj node;
        node.GroupId = int(groups.fieldByName(QStringLiteral("id_CAGroup"))->asInteger());
        node.Name = groups.fieldByName(QStringLiteral("Name"))->asString();
        node.Cnt = int(groups.fieldByName(QStringLiteral("Cnt"))->asInteger());
        node.ShowInRoot = groups.fieldByName(QStringLiteral("ShowInRoot"))->asBoolean();
        node.BsnId = business;
        addNode(parent, node);
    }
    if (m_special.fullList)
        addNode(parent, {FullList, QStringLiteral("Полный список контрагентов"), 0, business});
    if (m_special.allRepresentatives)
        addNode(parent, {AllRepresentatives, QStringLiteral("Все представители"), 0, business});
    if (m_special.noContractor)
        addNode(parent, {NoContractor, QStringLiteral("Контрагент не определен"), 0, business});
}

void TfCAGroupList::addNode(QTreeWidgetItem *parent, const TNodeObj &node)
{
    // A count above zero is added to the name, so a group Опт with 12 contractors reads "Опт
    // (12)".
    const QString caption = node.Cnt > 0 ? node.Name + QStringLiteral(" (") +
                                               QString::number(node.Cnt) + QStringLiteral(")")
                                         : node.Name;
    auto *item =
        parent ? new QTreeWidgetItem(parent, {caption}) : new QTreeWidgetItem(m_tree, {caption});
    // The node is kept by shared pointer, so the pointer nodeObject returns lives as long as the
    // item keeps its data.
    item->setData(0, NodeRole, QVariant::fromValue(std::make_shared<const TNodeObj>(node)));
}

const TNodeObj *TfCAGroupList::nodeObject(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const QVariant data = item->data(0, NodeRole);
    // Business nodes hold no TNodeObjHolder, so they give nullptr here, as a null item does.
    if (data.metaType() != QMetaType::fromType<TNodeObjHolder>())
        return nullptr;
    return data.value<TNodeObjHolder>().get();
}

QTreeWidgetItem *TfCAGroupList::findNode(int groupId) const
{
    // Walks the whole tree in order and returns the first match; with business nodes, a special id
    // shared by several businesses finds the first one.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const TNodeObj *node = nodeObject(*it);
        if (node && node->GroupId == groupId)
            return *it;
    }
    return nullptr;
}

void TfCAGroupList::SelectGroup(const QVariant &groupId)
{
    // A Null or invalid id means Без группы; if that node is missing too, the first top-level item
    // is chosen, and an empty tree leaves no current item.
    const int id = groupId.isNull() || !groupId.isValid() ? WithoutGroup : groupId.toInt();
    QTreeWidgetItem *item = findNode(id);
    if (!item && m_tree->topLevelItemCount() > 0)
        item = m_tree->topLevelItem(0);
    m_tree->setCurrentItem(item);
    if (item)
        m_tree->scrollToItem(item);
}

void TfCAGroupList::Refresh()
{
    // Each business of the tree has its own special nodes: the node is found by both.
    const int selected = SelectedGroupId();
    // The selection is read before build clears the tree.
    const QVariant business = CurrentBusiness();
    const bool wholeBusiness = businessSelected();
    build(-1);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const TNodeObj *node = nodeObject(*it);
        // A selected business node is matched by its BusinessRole, and a group node by both id and
        // business, so "Без группы" of the second business is found again rather than that of the
        // first.
        const bool same = wholeBusiness
                              ? !node && (*it)->data(0, BusinessRole) == business
                              : node && node->GroupId == selected && node->BsnId == business;
        if (same) {
            m_tree->setCurrentItem(*it);
            m_tree->scrollToItem(*it);
            return;
        }
    }
    // With no exact match, the group is looked up by id alone, with SelectGroup's fallbacks.
    SelectGroup(selected);
}

const TNodeObj *TfCAGroupList::selectedNode() const
{
    return nodeObject(m_tree->currentItem());
}

bool TfCAGroupList::businessSelected() const
{
    return m_tree->currentItem() && !selectedNode();
}

QVariant TfCAGroupList::CurrentBusiness() const
{
    // A node's own business comes first, then a business node's, and with nothing selected the
    // business given to OpenGroupTree.
    if (const TNodeObj *node = selectedNode())
        return node->BsnId;
    if (businessSelected())
        return m_tree->currentItem()->data(0, BusinessRole);
    return m_business;
}

int TfCAGroupList::SelectedGroupId() const
{
    const TNodeObj *node = selectedNode();
    // No node, as on a business node or an empty tree, reports NoContractor.
    return node ? node->GroupId : NoContractor;
}

QString TfCAGroupList::SelectedGroupName() const
{
    const TNodeObj *node = selectedNode();
    return node ? node->Name : QString();
}

bool TfCAGroupList::canDropOn(const QTreeWidgetItem *item) const
{
    ClientDataSet *rows = m_linkedGrid ? m_linkedGrid->dataSet() : nullptr;
    const TNodeObj *node = nodeObject(item);
    // A drop needs a node and a linked grid whose dataset is open and not empty.
    if (!node || !rows || !rows->isActive() || rows->isEmpty())
        return false;
    // Only real groups and "Без группы" take contractors.
    return (node->GroupId > 0 || node->GroupId == WithoutGroup) &&
           rows->fieldByName(QStringLiteral("id_business"))->value().toLongLong() ==
               node->BsnId.toLongLong();
}

bool TfCAGroupList::dropOn(const QTreeWidgetItem *item)
{
    if (!canDropOn(item))
        return false;
    const TNodeObj *node = nodeObject(item);
    const QVariant contractor =
        m_linkedGrid->dataSet()->fieldByName(QStringLiteral("id_ContrAgent"))->value();
    // Without a group, the group id goes to the server as Null.
    const QVariant group = node->GroupId > 0 ? QVariant(node->GroupId) : QVariant();
    // A server result other than 1 ends the drop with nothing refreshed.
    if (callServer(QStringLiteral("ContrAgentSetGrp"), {contractor, group}).toInt() != 1)
        return false;
    // The tree is rebuilt first, so the group counts are read again before contractorMoved is
    // emitted.
    Refresh();
    Q_EMIT contractorMoved(contractor);
    return true;
}

void TfCAGroupList::updateActions()
{
    const TNodeObj *node = selectedNode();
    const bool group = node && !isSpecial(node->GroupId) && !m_selectionMode;
    const bool any = m_tree->currentItem() != nullptr;
    const QVariant business = CurrentBusiness();
    // Create needs a current item and a non-Null business of zero or more.
    aCreate->setEnabled(any && !business.isNull() && business.toInt() >= 0);
    aEdit->setEnabled(group);
    // A group that still holds contractors cannot be deleted.
    aDelete->setEnabled(group && node->Cnt == 0);
    aRefresh->setEnabled(any);
    // Business nodes, Полный список and Без группы leave the movement command off.
    aMovement->setEnabled(node && node->GroupId != FullList && node->GroupId != WithoutGroup);
}

bool TfCAGroupList::askGroup(const QString &name, bool showInRoot, int editedGroup,
                             const std::function<void(const QString &, bool)> &save)
{
    // Contractor groups take the same name box as the flat groups of manufacturing units.
    TGroupNameBox box(GroupTreeKind::Manufacts, CurrentBusiness(), editedGroup, this);
    box.setWindowTitle(QStringLiteral("Группа"));
    box.setValues(name, showInRoot, QVariant(), QString());
    // The save callback gets the name with surrounding spaces trimmed, along with the root flag.
    box.setSaveAction([&box, &save] { save(box.name().trimmed(), box.showInRoot()); });
    return Dialogs::exec(box) == QDialog::Accepted;
}

void TfCAGroupList::createGroup()
{
    DM->RequireRight(10, QVariant());
    const QVariant business = CurrentBusiness();
    QVariant id;
    // id is captured by reference and set by the add call when the box saves, so the new group can
    // be selected after Refresh.
    const auto save = [&](const QString &name, bool showInRoot) {
        id =
            GroupCommands::checkedSave(QStringLiteral("UN_Check_CAGroup"), {business, name, -1},
                                       QStringLiteral("CAGroup_Add"), {business, name, showInRoot});
    };
    if (!askGroup(QString(), false, -1, save))
        return;
    Refresh();
    SelectGroup(id);
}

void TfCAGroupList::editGroup()
{
    DM->RequireRight(10, QVariant());
    const TNodeObj *node = selectedNode();
    if (!node || isSpecial(node->GroupId))
        return;
    // Copies of the node's id and business feed the name check and the edit call.
    const int group = node->GroupId;
    const QVariant business = node->BsnId;
    const auto save = [&](const QString &name, bool showInRoot) {
        GroupCommands::checkedSave(QStringLiteral("UN_Check_CAGroup"), {business, name, group},
                                   QStringLiteral("CAGroup_Edit"), {group, name, showInRoot});
    };
    if (!askGroup(node->Name, node->ShowInRoot, group, save))
        return;
    Refresh();
}

void TfCAGroupList::deleteGroup()
{
    const TNodeObj *node = selectedNode();
    if (!node || isSpecial(node->GroupId))
        return;
    try {
        // Refresh follows only a confirmed, successful delete.
        if (GroupCommands::confirmedDelete(this, node->Name, QStringLiteral("CAGroup_Del"),
                                           {node->GroupId}))
            Refresh();
    } catch (const ConnectionLost &) {
        throw;
    } catch (const VeskError &) {
        Refresh(); // the counts the refusal came from
        throw;
    }
}

} // namespace vesk
