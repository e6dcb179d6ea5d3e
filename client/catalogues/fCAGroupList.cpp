/*
 * Shows the contractor groups of one business as a flat list, with optional special entries around
 * them. It lets the user create, rename and delete groups, and drop contractors from a linked grid
 * onto a group. build() reloads the groups from the dsCAGroup provider and keeps m_nodes parallel
 * to the tree items: each item holds its index into m_nodes under NodeRole, and every lookup of
 * the selected or dropped node goes through that index. After any change on the server the list is
 * rebuilt and the previous selection is restored by group id. Commands run through runGuarded and
 * report failure by throwing VeskError.
 */
#include "fCAGroupList.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "ServerConnection.h"
#include "TreeDropTarget.h"
#include "GroupNameBox.h"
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

// The value the group server methods return for a refused name check or a failed add, edit or
// delete.
constexpr int NotSaved = -1;
// Items store only an index, not the node itself; the index is valid until the next build(), which
// clears the tree and m_nodes together.
constexpr int NodeRole = Qt::UserRole + 1; // index into the tree's node objects

// Negative ids count as special entries with no group behind them, so edit and delete stay off for
// them; id 0 is treated as a real group.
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

    // Each command is wrapped in runGuarded. The toolbar and the popup share the same QAction
    // objects, so enabling or disabling one updates both.
    auto make = [this](const QString &caption, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { runGuarded(run); });
        m_toolBar->addAction(action);
        return action;
    };
    aCreate = make(QStringLiteral("Создать"), [this] { createGroup(); });
    aEdit = make(QStringLiteral("Редактировать"), [this] { editGroup(); });
    aDelete = make(QStringLiteral("Удалить"), [this] { deleteGroup(); });
    aRefresh = make(QStringLiteral("Обновить"), [this] { Refresh(); });
    auto *popup = new QMenu(m_tree);
    popup->addActions({aCreate, aEdit, aDelete});
    popup->addSeparator();
    popup->addAction(aRefresh);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &pos) {
        popup->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    // The grid is fetched through a lambda at drag time, so a grid linked after construction is
    // still used; the drop itself also runs guarded.
    new TreeDropTarget(
        m_tree, [this] { return m_linkedGrid; },
        [this](const QTreeWidgetItem *node) { return canDropOn(node); },
        [this](QTreeWidgetItem *node) { runGuarded([this, node] { dropOn(node); }); });
    // nodeChanged fires on every change of the current item, including the one SelectGroup makes
    // after a rebuild.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        updateActions();
        Q_EMIT nodeChanged();
    });
    updateActions();
}

TfCAGroupList::~TfCAGroupList() = default;

void TfCAGroupList::OpenGroupTree(const QVariant &business, const SpecialNodes &nodes,
                                  bool toolBarVisible, bool selectionMode, const QVariant &isOwn,
                                  const QVariant &groupToSelect)
{
    m_business = business;
    m_special = nodes;
    m_selectionMode = selectionMode;
    m_isOwn = isOwn;
    m_toolBar->setVisible(toolBarVisible);
    // The tree is built before selecting, because SelectGroup searches the freshly built items.
    build();
    SelectGroup(groupToSelect);
}

void TfCAGroupList::build()
{
    // Keeps clear() and the refill from firing currentItemChanged, so updateActions and
    // nodeChanged do not run against a half-built list; the selection set afterwards by the caller
    // still signals.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    m_nodes.clear();
    // Entries come in this order: Без группы first, then the server's groups, then the full list,
    // all representatives and no contractor. Each special entry appears only when its flag is set.
    if (m_special.withoutGroup)
        addNode({WithoutGroup, QStringLiteral("Без группы"), 0, m_business});
    ClientDataSet groups;
    groups.setConnection(&DM->connection());
    groups.setProviderName(QStringLiteral("dsCAGroup"));
    groups.addParam(QStringLiteral("@id_business"), FieldType::Integer, m_business);
    groups.addParam(QStringLiteral("@isOwn"), FieldType::Boolean, m_isOwn);
    groups.addParam(QStringLiteral("@id_User"), FieldType::Integer, DM->id_User);
    groups.open();
    for (groups.first(); !groups.eof(); groups.next()) {
        TNodeObj node;
        node.GroupId = int(groups.fieldByName(QStringLiteral("id_CAGroup"))->asInteger());
        node.Name = groups.fieldByName(QStringLiteral("Name"))->asString();
        node.Cnt = int(groups.fieldByName(QStringLiteral("Cnt"))->asInteger());
        node.ShowInRoot = groups.fieldByName(QStringLiteral("ShowInRoot"))->asBoolean();
        node.BsnId = m_business;
        addNode(node);
    }
    if (m_special.fullList)
        addNode({FullList, QStringLiteral("Полный список контрагентов"), 0, m_business});
    if (m_special.allRepresentatives)
        addNode({AllRepresentatives, QStringLiteral("Все представители"), 0, m_business});
    if (m_special.noContractor)
        addNode({NoContractor, QStringLiteral("Контрагент не определен"), 0, m_business});
    updateActions();
}

void TfCAGroupList::addNode(const TNodeObj &node)
{
    // Example: Name "Retail" with Cnt 5 shows as "Retail (5)"; a count of 0 shows the bare name.
    const QString caption = node.Cnt > 0 ? node.Name + QStringLiteral(" (") +
                                               QString::number(node.Cnt) + QStringLiteral(")")
                                         : node.Name;
    auto *item = new QTreeWidgetItem(m_tree, {caption});
    // The new item's index equals m_nodes.size() before the append, so the item and its node stay
    // at the same position.
    item->setData(0, NodeRole, int(m_nodes.size()));
    m_nodes.append(node);
}

QTreeWidgetItem *TfCAGroupList::findNode(int groupId) const
{
    // Linear scan of the top-level items; the tree is flat, so there are no children to search.
    // The first match wins.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_tree->topLevelItem(i);
        if (m_nodes.at(item->data(0, NodeRole).toInt()).GroupId == groupId)
            return item;
    }
    return nullptr;
}

void TfCAGroupList::SelectGroup(const QVariant &groupId)
{
    // A Null or invalid id means the Без группы entry. When the id is not in the tree, the first
    // item is selected; with an empty tree the current item becomes null.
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
    // Remembers the id rather than the item, since build() deletes all items; a group that is gone
    // falls back to the first entry.
    const int selected = SelectedGroupId();
    build();
    SelectGroup(selected);
}

const TNodeObj *TfCAGroupList::selectedNode() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? &m_nodes.at(item->data(0, NodeRole).toInt()) : nullptr;
}

int TfCAGroupList::SelectedGroupId() const
{
    const TNodeObj *node = selectedNode();
    // With nothing selected this reports NoContractor rather than a group id.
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
    // A drop needs a linked grid whose data set is open and not empty; its current row is the
    // contractor that would move.
    if (!item || !rows || !rows->isActive() || rows->isEmpty())
        return false;
    // The current row's id_business must equal the node's BsnId, compared as 64-bit integers.
    const TNodeObj &node = m_nodes.at(item->data(0, NodeRole).toInt());
    // Only real groups and "Без группы" take contractors.
    return (node.GroupId > 0 || node.GroupId == WithoutGroup) &&
           rows->fieldByName(QStringLiteral("id_business"))->value().toLongLong() ==
               node.BsnId.toLongLong();
}

bool TfCAGroupList::dropOn(const QTreeWidgetItem *item)
{
    // Rechecked here because the drop handler can be reached for any item; a refused drop changes
    // nothing.
    if (!canDropOn(item))
        return false;
    const TNodeObj &node = m_nodes.at(item->data(0, NodeRole).toInt());
    // Only the grid's current row is moved, not its whole selection.
    const QVariant contractor =
        m_linkedGrid->dataSet()->fieldByName(QStringLiteral("id_ContrAgent"))->value();
    // Dropping on Без группы sends Null instead of the entry's id.
    const QVariant group = node.GroupId > 0 ? QVariant(node.GroupId) : QVariant();
    // Any answer other than 1 counts as failure: the tree is not refreshed and contractorMoved is
    // not emitted.
    if (callServer(QStringLiteral("ContrAgentSetGrp"), {contractor, group}).toInt() != 1)
        return false;
    // The rebuild reloads the counts and keeps the selected entry.
    Refresh();
    Q_EMIT contractorMoved(contractor);
    return true;
}

void TfCAGroupList::updateActions()
{
    const TNodeObj *node = selectedNode();
    const bool group = node && !isSpecial(node->GroupId);
    // Creating needs only a non-Null, non-negative business and ignores the selection, so it stays
    // available on special entries.
    aCreate->setEnabled(!m_business.isNull() && m_business.toInt() >= 0);
    // Editing and deleting need a real group and are off in selection mode.
    aEdit->setEnabled(group && !m_selectionMode);
    aDelete->setEnabled(group && !m_selectionMode);
}

bool TfCAGroupList::askGroup(QString &name, bool &showInRoot, int editedGroup)
{
    // Contractor groups take the same name box as the flat groups of manufacturing units.
    TGroupNameBox box(GroupTreeKind::Manufacts, m_business, editedGroup, this);
    box.setWindowTitle(QStringLiteral("Группа"));
    box.setValues(name, showInRoot, QVariant(), QString());
    if (Dialogs::exec(box) != QDialog::Accepted)
        return false;
    // The name is trimmed before it reaches the duplicate check and the save.
    name = box.name().trimmed();
    showInRoot = box.showInRoot();
    return true;
}

void TfCAGroupList::createGroup()
{
    DM->RequireRight(10, QVariant());
    QString name;
    bool showInRoot = false;
    if (!askGroup(name, showInRoot, -1))
        return;
    // The check receives the group being edited, -1 here for a new one; a NotSaved answer means
    // the name is already taken, and the group is not added.
    if (callServer(QStringLiteral("UN_Check_CAGroup"), {m_business, name, -1}).toInt() ==
        NotSaved) {
        throw VeskError(QStringLiteral("Группа с таким название уже существует"));
    }
    // The server answers with the new group's id, or NotSaved on failure.
    const QVariant id = callServer(QStringLiteral("CAGroup_Add"), {m_business, name, showInRoot});
    if (id.toInt() == NotSaved)
        throw VeskError(QStringLiteral("Ошибка при сохранении"));
    // Uses build() and SelectGroup(id) rather than Refresh(), so the new group becomes current
    // instead of the previous selection.
    build();
    SelectGroup(id);
}

void TfCAGroupList::editGroup()
{
    DM->RequireRight(10, QVariant());
    const TNodeObj *node = selectedNode();
    if (!node || isSpecial(node->GroupId))
        return;
    // The values are copied into locals that askGroup can change; the node itself stays as it is
    // until Refresh rebuilds it.
    const int group = node->GroupId;
    QString name = node->Name;
    bool showInRoot = node->ShowInRoot;
    if (!askGroup(name, showInRoot, group))
        return;
    if (callServer(QStringLiteral("UN_Check_CAGroup"), {m_business, name, group}).toInt() ==
        NotSaved) {
        throw VeskError(QStringLiteral("Группа с таким название уже существует"));
    }
    if (callServer(QStringLiteral("CAGroup_Edit"), {group, name, showInRoot}).toInt() == NotSaved)
        throw VeskError(QStringLiteral("Ошибка при сохранении"));
    Refresh();
}

void TfCAGroupList::deleteGroup()
{
    const TNodeObj *node = selectedNode();
    if (!node || isSpecial(node->GroupId))
        return;
    const int group = node->GroupId;
    const QString question =
        QStringLiteral("Удалить группу \"") + node->Name + QStringLiteral("\"?");
    // No is the default button, so pressing Enter does not delete.
    if (!Dialogs::question(this, QStringLiteral("Подтвердите удаление"), question,
                           QMessageBox::Warning, QMessageBox::No)) {
        return;
    }
    // The group is removed on the server first; the list is rebuilt only when that succeeds.
    if (callServer(QStringLiteral("CAGroup_Del"), {group}).toInt() == NotSaved)
        throw VeskError(QStringLiteral("Ошибка при удалении"));
    Refresh();
}

} // namespace vesk
