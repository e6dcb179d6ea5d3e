/*
 * A splitter page with the representatives group tree on the left and, on the right, the
 * representatives of the node selected in it. Each change of node reloads the grid through
 * loadGroup. OpenReprListVesk either builds the tree for a business or, given a representative,
 * goes through LocateRepresentative, which asks the server for that representative's business and
 * group and opens the tree on them. Edits, deletions and group moves refresh the tree for its
 * counts and then reopen the grid. The width of the tree pane is kept under the page's own key.
 */
#include "fReprListVesk.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "DisabledRowsDelegate.h"
#include "FrameLayoutKeeper.h"
#include "RegistryKey.h"
#include "ReprPropVesk.h"
#include "ServerConnection.h"
#include "UnGroupSelect.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "fReprGroup.h"
#include "uDM.h"

#include <QAction>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The group tree's width is the page's own, whatever form it sits on.
const QString PanelKey = RegistryKey::root() + QStringLiteral("TfReprListVesk");
const QString PanelWidth = QStringLiteral("Panel2Width");

} // namespace

// The browser's page shares the representatives list's layout key.
TfReprListVesk::TfReprListVesk(QWidget *parent)
    : TfDataList({QStringLiteral("dsReprVesk"), QStringLiteral("id_Repr"),
                  QStringLiteral("TfReprListVesk"), QStringLiteral("Всего представителей: "), 2},
                 parent)
{
    setObjectName(QStringLiteral("TfReprListVesk"));
    ClientDataSet *rows = dataSet();
    for (const char *name : {"@id_ContrAgent", "@id_Bsn", "@id_Group"})
        rows->addParam(QString::fromLatin1(name), FieldType::Integer);
    rows->addParam(QStringLiteral("@Disabled"), FieldType::Boolean);

    m_groups = new TfReprGroup(this);
    m_groups->setObjectName(QStringLiteral("fReprGroup1"));
    auto *right = new QWidget(this);
    grid()->setObjectName(QStringLiteral("grdRepr"));
    grid()->setRowDrag(true);
    grid()->setDataSet(rows, {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                              {QStringLiteral("GroupName"), QStringLiteral("Группа")},
                              {QStringLiteral("BusinessName"), QStringLiteral("Бизнес")}});
    grid()->setItemDelegate(new DisabledRowsDelegate(rows, true, grid()));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(toolBar());
    rightLayout->addWidget(grid());
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_groups);
    splitter->addWidget(right);
    // Only the grid pane stretches, so when the page is resized the tree keeps its width and the
    // extra space goes to the grid.
    splitter->setStretchFactor(1, 1);
    m_paneWidth = KeepPaneWidth(splitter, PanelKey, PanelWidth, 240);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    aNew = makeAction(QStringLiteral("Создать"), [this] { editRepresentative(true); });
    aProperty = makeAction(QStringLiteral("Редактировать"), [this] { editRepresentative(false); });
    aDelete = makeAction(QStringLiteral("Удалить"), [this] { deleteRepresentative(); });
    aRefreshe = makeAction(QStringLiteral("Обновить"), [this] { reopen(currentId()); });
    aSetGrp = makeAction(QStringLiteral("Поместить в группу"), [this] { moveToGroup(); });
    toolBar()->addActions({aNew, aProperty, aDelete, aRefreshe});
    setPopup({aNew, aProperty, aDelete, nullptr, aSetGrp, aRefreshe});
    // Each change of the tree's node reloads the grid for the new node.
    connect(m_groups, &TfUnGroup::nodeChanged, this,
            [this] { runGuarded([this] { loadGroup(); }); });
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { aProperty->trigger(); });
    updateActions();
}

TfReprListVesk::~TfReprListVesk() = default;

void TfReprListVesk::OpenReprListVesk(const QVariant &reprId, bool showBusinessColumn,
                                      bool toolBarVisible, bool selectionMode,
                                      const QVariant &business)
{
    m_toolBarVisible = toolBarVisible;
    m_selectionMode = selectionMode;
    toolBar()->setVisible(toolBarVisible);
    // Column 2 is BusinessName, the third column given to setDataSet above.
    grid()->setColumnHidden(2, !showBusinessColumn);
    // A Null, invalid or empty id all mean "no representative": the tree is opened for the given
    // business with no group and no row to find.
    if (reprId.isNull() || !reprId.isValid() || reprId.toString().isEmpty()) {
        m_groups->OpenGroupTree(grid(), business, -1, true, true, toolBarVisible, selectionMode,
                                QVariant());
        // No row is located on this path, so the commands are updated here directly.
        updateActions();
        return;
    }
    LocateRepresentative(reprId);
}

void TfReprListVesk::LocateRepresentative(const QVariant &id)
{
    // The call fills the out slots of this six-slot list; only slot 2, the group, and slot 5, the
    // business, are read below.
    QVariantList args{id, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    // Any result other than 1 leaves the page as it was.
    if (DM->connection().call(QStringLiteral("UNSel_ReprBsn_v2"), args).toInt() != 1)
        return;
    // The tree opens on the representative's business and group before locateRow positions the
    // grid on the id.
    m_groups->OpenGroupTree(grid(), args.value(5), -1, true, true, m_toolBarVisible,
                            m_selectionMode, args.value(2));
    locateRow(id);
    updateActions();
}

void TfReprListVesk::loadGroup()
{
    const TNodeObj *node = m_groups->selectedNode();
    if (!node) {
        // A business node shows no representatives.
        dataSet()->close();
        updateActions();
        return;
    }
    // The full-list node sends @id_Group as Null, so the grid shows every group of the node's
    // business; blocked representatives are excluded by @Disabled false.
    const bool fullList = node->GroupId == TfUnGroup::FullList;
    openRows({{QStringLiteral("@id_ContrAgent"), QVariant()},
              {QStringLiteral("@Disabled"), false},
              {QStringLiteral("@id_Bsn"), node->BsnId},
              {QStringLiteral("@id_Group"), fullList ? QVariant() : QVariant(node->GroupId)}},
             QVariant());
}

void TfReprListVesk::updateActions()
{
    const bool rows = dataSet()->isActive() && !dataSet()->isEmpty();
    // Rows whose ID_Main is set cannot be edited or deleted here, although they can still be moved
    // to another group.
    const bool own = rows && dataSet()->fieldByName(QStringLiteral("ID_Main"))->isNull();
    // Creating needs a group node, because a business node gives selectedNode() null and so
    // disables it.
    aNew->setEnabled(m_groups->selectedNode() != nullptr);
    aProperty->setEnabled(own && !m_selectionMode);
    aDelete->setEnabled(own && !m_selectionMode);
    // Moving to a group needs only some rows, even in selection mode.
    aSetGrp->setEnabled(rows);
}

void TfReprListVesk::editRepresentative(bool create)
{
    QAction *action = create ? aNew : aProperty;
    if (!action->isEnabled())
        return;
    const TNodeObj *node = m_groups->selectedNode();
    QVariant id = create ? QVariant(-1) : currentId();
    // A node whose GroupId is not positive gives the dialog no group, and with no node the
    // business is Null as well.
    const QVariant group = node && node->GroupId > 0 ? QVariant(node->GroupId) : QVariant();
    if (EditRepresentativeVesk(id, group, node ? node->BsnId : QVariant(), this)) {
        m_groups->Refresh(); // the group's count changed
        reopen(id);
    }
}

void TfReprListVesk::deleteRepresentative()
{
    // Only the current row is deleted, unlike the multi-row deletion of the contractor's
    // representatives list.
    if (!aDelete->isEnabled() || !Dialogs::question(this, QStringLiteral("Подтвердите удаление"),
                                                    QStringLiteral("Удалить представителя?"))) {
        return;
    }
    QVariantList args{currentId()};
    DM->connection().call(QStringLiteral("CA_ReprDel"), args);
    // The tree is refreshed for its counts, then the grid reloads without a row to position on.
    m_groups->Refresh();
    reopen(QVariant());
}

void TfReprListVesk::moveToGroup()
{
    if (!aSetGrp->isEnabled())
        return;
    const TNodeObj *node = m_groups->selectedNode();
    // group starts at -1 and is handed to the selector as a variable; the group it returns is the
    // one applied below.
    QVariant group = -1;
    QString name;
    const GroupTreeTraits &traits = groupTreeTraits(GroupTreeKind::Representatives);
    if (!SelectUnGroup(traits.selectorKind, node ? node->BsnId : QVariant(), group, -1, true, false,
                       name, this)) {
        return;
    }
    // Every selected representative is moved with its own call, tagged with the representatives
    // tree's table kind.
    for (const QVariant &id : selectedIds()) {
        QVariantList args{traits.tableKind, id, group};
        DM->connection().call(QStringLiteral("xxx_SetGrp"), args);
    }
    m_groups->Refresh();
    // Reopening on the current id keeps the cursor where it was after the moves.
    reopen(currentId());
}

} // namespace vesk
