/*
 * Shows a contractor's representatives in a grid backed by the "dsPepr" server data set, with a
 * name filter applied on the client. OpenReprList sets the data set's parameters and opens it;
 * after that every refresh, edit or delete goes through reopen, which reloads with the same
 * parameters and positions on a row. All five actions are made by one helper, and updateActions
 * recomputes their enabled state whenever the rows reset or the current row moves.
 * editRepresentative and deleteRows check their own action's enabled state first, so a
 * double-click cannot get past it.
 */
#include "fReprList.h"

#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "DisabledRowsDelegate.h"
#include "ReprProp.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

TfReprList::TfReprList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfReprList"));
    m_rows = new ClientDataSet(this);
    m_rows->setObjectName(QStringLiteral("dsPepr"));
    if (DM)
        m_rows->setConnection(&DM->connection());
    m_rows->setProviderName(QStringLiteral("dsPepr"));
    for (const char *name : {"@id_ContrAgent", "@id_Bsn", "@id_Group", "@id_User"})
        m_rows->addParam(QString::fromLatin1(name), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@Disabled"), FieldType::Boolean);
    // The callback reads m_filter, which is built just below; it only runs once the text-change
    // handler switches filtering on, after construction. Matching is by substring on trimmed,
    // upper-cased text: typing " smi" keeps a row named "Smith".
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
    m_grid->setObjectName(QStringLiteral("grdRepr"));
    m_grid->setTitleButtons(true);
    m_grid->setMultiSelect(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setDataSet(m_rows, {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                                {QStringLiteral("CAName"), QStringLiteral("Контрагент")}});
    m_grid->setItemDelegate(new DisabledRowsDelegate(m_rows, true, m_grid));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filterRow);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid);

    // Each action is owned by and added to this widget; adding it is what lets aSelAll's Ctrl+A
    // fire while focus is anywhere inside the list, as WidgetWithChildrenShortcut requires.
    auto make = [this](const QString &caption, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { runGuarded(run); });
        addAction(action);
        return action;
    };
    aNew = make(QStringLiteral("Создать"), [this] { editRepresentative(true); });
    aProperty = make(QStringLiteral("Редактировать"), [this] { editRepresentative(false); });
    aDelete = make(QStringLiteral("Удалить"), [this] { deleteRows(); });
    aRefreshe = make(QStringLiteral("Обновить"), [this] { reopen(currentId()); });
    aSelAll = make(QStringLiteral("Выбрать все"), [this] { m_grid->selectAll(); });
    aSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    aSelAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_toolBar->addActions({aNew, aProperty, aDelete, aRefreshe});
    auto *popup = new QMenu(m_grid);
    popup->addActions({aNew, aProperty, aDelete});
    popup->addSeparator();
    popup->addActions({aSelAll, aRefreshe});
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &pos) {
        popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // Filtering is on only for non-blank text, so clearing the field shows every row again; on a
    // closed data set only the actions are updated.
    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        if (m_rows->isActive())
            m_rows->setFiltered(!m_filter->text().trimmed().isEmpty());
        updateActions();
    });
    // Double-click goes through aProperty, so it edits nothing in selection mode or on an empty
    // list.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { aProperty->trigger(); });
    connect(m_rows, &ClientDataSet::reset, this, &TfReprList::updateActions);
    connect(m_rows, &ClientDataSet::currentRowChanged, this, &TfReprList::updateActions);
    updateActions();
}

TfReprList::~TfReprList() = default;

// Parameters are set while the data set is closed, so it is closed first; reprId is then located
// among the freshly loaded rows.
void TfReprList::OpenReprList(const QVariant &reprId, const QVariant &contractor,
                              bool toolBarVisible, bool selectionMode, const QVariant &business,
                              const QVariant &disabled)
{
    m_contractor = contractor;
    m_business = business;
    m_selectionMode = selectionMode;
    m_toolBar->setVisible(toolBarVisible);
    m_rows->close();
    m_rows->setParamValue(QStringLiteral("@id_ContrAgent"), contractor);
    m_rows->setParamValue(QStringLiteral("@Disabled"), disabled);
    m_rows->setParamValue(QStringLiteral("@id_Bsn"), business);
    m_rows->setParamValue(QStringLiteral("@id_User"), DM->id_User);
    m_rows->open();
    LocateRepresentative(reprId);
    updateActions();
}

void TfReprList::LocateRepresentative(const QVariant &id)
{
    // Null, zero and negative ids are skipped, so a -1 passed for creation never moves the cursor.
    if (m_rows->isActive() && !id.isNull() && id.toLongLong() > 0)
        m_rows->locate(QStringLiteral("id_Repr"), id);
}

QVariant TfReprList::currentId() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("id_Repr"));
}

QString TfReprList::currentName() const
{
    return CurrentFieldValue(*m_rows, QStringLiteral("Name")).toString();
}

void TfReprList::reopen(const QVariant &positionOn)
{
    // Before OpenReprList has opened the rows there is nothing to reload.
    if (!m_rows->isActive())
        return;
    m_rows->close();
    m_rows->open();
    LocateRepresentative(positionOn);
    updateActions();
}

void TfReprList::updateActions()
{
    // Disabled is read only when a current row exists.
    const bool rows = m_rows->isActive() && !m_rows->isEmpty();
    const bool blocked = rows && m_rows->fieldByName(QStringLiteral("Disabled"))->asBoolean();
    // Creating needs a concrete contractor: Null (every representative) converts to 0 and -13
    // (none) is negative, so both turn aNew off.
    aNew->setEnabled(m_contractor.toLongLong() > 0);
    aProperty->setEnabled(rows && !m_selectionMode);
    // A disabled representative can be edited but not deleted.
    aDelete->setEnabled(rows && !m_selectionMode && !blocked);
}

void TfReprList::editRepresentative(bool create)
{
    QAction *action = create ? aNew : aProperty;
    if (!action->isEnabled())
        return;
    // -1 is passed for creation; contractor is a copy, so m_contractor stays as the list was
    // opened, whatever the call does with its argument.
    QVariant id = create ? QVariant(-1) : currentId();
    QVariant contractor = m_contractor;
    // After a save the list reloads and positions on id as the call leaves it.
    if (EditRepresentative(id, contractor, m_business, this))
        reopen(id);
}

void TfReprList::deleteRows()
{
    if (!aDelete->isEnabled())
        return;
    QList<QVariant> ids;
    const Field *idField = m_rows->fieldByName(QStringLiteral("id_Repr"));
    // Ids are read from the selected grid rows by column index; with no selection only the current
    // row is deleted.
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        ids.append(m_rows->valueAt(index.row(), idField->index()));
    if (ids.isEmpty())
        ids.append(currentId());
    // For example three selected rows give "Удалить 3 представителей?".
    const QString question = ids.size() > 1
                                 ? QStringLiteral("Удалить %1 представителей?").arg(ids.size())
                                 : QStringLiteral("Удалить представителя?");
    if (!Dialogs::question(this, QStringLiteral("Подтвердите удаление"), question))
        return;
    // Each id gets its own server call; the reload afterwards gets Null, so no row is located.
    for (const QVariant &id : std::as_const(ids)) {
        QVariantList args{id};
        DM->connection().call(QStringLiteral("CA_ReprDel"), args);
    }
    reopen(QVariant());
}

} // namespace vesk
