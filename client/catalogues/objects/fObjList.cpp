/*
 * Implements one list widget for accounts, warehouses and manufacturing units; ObjectListTraits
 * for m_kind supplies the names, provider, server method names and per-kind flags. The constructor
 * builds a data set with four params, a splitter with the group tree on the left and filter,
 * toolbar and grid on the right, the actions and the popup. OpenObjectList hands the business to
 * the group tree; each change of the tree's current node arrives as nodeChanged and loadGroup
 * reopens the rows for that node. The data set's signals drive updateActions. Add, edit and move
 * call the server, refresh the tree for its counts and reopen the rows positioned on the object.
 * m_business holds -1 while no single business is known.
 */
#include "fObjList.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "FrameLayoutKeeper.h"
#include "FrmInputBox_VeskObj.h"
#include "GridLayout.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "UnGroupSelect.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "fUnGroup.h"
#include "uDM.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The value name under panelKey() that keeps the width of the group-tree pane.
const QString PanelWidth = QStringLiteral("Panel2Width");

// Draws the objects kept in this business (no main object elsewhere) in bold.
class OwnRowsBold : public QStyledItemDelegate
{
public:
    // The delegate reads the rows directly, so grid row numbers are taken as record indices.
    OwnRowsBold(ClientDataSet *rows, QObject *parent) : QStyledItemDelegate(parent), m_rows(rows) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // findField is used so kinds whose rows lack ID_Main draw every row plainly instead of
        // failing.
        const Field *main = m_rows->findField(QStringLiteral("ID_Main"));
        if (main && m_rows->valueAt(index.row(), main->index()).isNull())
            option->font.setBold(true);
    }

private:
    ClientDataSet *m_rows; // not owned
};

} // namespace

TfObjList::TfObjList(ObjectListKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // The class name from traits also forms panelKey() and the grid layout key.
    setObjectName(QString::fromLatin1(traits().className));
    m_rows = new ClientDataSet(this);
    m_rows->setObjectName(QString::fromLatin1(traits().dataSetName));
    if (DM)
        m_rows->setConnection(&DM->connection());
    m_rows->setProviderName(QString::fromLatin1(traits().provider));
    // loadGroup fills the business and group params, and @id_User only when traits().passesUser.
    m_rows->addParam(QStringLiteral("@ID_Business"), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@id_User"), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@UID"), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@id_Group"), FieldType::Integer);
    // The same upper-cased substring test on Name as the data lists; applyFilter only switches it
    // on and off.
    m_rows->setOnFilterRecord([this](ClientDataSet &rows) {
        const QString text = m_filter->text().trimmed().toUpper();
        return rows.fieldByName(QStringLiteral("Name"))->asString().toUpper().contains(text);
    });

    // The tree is given the grid in OpenGroupTree, so rows dropped on a tree node can be moved
    // into that group.
    m_groups = new TfUnGroup(traits().groupKind, this);
    m_groups->setObjectName(QStringLiteral("fGroup"));
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_groups);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *filterRow = new QHBoxLayout;
    m_filter = new QLineEdit(right);
    m_filter->setObjectName(QStringLiteral("edFilter"));
    filterRow->addWidget(
        new QLabel(QString::fromUtf8(traits().firstColumn) + QStringLiteral(":"), right));
    filterRow->addWidget(m_filter);
    m_toolBar = new QToolBar(right);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_grid = new VeskGrid(right);
    m_grid->setObjectName(QStringLiteral("grdList"));
    m_grid->setTitleButtons(true);
    m_grid->setMultiSelect(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column order matters: index 2 is BusinessName, which OpenObjectList shows or hides.
    m_grid->setDataSet(m_rows,
                       {{QString::fromLatin1("Name"), QString::fromUtf8(traits().firstColumn)},
                        {QStringLiteral("GroupName"), QStringLiteral("Группа")},
                        {QStringLiteral("BusinessName"), QStringLiteral("Бизнес")}});
    m_grid->setItemDelegate(new OwnRowsBold(m_rows, m_grid));
    // Lets grid rows be dragged to the group tree's drop target, which reads the grid through the
    // tree's linked grid.
    m_grid->setRowDrag(true);
    rightLayout->addLayout(filterRow);
    rightLayout->addWidget(m_toolBar);
    rightLayout->addWidget(m_grid);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(panel);
    splitter->addWidget(right);
    // Only the right pane grows with the widget; the tree pane keeps its width.
    splitter->setStretchFactor(1, 1);
    // The tree pane's width is kept under panelKey() and PanelWidth, with 240 passed as the width
    // to start from.
    m_paneWidth = KeepPaneWidth(splitter, panelKey(), PanelWidth, 240);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Every command runs through guard, so a server error becomes a message box rather than
    // escaping the slot.
    auto make = [this](const QString &caption, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [this, run = std::move(run)] { guard(run); });
        addAction(action);
        return action;
    };
    aAdd = make(QStringLiteral("Добавить"), [this] { addObject(); });
    aEdit = make(QStringLiteral("Редактировать"), [this] { editObject(); });
    aDel = make(QStringLiteral("Удалить"), [this] {
        // Objects are not deleted from here; the accounts list only re-reads itself.
        if (traits().deleteRereads)
            refreshList();
    });
    aRefresh = make(QStringLiteral("Обновить"), [this] { refreshList(); });
    // The card action exists only for kinds with hasCard; it stays nullptr otherwise, which
    // updateActions checks.
    if (traits().hasCard)
        aAccCard = make(QStringLiteral("Карточка счета"), [] {});
    aSetGrp = make(QStringLiteral("Поместить в группу"), [this] { moveToGroup(); });
    aSelAll = make(QStringLiteral("Выбрать все"), [this] { m_grid->selectAll(); });
    // The shortcut is limited to this widget and its children, so Ctrl+A elsewhere on the form is
    // not taken.
    aSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    aSelAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    m_toolBar->addAction(aAdd);
    m_toolBar->addAction(aEdit);
    // Delete is on the toolbar only where the traits ask for it; the popup always offers it.
    if (traits().deleteOnToolBar)
        m_toolBar->addAction(aDel);
    m_toolBar->addAction(aRefresh);

    auto *popup = new QMenu(m_grid);
    popup->addAction(aAdd);
    popup->addAction(aDel);
    popup->addSeparator();
    popup->addAction(aSetGrp);
    popup->addAction(aSelAll);
    popup->addSeparator();
    popup->addAction(aEdit);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &pos) {
        popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });

    // Each change of the tree's current node reloads the rows, including the selection that
    // OpenGroupTree and Refresh make after building.
    connect(m_groups, &TfUnGroup::nodeChanged, this, [this] { guard([this] { loadGroup(); }); });
    // textEdited fires only on user input, so the setText inside does not call this slot again;
    // the cursor is restored because setText moves it to the end. textChanged still follows and
    // applies the filter.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typed letters are shown as capitals, as the names are searched.
        const int cursor = m_filter->cursorPosition();
        m_filter->setText(text.toUpper());
        m_filter->setCursorPosition(cursor);
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // editObject returns at once when aEdit is disabled, so double-clicking a foreign or missing
    // row does nothing.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { aEdit->trigger(); });
    connect(m_rows, &ClientDataSet::reset, this, &TfObjList::updateActions);
    connect(m_rows, &ClientDataSet::currentRowChanged, this, &TfObjList::updateActions);
    connect(m_rows, &ClientDataSet::stateChanged, this, &TfObjList::updateActions);
    // Before any rows are open only Add may be enabled, and not in selection mode.
    updateActions();
    m_layout = std::make_unique<FrameLayoutKeeper>(
        this, [this] { return OwnerFormKey(this, QString::fromLatin1(traits().className)); },
        [this](const QString &key) { RestoreGridLayout(m_grid, key); },
        [this](const QString &key) { SaveGridLayout(m_grid, key); });
}

TfObjList::~TfObjList() = default;

QString TfObjList::panelKey() const
{
    // Joining the registry root with the class name keeps one pane width per list kind.
    return RegistryKey::root() + QString::fromLatin1(traits().className);
}

const ObjectListTraits &TfObjList::traits() const
{
    return objectListTraits(m_kind);
}

void TfObjList::guard(const std::function<void()> &action)
{
    runGuarded(action);
}

void TfObjList::OpenObjectList(const QVariant &business, bool showBusinessColumn,
                               bool toolBarVisible, bool selectionMode, const QVariant &objectId)
{
    // The business is reset on every open; it stays -1 when no business and no object are given,
    // or when the object is not found.
    m_business = -1;
    m_selectionMode = selectionMode;
    m_toolBar->setVisible(toolBarVisible);
    m_grid->setColumnHidden(2, !showBusinessColumn);
    // With no object the tree opens for the business as given, with its WithoutGroup and FullList
    // nodes; the Null group to select makes SelectGroup pick the WithoutGroup node, and that
    // change loads the rows through nodeChanged.
    if (objectId.isNull() || !objectId.isValid()) {
        if (!business.isNull() && business.isValid())
            m_business = business;
        m_groups->OpenGroupTree(m_grid, business, -1, true, true, toolBarVisible, selectionMode,
                                QVariant());
        updateActions();
        return;
    }
    // The locate call returns 1 when the object exists and leaves its business and group in the
    // second and third slots, read back below.
    QVariantList args{objectId, QVariant(), QVariant()};
    // Not found: m_business stays -1 and neither the tree nor the rows are opened.
    if (DM->connection().call(QString::fromLatin1(traits().locateMethod), args).toInt() != 1) {
        updateActions();
        return;
    }
    m_business = args.value(1);
    m_groups->OpenGroupTree(m_grid, m_business, -1, true, true, toolBarVisible, selectionMode,
                            args.value(2));
    // The tree has by now selected the object's group and loaded its rows, so the object can be
    // located among them.
    m_rows->locate(QString::fromLatin1(traits().idField), objectId);
    updateActions();
}

void TfObjList::loadGroup()
{
    // With no current node, e.g. an empty tree, the rows stay closed.
    m_rows->close();
    const TNodeObj *node = m_groups->selectedNode();
    if (node) {
        // The business comes from the node, so under a tree of several businesses each node loads
        // its own business's rows.
        m_rows->setParamValue(QStringLiteral("@ID_Business"), node->BsnId);
        // FullList sends a Null group, meaning all groups; every other id, the WithoutGroup node's
        // included, is sent as it is.
        m_rows->setParamValue(QStringLiteral("@id_Group"), node->GroupId == TfUnGroup::FullList
                                                               ? QVariant()
                                                               : QVariant(node->GroupId));
        if (traits().passesUser)
            m_rows->setParamValue(QStringLiteral("@id_User"), DM->id_User);
        m_rows->open();
    }
    updateActions();
}

void TfObjList::reopen(const QVariant &positionOn)
{
    // A closed list is not opened, and the id is located only when the list is open and the id not
    // Null.
    if (m_rows->isActive()) {
        m_rows->close();
        m_rows->open();
    }
    if (!positionOn.isNull() && m_rows->isActive())
        m_rows->locate(QString::fromLatin1(traits().idField), positionOn);
    updateActions();
}

QVariant TfObjList::currentId() const
{
    return CurrentFieldValue(*m_rows, QString::fromLatin1(traits().idField));
}

QString TfObjList::currentName() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("Name")).toString();
}

void TfObjList::updateActions()
{
    const bool rows = m_rows->isActive() && !m_rows->isEmpty();
    // A Null ID_Main marks an object of this business; unlike the delegate this needs the field to
    // exist.
    const bool own = rows && m_rows->fieldByName(QStringLiteral("ID_Main"))->isNull();
    aAdd->setEnabled(!m_selectionMode);
    // Edit, and Delete with it, need a focused own row outside selection mode.
    aEdit->setEnabled(rows && !m_selectionMode && own);
    aDel->setEnabled(aEdit->isEnabled());
    if (aAccCard)
        aAccCard->setEnabled(rows);
    // Moving to a group needs rows; kinds with setGroupNeedsEditing also refuse it in selection
    // mode.
    aSetGrp->setEnabled(rows && !(traits().setGroupNeedsEditing && m_selectionMode));
}

void TfObjList::applyFilter()
{
    if (!m_rows->isActive())
        return;
    // Switching off and back on makes the predicate run again on the new text; blank text leaves
    // filtering off.
    m_rows->setFiltered(false);
    m_rows->setFilterCaseInsensitive(true);
    if (!m_filter->text().trimmed().isEmpty())
        m_rows->setFiltered(true);
    updateActions();
}

void TfObjList::addObject()
{
    if (m_selectionMode)
        return;
    // SelectedGroupId gives FullList when no node is focused.
    const int group = m_groups->SelectedGroupId();
    // In PPP mode, kinds that require it refuse a non-positive group, i.e. no real group selected.
    if (traits().groupRequiredForPpp && DM->isPPP && group <= 0)
        throw VeskError(
            QStringLiteral("Вы можете создавать счета только в доступных вам группах."));
    // The -1 marker becomes Null for the server and for the caption's business name.
    const QVariant business = m_business.toInt() == -1 ? QVariant() : m_business;
    const QString caption = QString::fromUtf8(traits().addCaption) + QLatin1Char('"') +
                            DM->BusinessNameByID(business) + QLatin1Char('"');
    QString name;
    // The special nodes are no group to put the object into.
    QVariant chosen = group > 0 ? QVariant(group) : QVariant();
    // The box may change the name and the group; cancelling ends the command with nothing called.
    if (!InputObjName(traits().nameBoxKind, caption, name, m_business, chosen, this))
        return;
    QVariantList args{name, business, chosen};
    // The add method returns the new id; the tree is refreshed first, which reloads the rows, and
    // reopen then places the focus on the new object.
    const QVariant id = DM->connection().call(QString::fromLatin1(traits().addMethod), args);
    m_groups->Refresh(); // the group's count grew
    reopen(id);
}

void TfObjList::editObject()
{
    if (!aEdit->isEnabled())
        return;
    const QVariant id = currentId();
    QString name = currentName();
    // The object's current group from traits().groupField is the box's starting group.
    QVariant group = m_rows->fieldByName(QString::fromLatin1(traits().groupField))->value();
    if (!InputObjName(traits().nameBoxKind, QString::fromUtf8(traits().editCaption), name,
                      m_business, group, this)) {
        return;
    }
    QVariantList args{id, name, group};
    // Only a result of 1 counts as saved; otherwise the tree and list are left as they are.
    if (DM->connection().call(QString::fromLatin1(traits().editMethod), args).toInt() == 1) {
        m_groups->Refresh(); // the object may have changed its group
        reopen(id);
    }
}

void TfObjList::refreshList()
{
    reopen(currentId());
}

void TfObjList::moveToGroup()
{
    if (!aSetGrp->isEnabled())
        return;
    // The selector starts from -1 with no excluded group; WithoutGroup may be picked, FullList is
    // not offered.
    QVariant group = -1;
    QString name;
    if (!SelectUnGroup(groupTreeTraits(traits().groupKind).selectorKind, m_business, group, -1,
                       true, false, name, this)) {
        return;
    }
    QList<QVariant> ids;
    const QModelIndexList marked = m_grid->selectionModel()->selectedRows();
    // The same choice as selectedIds in the data lists: the marked rows, or the focused row when
    // none is marked.
    if (marked.isEmpty()) {
        ids.append(currentId());
    } else {
        const Field *id = m_rows->fieldByName(QString::fromLatin1(traits().idField));
        for (const QModelIndex &index : marked)
            ids.append(m_rows->valueAt(index.row(), id->index()));
    }
    const int tableKind = groupTreeTraits(traits().groupKind).tableKind;
    // One call per id; an exception leaves the loop through guard, with the earlier ids already
    // moved and neither tree nor list refreshed.
    for (const QVariant &id : std::as_const(ids)) {
        QVariantList args{tableKind, id, group};
        DM->connection().call(QStringLiteral("xxx_SetGrp"), args);
    }
    // Counts change in both groups, so the tree is rebuilt before the list is reread on the
    // focused row.
    m_groups->Refresh();
    refreshList();
}

void TfObjList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only manufacturing units edit on a double-click on the widget itself; the grid's
    // double-click is handled by its own connection. The event still goes to QWidget.
    if (m_kind == ObjectListKind::Manufacts)
        aEdit->trigger();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace vesk
