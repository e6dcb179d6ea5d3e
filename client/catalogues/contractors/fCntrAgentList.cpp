/*
 * Lists contractors from the dsCAgent rows, filtered by business, blocked flag, is-own flag, group
 * and user. A name filter, a toolbar and a popup sit over a grid whose rows can be dragged.
 * Create, edit and move-to-group reopen the list on the affected row and send groupsChanged, so
 * the page can recount the groups. updateActions enables the commands from the business, the
 * selection mode and whether there are rows.
 */
#include "fCntrAgentList.h"

#include "CAGroupSelect.h"
#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "CntrAgentProp.h"
#include "Dialogs.h"
#include "DisabledRowsDelegate.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

TfCntrAgentList::TfCntrAgentList(QWidget *parent)
    : TfDataList({QStringLiteral("dsCAgent"), QStringLiteral("id_ContrAgent"),
                  QStringLiteral("TfCntrAgentList"), QStringLiteral("Всего контрагентов: "), 1,
                  QStringLiteral("Контрагенты")},
                 parent)
{
    setObjectName(QStringLiteral("TfCntrAgentList"));
    ClientDataSet *rows = dataSet();
    rows->addParam(QStringLiteral("@id_business"), FieldType::Integer);
    rows->addParam(QStringLiteral("@Disabled"), FieldType::Boolean);
    rows->addParam(QStringLiteral("@isOwn"), FieldType::Boolean);
    rows->addParam(QStringLiteral("@id_CAGroup"), FieldType::Integer);
    rows->addParam(QStringLiteral("@id_User"), FieldType::Integer);

    grid()->setObjectName(QStringLiteral("grdList"));
    grid()->setDataSet(rows, {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                              {QStringLiteral("CAGroupName"), QStringLiteral("Группа")}});
    grid()->setItemDelegate(new DisabledRowsDelegate(rows, false, grid()));
    grid()->setRowDrag(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(createNameFilter());
    layout->addWidget(toolBar());
    layout->addWidget(grid());

    aNew = makeAction(QStringLiteral("Создать"), [this] { createContractor(); });
    aProperty = makeAction(QStringLiteral("Редактировать"), [this] { editContractor(); });
    // Reopening on the current id keeps the focused row after a refresh.
    aRefreshe = makeAction(QStringLiteral("Обновить"), [this] { reopen(currentId()); });
    aSetGrp = makeAction(QStringLiteral("Поместить в группу"), [this] { moveToGroup(); });
    aSelAll = makeAction(QStringLiteral("Выделить все"), [this] { grid()->selectAll(); });
    aSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // The shortcut works wherever the focus is inside this list, but not in the rest of the
    // window.
    aSelAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    toolBar()->addAction(aNew);
    toolBar()->addAction(aProperty);
    toolBar()->addSeparator();
    toolBar()->addAction(aRefreshe);
    setPopup({aNew, aExcelExp, nullptr, aSelAll, aSetGrp, nullptr, aProperty});
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { aProperty->trigger(); });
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
    // A contractor created from this list starts as not own, whatever is-own filter opened the
    // list.
    m_isOwnForNew = false;
    m_selectionMode = selectionMode;
    toolBar()->setVisible(toolBarVisible);
    openRows({{QStringLiteral("@id_business"), business},
              {QStringLiteral("@Disabled"), disabled},
              {QStringLiteral("@isOwn"), isOwn},
              {QStringLiteral("@id_CAGroup"), group},
              {QStringLiteral("@id_User"), DM->id_User}},
             objectId);
}

void TfCntrAgentList::LocateContractor(const QVariant &id)
{
    locateRow(id);
}

void TfCntrAgentList::updateActions()
{
    const bool rows = dataSet()->isActive() && !dataSet()->isEmpty();
    // Creating needs one real business: Null, or a negative value such as -5 for every business,
    // disables it.
    aNew->setEnabled(!m_business.isNull() && m_business.toInt() >= 0);
    // Editing and moving stay off in selection mode and on a closed or empty list.
    aProperty->setEnabled(rows && !m_selectionMode);
    aSetGrp->setEnabled(rows && !m_selectionMode);
}

void TfCntrAgentList::createContractor()
{
    if (!aNew->isEnabled())
        return;
    // For a DM->isPPP user, a contractor can only be created inside a positive group. The full
    // list, the without-group node and a Null group all refuse it.
    if (DM->isPPP && !(m_group.toInt() > 0)) {
        throw VeskError(
            QStringLiteral("Вы можете создавать контрагентов только в доступных вам группах."));
    }
    // An id of -1 asks EditContractor for a new contractor. On success id holds the new
    // contractor, and the list reopens on it.
    QVariant id = -1;
    QVariant business = m_business;
    if (EditContractor(id, business, m_isOwnForNew, m_group, this)) {
        reopen(id);
        Q_EMIT groupsChanged();
    }
}

void TfCntrAgentList::editContractor()
{
    if (!aProperty->isEnabled())
        return;
    QVariant id = currentId();
    QVariant business = m_business;
    // Unlike creation, editing takes the is-own flag from the focused row.
    const bool isOwn = dataSet()->fieldByName(QStringLiteral("isOwn"))->asBoolean();
    if (EditContractor(id, business, isOwn, m_group, this)) {
        reopen(id);
        Q_EMIT groupsChanged();
    }
}

void TfCntrAgentList::moveToGroup()
{
    if (!aSetGrp->isEnabled())
        return;
    // A group of -1 opens the chooser with no group preselected.
    QVariant group = -1;
    QString name;
    // The list of a business node holds several businesses: the groups offered are those of
    // the focused contractor's.
    const QVariant business = m_business.toInt() >= 0
                                  ? m_business
                                  : CurrentFieldValue(*dataSet(), QStringLiteral("id_business"));
    if (!SelectCaGroup(business, group, name, false, true, false, this))
        return;
    // A contractor the server does not move (a group of another business, a group closed to
    // the user) stays where it is; the others still move, and the user hears of it.
    const QStringList refused = callForRows(selectedIds(), [&group](const QVariant &id) {
        QVariantList args{id, group};
        if (DM->connection().call(QStringLiteral("ContrAgentSetGrp"), args).toInt() != 1)
            throw VeskError(QStringLiteral("группа недоступна для этого контрагента"));
    });
    // The list reopens and groupsChanged is sent before the error is raised, so the moved
    // contractors appear in their new groups even when some were refused.
    reopen(currentId());
    Q_EMIT groupsChanged();
    if (!refused.isEmpty()) {
        throw VeskError(QStringLiteral("Не удалось переместить в группу:\n") +
                        refused.join(QLatin1Char('\n')));
    }
}

} // namespace vesk
