/*
 * Lists the contractors of one business, group and disabled state from the dsCAgent provider. It
 * offers a name filter, commands to create, edit and move contractors to a group, and dragging of
 * rows towards the group tree. OpenCaList sets the provider parameters and opens the rows; every
 * later command ends in reopen(), which reloads with the same parameters and positions on a
 * contractor id. Changes of the rows or of the current row update the enabled state of the actions
 * and emit dataChanged. Commands run through runGuarded, report failure by throwing VeskError, and
 * each rechecks its own action's enabled state first.
 */
#include "fCntrAgentList.h"

#include "CAGroupSelect.h"
#include "ClientDataSet.h"
#include "CntrAgentProp.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "DisabledRowsDelegate.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

TfCntrAgentList::TfCntrAgentList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfCntrAgentList"));
    // The data set lives as long as the widget. Its parameters are declared here without values;
    // OpenCaList fills them in.
    m_rows = new ClientDataSet(this);
    m_rows->setObjectName(QStringLiteral("dsCAgent"));
    if (DM)
        m_rows->setConnection(&DM->connection());
    m_rows->setProviderName(QStringLiteral("dsCAgent"));
    m_rows->addParam(QStringLiteral("@id_business"), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@Disabled"), FieldType::Boolean);
    m_rows->addParam(QStringLiteral("@isOwn"), FieldType::Boolean);
    m_rows->addParam(QStringLiteral("@id_CAGroup"), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@id_User"), FieldType::Integer);
    // Case-insensitive substring match on Name: both sides are uppercased, so "abc" matches
    // "XABCY". It is consulted only while applyFilter has filtering switched on.
    m_rows->setOnFilterRecord([this](ClientDataSet &rows) {
        const QString text = m_filter->text().trimmed().toUpper();
        return rows.fieldByName(QStringLiteral("Name"))->asString().toUpper().contains(text);
    });

    auto *filterRow = new QHBoxLayout;
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edFilter"));
    filterRow->addWidget(new QLabel(QStringLiteral("Наименование:"), this));
    filterRow->addWidget(m_filter);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_grid = new VeskGrid(this);
    m_grid->setObjectName(QStringLiteral("grdList"));
    m_grid->setTitleButtons(true);
    m_grid->setMultiSelect(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setDataSet(m_rows, {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                                {QStringLiteral("CAGroupName"), QStringLiteral("Группа")}});
    m_grid->setItemDelegate(new DisabledRowsDelegate(m_rows, false, m_grid));
    // The viewport's events go through eventFilter, which starts the row drags.
    m_grid->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filterRow);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid);

    auto make = [this](const QString &caption, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { runGuarded(run); });
        // The actions are added to the widget itself, not only to the toolbar, so shortcuts such
        // as Ctrl+A for aSelAll work while focus is anywhere inside the list.
        addAction(action);
        return action;
    };
    aNew = make(QStringLiteral("Создать"), [this] { createContractor(); });
    aProperty = make(QStringLiteral("Редактировать"), [this] { editContractor(); });
    // The reload keeps the current contractor.
    aRefreshe = make(QStringLiteral("Обновить"), [this] { reopen(currentId()); });
    aSetGrp = make(QStringLiteral("Поместить в группу"), [this] { moveToGroup(); });
    aSelAll = make(QStringLiteral("Выделить все"), [this] { m_grid->selectAll(); });
    aSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    aSelAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_toolBar->addAction(aNew);
    m_toolBar->addAction(aProperty);
    m_toolBar->addSeparator();
    m_toolBar->addAction(aRefreshe);

    auto *popup = new QMenu(m_grid);
    popup->addAction(aNew);
    popup->addSeparator();
    popup->addAction(aSelAll);
    popup->addAction(aSetGrp);
    popup->addSeparator();
    popup->addAction(aProperty);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &pos) {
        popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // Double-click goes through the action, so it does nothing while aProperty is disabled.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { aProperty->trigger(); });
    // Reloads and state changes are handled like a move of the current row.
    for (auto signal : {&ClientDataSet::reset, &ClientDataSet::stateChanged}) {
        connect(m_rows, signal, this, [this] {
            updateActions();
            Q_EMIT dataChanged();
        });
    }
    connect(m_rows, &ClientDataSet::currentRowChanged, this, [this] {
        updateActions();
        Q_EMIT dataChanged();
    });
    updateActions();
}

TfCntrAgentList::~TfCntrAgentList() = default;

void TfCntrAgentList::OpenCaList(const QVariant &objectId, const QVariant &business,
                                 bool toolBarVisible, bool selectionMode, const QVariant &group,
                                 const QVariant &isOwn, const QVariant &disabled)
{
    m_business = business;
    m_disabled = disabled;
    m_group = group;
    // A contractor created from this list always starts as not own, whatever isOwn filters on.
    m_isOwnForNew = false;
    m_selectionMode = selectionMode;
    m_toolBar->setVisible(toolBarVisible);
    // The rows are closed before the parameters change, so the open below queries with the new
    // values.
    m_rows->close();
    m_rows->setParamValue(QStringLiteral("@id_business"), business);
    m_rows->setParamValue(QStringLiteral("@Disabled"), disabled);
    m_rows->setParamValue(QStringLiteral("@isOwn"), isOwn);
    m_rows->setParamValue(QStringLiteral("@id_CAGroup"), group);
    m_rows->setParamValue(QStringLiteral("@id_User"), DM->id_User);
    m_rows->open();
    if (!objectId.isNull())
        LocateContractor(objectId);
    updateActions();
}

void TfCntrAgentList::LocateContractor(const QVariant &id)
{
    // Null, zero and negative ids are ignored, and the current row stays wherever the open left
    // it.
    if (m_rows->isActive() && !id.isNull() && id.toLongLong() > 0)
        m_rows->locate(QStringLiteral("id_ContrAgent"), id);
}

QVariant TfCntrAgentList::currentId() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("id_ContrAgent"));
}

QString TfCntrAgentList::currentName() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("Name")).toString();
}

void TfCntrAgentList::reopen(const QVariant &positionOn)
{
    // A list never opened by OpenCaList is not reopened.
    if (!m_rows->isActive())
        return;
    m_rows->close();
    m_rows->open();
    LocateContractor(positionOn);
    updateActions();
}

void TfCntrAgentList::updateActions()
{
    // Editing and moving need at least one visible row and are off in selection mode; creating
    // needs only a non-Null, non-negative business.
    const bool rows = m_rows->isActive() && !m_rows->isEmpty();
    aNew->setEnabled(!m_business.isNull() && m_business.toInt() >= 0);
    aProperty->setEnabled(rows && !m_selectionMode);
    aSetGrp->setEnabled(rows && !m_selectionMode);
}

void TfCntrAgentList::applyFilter()
{
    if (!m_rows->isActive())
        return;
    // For blank text, filtering is switched off rather than left on to match every row.
    m_rows->setFiltered(!m_filter->text().trimmed().isEmpty());
    updateActions();
}

void TfCntrAgentList::createContractor()
{
    if (!aNew->isEnabled())
        return;
    // Example: with isPPP set and m_group Null or 0 the check fails, since toInt() gives 0; only a
    // positive group passes.
    if (DM->isPPP && !(m_group.toInt() > 0)) {
        throw VeskError(
            QStringLiteral("Вы можете создавать контрагентов только в доступных вам группах."));
    }
    // id starts at -1 for a new contractor; after EditContractor returns true, reopen positions on
    // id as it then stands.
    QVariant id = -1;
    QVariant business = m_business;
    if (EditContractor(id, business, m_isOwnForNew, m_group, this))
        reopen(id);
}

void TfCntrAgentList::editContractor()
{
    if (!aProperty->isEnabled())
        return;
    QVariant id = currentId();
    QVariant business = m_business;
    // For an existing contractor, isOwn is read from the current row; creation uses m_isOwnForNew
    // instead.
    const bool isOwn = m_rows->fieldByName(QStringLiteral("isOwn"))->asBoolean();
    if (EditContractor(id, business, isOwn, m_group, this))
        reopen(id);
}

bool TfCntrAgentList::eventFilter(QObject *watched, QEvent *event)
{
    // Rows are dragged onto the group tree with the left button, from below the title row.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        if ((move->buttons() & Qt::LeftButton) &&
            m_grid->indexAt(move->position().toPoint()).isValid()) {
            auto *drag = new QDrag(m_grid);
            // The MIME data is empty: the group tree reads the contractor from the linked grid's
            // current row instead.
            drag->setMimeData(new QMimeData);
            // exec() blocks until the drag ends. Returning true keeps the grid from also handling
            // this move as a selection drag.
            drag->exec(Qt::MoveAction);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfCntrAgentList::moveToGroup()
{
    if (!aSetGrp->isEnabled())
        return;
    // SelectCaGroup starts from -1 and fills group and name with the user's choice; cancelling
    // ends the command.
    QVariant group = -1;
    QString name;
    if (!SelectCaGroup(m_business, group, name, false, true, false, this))
        return;
    QList<QVariant> ids;
    // All selected rows move; when nothing is selected, the current row is used.
    const QModelIndexList marked = m_grid->selectionModel()->selectedRows();
    const Field *idField = m_rows->fieldByName(QStringLiteral("id_ContrAgent"));
    for (const QModelIndex &index : marked)
        ids.append(m_rows->valueAt(index.row(), idField->index()));
    if (ids.isEmpty())
        ids.append(currentId());
    // Controls stay disabled for the whole batch. The catch re-enables them before rethrowing, so
    // a failed call does not leave the grid disabled.
    m_rows->disableControls();
    try {
        for (const QVariant &id : std::as_const(ids)) {
            QVariantList args{id, group};
            DM->connection().call(QStringLiteral("ContrAgentSetGrp"), args);
        }
    } catch (...) {
        m_rows->enableControls();
        throw;
    }
    m_rows->enableControls();
    // Reloads and stays on the same contractor.
    reopen(currentId());
}

} // namespace vesk
