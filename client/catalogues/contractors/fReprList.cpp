/*
 * Shows representatives in a grid under a name filter, with create, edit, delete, refresh and
 * select-all commands. The constructor declares the dataset parameters, columns and actions.
 * OpenReprList stores the contractor, business and selection mode and opens the rows.
 * updateActions enables each command from those settings and the current row. Editing and deleting
 * first check their action's enabled state, and afterwards they reopen the list.
 */
#include "fReprList.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "DisabledRowsDelegate.h"
#include "ReprProp.h"
#include "ServerConnection.h"
#include "VeskError.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

TfReprList::TfReprList(QWidget *parent)
    : TfDataList({QStringLiteral("dsPepr"), QStringLiteral("id_Repr"), QStringLiteral("TfReprList"),
                  QStringLiteral("Всего представителей: "), 2, QStringLiteral("Представители")},
                 parent)
{
    setObjectName(QStringLiteral("TfReprList"));
    ClientDataSet *rows = dataSet();
    // These are the parameters that openRows later fills by name; a parameter not passed there
    // keeps its declared empty value.
    for (const char *name : {"@id_ContrAgent", "@id_Bsn", "@id_Group", "@id_User"})
        rows->addParam(QString::fromLatin1(name), FieldType::Integer);
    rows->addParam(QStringLiteral("@Disabled"), FieldType::Boolean);

    grid()->setObjectName(QStringLiteral("grdRepr"));
    grid()->setDataSet(rows, {{QStringLiteral("Name"), QStringLiteral("Наименование")},
                              {QStringLiteral("CAName"), QStringLiteral("Контрагент")}});
    grid()->setItemDelegate(new DisabledRowsDelegate(rows, true, grid()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(createNameFilter());
    layout->addWidget(toolBar());
    layout->addWidget(grid());

    aNew = makeAction(QStringLiteral("Создать"), [this] { editRepresentative(true); });
    aProperty = makeAction(QStringLiteral("Редактировать"), [this] { editRepresentative(false); });
    aDelete = makeAction(QStringLiteral("Удалить"), [this] { deleteRows(); });
    aRefreshe = makeAction(QStringLiteral("Обновить"), [this] { reopen(currentId()); });
    aSelAll = makeAction(QStringLiteral("Выбрать все"), [this] { grid()->selectAll(); });
    // WidgetWithChildrenShortcut makes Ctrl+A fire only while focus is inside this list, so it
    // does not select rows on other pages of the same window.
    aSelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    aSelAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    toolBar()->addActions({aNew, aProperty, aDelete, aRefreshe});
    setPopup({aNew, aProperty, aDelete, nullptr, aSelAll, aExcelExp, nullptr, aRefreshe});
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { aProperty->trigger(); });
    // At construction the dataset is not open and m_contractor is Null (toLongLong gives 0), so
    // every command here starts disabled.
    updateActions();
}

TfReprList::~TfReprList() = default;

void TfReprList::OpenReprList(const QVariant &reprId, const QVariant &contractor,
                              bool toolBarVisible, bool selectionMode, const QVariant &business,
                              const QVariant &disabled)
{
    // m_contractor is kept for updateActions and editRepresentative: creating is allowed only for
    // a positive contractor id.
    m_contractor = contractor;
    m_business = business;
    m_selectionMode = selectionMode;
    toolBar()->setVisible(toolBarVisible);
    openRows({{QStringLiteral("@id_ContrAgent"), contractor},
              {QStringLiteral("@Disabled"), disabled},
              {QStringLiteral("@id_Bsn"), business},
              {QStringLiteral("@id_User"), DM->id_User}},
             reprId);
}

void TfReprList::LocateRepresentative(const QVariant &id)
{
    locateRow(id);
}

void TfReprList::updateActions()
{
    ClientDataSet *rows = dataSet();
    const bool any = rows->isActive() && !rows->isEmpty();
    // Disabled is read only when a row exists, because the short-circuit skips an inactive or
    // empty dataset; a blocked row can still be edited but not deleted.
    const bool blocked = any && rows->fieldByName(QStringLiteral("Disabled"))->asBoolean();
    // With the contractor Null (0) or -13, which list every representative or those without a
    // contractor, creation stays disabled, since there is no single contractor to attach a new one
    // to.
    aNew->setEnabled(m_contractor.toLongLong() > 0);
    aProperty->setEnabled(any && !m_selectionMode);
    aDelete->setEnabled(any && !m_selectionMode && !blocked);
}

void TfReprList::editRepresentative(bool create)
{
    // The guard repeats the rules of updateActions, so that in selection mode or on an empty list
    // the call does nothing.
    QAction *action = create ? aNew : aProperty;
    if (!action->isEnabled())
        return;
    // -1 asks the dialog for a new representative; the list reopens only when the dialog reports a
    // save.
    QVariant id = create ? QVariant(-1) : currentId();
    QVariant contractor = m_contractor;
    if (EditRepresentative(id, contractor, m_business, this))
        reopen(id);
}

void TfReprList::deleteRows()
{
    if (!aDelete->isEnabled())
        return;
    const QList<QVariant> ids = selectedIds();
    // The wording follows the count: three selected rows give "Удалить 3 представителей?", one
    // gives the singular question.
    const QString question = ids.size() > 1
                                 ? QStringLiteral("Удалить %1 представителей?").arg(ids.size())
                                 : QStringLiteral("Удалить представителя?");
    if (!Dialogs::question(this, QStringLiteral("Подтвердите удаление"), question))
        return;
    // The server refuses a representative that operations refer to; the others still go.
    const QStringList refused = callForRows(ids, [](const QVariant &id) {
        QVariantList args{id};
        // Each selected id goes to the server in its own one-element call.
        DM->connection().call(QStringLiteral("CA_ReprDel"), args);
    });
    // The list is reloaded before any error is raised, so the rows that were deleted disappear
    // even when some were refused.
    reopen(QVariant());
    if (!refused.isEmpty()) {
        // One refused row gets the singular heading and several get the plural, each refusal on
        // its own line below it.
        throw VeskError((refused.size() > 1
                             ? QStringLiteral("Не удалось удалить представителей:\n")
                             : QStringLiteral("Не удалось удалить представителя:\n")) +
                        refused.join(QLatin1Char('\n')));
    }
}

} // namespace vesk
