/*
 * Combines a representatives group tree with a grid of the representatives of the tree's selected
 * node, loaded from the "dsReprVesk" server data set. The tree drives loading: each node change
 * runs loadGroup, which reopens the rows for that node's business and group, or leaves them closed
 * when no node is selected. OpenReprListVesk either builds the tree for a business or, given a
 * representative id, asks the server for that representative's business and group, opens the tree
 * there and positions on the row. Edit, delete and move-to-group act on the grid and then reload
 * through reopen, while updateActions recomputes enabled states on every reset or row change.
 */
#include "fReprListVesk.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "DisabledRowsDelegate.h"
#include "ReprPropVesk.h"
#include "ServerConnection.h"
#include "UnGroupSelect.h"
#include "fReprGroup.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

TfReprListVesk::TfReprListVesk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfReprListVesk"));
    m_rows = new ClientDataSet(this);
    m_rows->setObjectName(QStringLiteral("dsReprVesk"));
    if (DM)
        m_rows->setConnection(&DM->connection());
    m_rows->setProviderName(QStringLiteral("dsReprVesk"));
    for (const char *name : {"@id_ContrAgent", "@id_Bsn", "@id_Group"})
        m_rows->addParam(QString::fromLatin1(name), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@Disabled"), FieldType::Boolean);

    m_groups = new TfReprGroup(this);
    m_groups->setObjectName(QStringLiteral("fReprGroup1"));
    auto *right = new QWidget(this);
    m_toolBar = new QToolBar(right);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_grid = new VeskGrid(right);
    m_grid->setObjectName(QStringLiteral("grdRepr"));
    m_grid->setTitleButtons(true);
    m_grid->setMultiSelect(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setDataSet(m_rows, {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                                {QStringLiteral("GroupName"), QStringLiteral("Группа")},
                                {QStringLiteral("BusinessName"), QStringLiteral("Бизнес")}});
    m_grid->setItemDelegate(new DisabledRowsDelegate(m_rows, true, m_grid));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_toolBar);
    rightLayout->addWidget(m_grid);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_groups);
    splitter->addWidget(right);
    // Extra width on resize goes to the grid pane rather than the tree.
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    auto make = [this](const QString &caption, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { runGuarded(run); });
        addAction(action);
        return action;
    };
    aNew = make(QStringLiteral("Создать"), [this] { editRepresentative(true); });
    aProperty = make(QStringLiteral("Редактировать"), [this] { editRepresentative(false); });
    aDelete = make(QStringLiteral("Удалить"), [this] { deleteRepresentative(); });
    aRefreshe = make(QStringLiteral("Обновить"), [this] { reopen(currentId()); });
    aSetGrp = make(QStringLiteral("Поместить в группу"), [this] { moveToGroup(); });
    m_toolBar->addActions({aNew, aProperty, aDelete, aRefreshe});
    auto *popup = new QMenu(m_grid);
    popup->addActions({aNew, aProperty, aDelete});
    popup->addSeparator();
    popup->addActions({aSetGrp, aRefreshe});
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &pos) {
        popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // A node change reloads the rows through runGuarded, the same wrapper the actions use.
    connect(m_groups, &TfUnGroup::nodeChanged, this,
            [this] { runGuarded([this] { loadGroup(); }); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { aProperty->trigger(); });
    connect(m_rows, &ClientDataSet::reset, this, &TfReprListVesk::updateActions);
    connect(m_rows, &ClientDataSet::currentRowChanged, this, &TfReprListVesk::updateActions);
    updateActions();
}

TfReprListVesk::~TfReprListVesk() = default;

void TfReprListVesk::OpenReprListVesk(const QVariant &reprId, bool showBusinessColumn,
                                      bool toolBarVisible, bool selectionMode,
                                      const QVariant &business)
{
    // Both flags are kept because LocateRepresentative, which is public, reopens the tree with
    // them later.
    m_toolBarVisible = toolBarVisible;
    m_selectionMode = selectionMode;
    m_toolBar->setVisible(toolBarVisible);
    // Column 2 is the third column given to setDataSet, BusinessName.
    m_grid->setColumnHidden(2, !showBusinessColumn);
    // A Null, invalid or empty-string id means there is no representative to find: the tree opens
    // for the given business with no group preset.
    if (reprId.isNull() || !reprId.isValid() || reprId.toString().isEmpty()) {
        m_groups->OpenGroupTree(m_grid, business, -1, true, true, toolBarVisible, selectionMode,
                                QVariant());
        updateActions();
        return;
    }
    LocateRepresentative(reprId);
}

void TfReprListVesk::LocateRepresentative(const QVariant &id)
{
    // The call fills args as output: element 2 is read back as the group and element 5 as the
    // business, so all six slots must be present. Any result other than 1 leaves the page
    // unchanged.
    QVariantList args{id, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    if (DM->connection().call(QStringLiteral("UNSel_ReprBsn_v2"), args).toInt() != 1)
        return;
    m_groups->OpenGroupTree(m_grid, args.value(5), -1, true, true, m_toolBarVisible,
                            m_selectionMode, args.value(2));
    // Positioning comes only after the tree has been reopened on the representative's business and
    // group.
    m_rows->locate(QStringLiteral("id_Repr"), id);
    updateActions();
}

void TfReprListVesk::loadGroup()
{
    // Closing first means an empty tree selection leaves an empty grid and the edit actions off.
    m_rows->close();
    const TNodeObj *node = m_groups->selectedNode();
    if (node) {
        m_rows->setParamValue(QStringLiteral("@id_ContrAgent"), QVariant());
        m_rows->setParamValue(QStringLiteral("@Disabled"), false);
        m_rows->setParamValue(QStringLiteral("@id_Bsn"), node->BsnId);
        // @Disabled is always false and the contractor always Null here; the full-list node sends
        // a Null group instead of its own id.
        m_rows->setParamValue(QStringLiteral("@id_Group"), node->GroupId == TfUnGroup::FullList
                                                               ? QVariant()
                                                               : QVariant(node->GroupId));
        m_rows->open();
    }
    updateActions();
}

void TfReprListVesk::reopen(const QVariant &positionOn)
{
    if (!m_rows->isActive())
        return;
    m_rows->close();
    m_rows->open();
    // Any non-Null id is located; Null, passed after a delete, leaves the position to the reload.
    if (!positionOn.isNull())
        m_rows->locate(QStringLiteral("id_Repr"), positionOn);
    updateActions();
}

QVariant TfReprListVesk::currentId() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("id_Repr"));
}

QString TfReprListVesk::currentName() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("Name")).toString();
}

void TfReprListVesk::updateActions()
{
    const bool rows = m_rows->isActive() && !m_rows->isEmpty();
    // A row with a non-Null ID_Main is treated as not this list's own: edit and delete go off,
    // while moving to a group stays allowed, even in selection mode.
    const bool own = rows && m_rows->fieldByName(QStringLiteral("ID_Main"))->isNull();
    // Creating needs a tree node, since the new representative takes its business and group from
    // it.
    aNew->setEnabled(m_groups->selectedNode() != nullptr);
    aProperty->setEnabled(own && !m_selectionMode);
    aDelete->setEnabled(own && !m_selectionMode);
    aSetGrp->setEnabled(rows);
}

void TfReprListVesk::editRepresentative(bool create)
{
    QAction *action = create ? aNew : aProperty;
    if (!action->isEnabled())
        return;
    const TNodeObj *node = m_groups->selectedNode();
    QVariant id = create ? QVariant(-1) : currentId();
    // A non-positive group id and a missing node both give Null; a missing node also gives a Null
    // business.
    const QVariant group = node && node->GroupId > 0 ? QVariant(node->GroupId) : QVariant();
    if (EditRepresentativeVesk(id, group, node ? node->BsnId : QVariant(), this))
        reopen(id);
}

void TfReprListVesk::deleteRepresentative()
{
    // Only the current row is deleted, after one confirmation, even when several rows are
    // selected.
    if (!aDelete->isEnabled() || !Dialogs::question(this, QStringLiteral("Подтвердите удаление"),
                                                    QStringLiteral("Удалить представителя?"))) {
        return;
    }
    QVariantList args{currentId()};
    DM->connection().call(QStringLiteral("CA_ReprDel"), args);
    reopen(QVariant());
}

void TfReprListVesk::moveToGroup()
{
    if (!aSetGrp->isEnabled())
        return;
    const TNodeObj *node = m_groups->selectedNode();
    // group starts at -1 and is passed to SelectUnGroup for the choice; a cancelled choice returns
    // before any row is touched.
    QVariant group = -1;
    QString name;
    const GroupTreeTraits &traits = groupTreeTraits(GroupTreeKind::Representatives);
    if (!SelectUnGroup(traits.selectorKind, node ? node->BsnId : QVariant(), group, -1, true, false,
                       name, this)) {
        return;
    }
    QList<QVariant> ids;
    const Field *idField = m_rows->fieldByName(QStringLiteral("id_Repr"));
    // Ids come from the selected grid rows; with no selection the current row alone is moved.
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        ids.append(m_rows->valueAt(index.row(), idField->index()));
    if (ids.isEmpty())
        ids.append(currentId());
    // One "xxx_SetGrp" call per id, with the representatives table kind from the traits.
    for (const QVariant &id : std::as_const(ids)) {
        QVariantList args{traits.tableKind, id, group};
        DM->connection().call(QStringLiteral("xxx_SetGrp"), args);
    }
    // The tree is refreshed first, then the rows reload positioned on the row that was current,
    // since currentId() is read before reopen closes them.
    m_groups->Refresh();
    reopen(currentId());
}

} // namespace vesk
