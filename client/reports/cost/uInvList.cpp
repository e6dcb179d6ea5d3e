/*
 * Lists the production orders of a date period in a grid and drives their life cycle from it.
 * Creating, editing and copying open the cost window through a replaceable opener; deleting and
 * setting or removing the plan and actual visas call server procedures and then reload. Refresh
 * reopens the dataset for the chosen dates and returns to the same order, and updateActions
 * re-enables the actions from the current row's visa fields. The cost window reports a saved order
 * back with an OrderSavedEvent, which reloads the list and moves to that order.
 */
#include "uInvList.h"

#include "ClientDataSet.h"
#include "Dialogs.h"
#include "EhGridFilter.h"
#include "FormatTools.h"
#include "GridLayout.h"
#include "RegistryKey.h"
#include "RowLookDelegate.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGridEh.h"
#include "WaitCursor.h"
#include "uDM.h"
#include "uInvMain.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// One opener serves the whole program, kept in a function-local static; while it is empty,
// openOrder falls back to TInvMain::Open.
TInvList::OrderWindowOpener &orderWindowOpener()
{
    static TInvList::OrderWindowOpener opener;
    return opener;
}

QString gridKey()
{
    return RegistryKey::root() + QStringLiteral("qTInvList");
}

DataSetColumn column(const char *field, const char *title, const char *format = "")
{
    DataSetColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.displayFormat = QString::fromLatin1(format);
    return c;
}

// Used as the caption of both the plan and the actual visa questions, in both directions.
const QString ConfirmVisa = QStringLiteral("Подтвердите визирование");

} // namespace

void TInvList::setOrderWindowOpener(OrderWindowOpener opener)
{
    orderWindowOpener() = std::move(opener);
}

TInvList::TInvList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InvList"));
    setWindowTitle(QStringLiteral("Список заказов"));

    cdsPrjList = new ClientDataSet(this);
    cdsPrjList->setObjectName(QStringLiteral("cdsPrjList"));
    cdsPrjList->setProviderName(QStringLiteral("dsPrjList"));
    if (DM)
        cdsPrjList->setConnection(&DM->connection());
    cdsPrjList->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    cdsPrjList->addParam(QStringLiteral("@DateFrom"), FieldType::DateTime);
    cdsPrjList->addParam(QStringLiteral("@DateTo"), FieldType::DateTime);
    // A text copy of the order number, Null where the number is Null; the toolbar filter is bound
    // to this field, so it matches the number as text.
    cdsPrjList->addCalculatedField(QStringLiteral("SPrjNum"), FieldType::String, 20);
    cdsPrjList->setOnCalcFields([](ClientDataSet &dataSet) {
        Field *number = dataSet.fieldByName(QStringLiteral("PrjNum"));
        dataSet.fieldByName(QStringLiteral("SPrjNum"))
            ->setValue(number->isNull() ? QVariant() : QVariant(number->asString()));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *period = new QWidget(this);
    auto *periodLayout = new QHBoxLayout(period);
    periodLayout->setContentsMargins(4, 4, 4, 0);
    edDateFrom = new QDateEdit(period);
    edDateFrom->setObjectName(QStringLiteral("edDateFrom"));
    edDateTo = new QDateEdit(period);
    edDateTo->setObjectName(QStringLiteral("edDateTo"));
    for (QDateEdit *edit : {edDateFrom, edDateTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    btnRefresh = new QToolButton(period);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setText(QStringLiteral("Обновить"));
    periodLayout->addWidget(new QLabel(QStringLiteral("Дата с"), period));
    periodLayout->addWidget(edDateFrom);
    periodLayout->addWidget(new QLabel(QStringLiteral("по"), period));
    periodLayout->addWidget(edDateTo);
    periodLayout->addWidget(btnRefresh);
    periodLayout->addStretch(1);
    layout->addWidget(period);

    const auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    aNew = action("aNew", QStringLiteral("Создать"));
    aEdit = action("aEdit", QStringLiteral("Редактировать"));
    aCopy = action("aCopy", QStringLiteral("Копировать"));
    aDelete = action("aDelete", QStringLiteral("Удалить"));
    aSetCheckDate = action("aSetCheckDate", QStringLiteral("Завизировать план"));
    aUnSetCheckDate = action("aUnSetCheckDate", QStringLiteral("Развизировать план"));
    aSetCheckDateFact = action("aSetCheckDateFact", QStringLiteral("Завизировать факт"));
    aUnSetCheckDateFact = action("aUnSetCheckDateFact", QStringLiteral("Развизировать факт"));

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *a : {aNew, aEdit, aCopy, aDelete})
        bar->addAction(a);
    bar->addSeparator();
    filter = new TEhGridFilter(bar);
    filter->setObjectName(QStringLiteral("filter"));
    filter->setCaption(QStringLiteral("Фильтр"));
    bar->addWidget(filter);
    layout->addWidget(bar);

    grid = new VeskGridEh(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setDataSet(cdsPrjList, {column("ID_Main", "№№"), column("PrjDate", "Дата", "dd.mm.yyyy"),
                                  column("CheckDate", "План|Завизирован", "yyyy-mm-dd"),
                                  column("FIO", "План|Сотрудник"),
                                  column("CheckDateFact", "Факт|Завизирован", "yyyy-mm-dd"),
                                  column("FIOFFF", "Факт|Сотрудник"), column("SPrjNum", "№ заказа"),
                                  column("Komposit", "Композиция"), column("OwnName", "Заказчик"),
                                  column("Name", "Наименование")});
    grid->setTitleButtons(true);
    grid->setKeyFieldName(QStringLiteral("id_Project"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Orders still waiting for their plan visa stand out.
    grid->setItemDelegate(new RowLookDelegate(
        [this](int row) {
            // Reads CheckDate from the dataset row by field index, not from a grid column, so the
            // bold look does not depend on whether that column is shown.
            RowLook look;
            const int checkDate = cdsPrjList->fieldByName(QStringLiteral("CheckDate"))->index();
            look.bold = cdsPrjList->valueAt(row, checkDate).isNull();
            return look;
        },
        grid));
    layout->addWidget(grid, 1);
    filter->setDBGrid(grid);
    filter->SetField(QStringLiteral("SPrjNum"));

    // The context menu repeats the edit actions and carries the four visa actions, which have no
    // toolbar button.
    auto *menu = new QMenu(grid);
    menu->addActions({aEdit, aCopy, aDelete});
    menu->addSeparator();
    menu->addActions({aSetCheckDate, aUnSetCheckDate, aSetCheckDateFact, aUnSetCheckDateFact});
    menu->addSeparator();
    menu->addAction(aDelete);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(grid->viewport()->mapToGlobal(at)); });

    // The stored layout is applied after the columns are defined, so it may hide or reorder them;
    // column 4 in the next line counts from ID_Main at 0, which makes it CheckDateFact.
    RestoreGridEhLayout(grid, gridKey());
    // The actual visa is always shown, whatever the stored layout says.
    grid->setColumnHidden(4, false);

    // The period starts as the last seven days up to today; the constructor itself opens no data.
    const QDate today = QDate::currentDate();
    edDateFrom->setDate(today.addDays(-7));
    edDateTo->setDate(today);

    // Every action handler runs inside runGuarded, as do the refresh button and the saved-order
    // event.
    const auto guarded = [this](QAction *a, std::function<void()> handler) {
        connect(a, &QAction::triggered, this, [handler] { runGuarded(handler); });
    };
    guarded(aNew, [this] { openOrder(-1, false); });
    guarded(aEdit, [this] { openOrder(currentId(), false); });
    guarded(aCopy, [this] { openOrder(currentId(), true); });
    guarded(aDelete, [this] { deleteOrder(); });
    guarded(aSetCheckDate,
            [this] { setVisa("Inv_ProjectSetCheckDate", true, QStringLiteral("Завизировать?")); });
    guarded(aUnSetCheckDate, [this] {
        setVisa("Inv_ProjectSetCheckDate", false, QStringLiteral("Снять визирование?"));
    });
    guarded(aSetCheckDateFact, [this] {
        setVisa("Inv_ProjectSetCheckDateFact", true,
                QStringLiteral("Завизировать фактические данные?"));
    });
    guarded(aUnSetCheckDateFact, [this] {
        setVisa("Inv_ProjectSetCheckDateFact", false,
                QStringLiteral("Снять визирование фактических данных?"));
    });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { runGuarded([this] { Refresh(); }); });
    // A double click edits only while aEdit is enabled, that is while a row is listed.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && aEdit->isEnabled())
            aEdit->trigger();
    });
    // Moving between rows and reloading the dataset both re-evaluate which actions apply.
    connect(cdsPrjList, &ClientDataSet::currentRowChanged, this, [this] { updateActions(); });
    connect(cdsPrjList, &ClientDataSet::reset, this, [this] { updateActions(); });
    updateActions();
}

TInvList::~TInvList()
{
    runGuarded([this] { SaveGridEhLayout(grid, gridKey()); });
}

int TInvList::currentId() const
{
    // -1 stands for no order: the dataset is closed or lists nothing for the period.
    if (!cdsPrjList->isActive() || cdsPrjList->isEmpty())
        return -1;
    return int(cdsPrjList->fieldByName(QStringLiteral("id_Project"))->asInteger());
}

void TInvList::reopen()
{
    WaitCursor wait;
    cdsPrjList->close();
    cdsPrjList->setParamValue(QStringLiteral("@DateFrom"),
                              DayBoundary(false, edDateFrom->date().startOfDay()));
    cdsPrjList->setParamValue(QStringLiteral("@DateTo"),
                              DayBoundary(true, edDateTo->date().startOfDay()));
    cdsPrjList->open();
}

void TInvList::Refresh()
{
    // The id is read before the dataset closes, because closing loses the current row.
    const int id = currentId();
    reopen();
    // With no id to return to, the cursor stays where reopen left it.
    if (id > 0)
        cdsPrjList->locate(QStringLiteral("id_Project"), id, {true, false});
    updateActions();
}

void TInvList::ShowOrder(int id)
{
    reopen();
    cdsPrjList->locate(QStringLiteral("id_Project"), id);
    updateActions();
}

bool TInvList::event(QEvent *event)
{
    // Sent synchronously by the cost window's finish. The list reloads for its own period and
    // moves to the saved order; an order dated outside the period is then not found.
    if (event->type() == OrderSavedEvent::Kind) {
        const int id = static_cast<OrderSavedEvent *>(event)->orderId;
        runGuarded([this, id] { ShowOrder(id); });
        return true;
    }
    return QWidget::event(event);
}

void TInvList::updateActions()
{
    // Visa rules on the current row: a plan visa can be set only when there is none and removed
    // whenever there is one; an actual visa needs the plan visa first and can be removed only
    // while SendFact is Null; deletion is offered only for orders with a plan visa. Example:
    // CheckDate set and CheckDateFact Null enable aUnSetCheckDate, aSetCheckDateFact and aDelete.
    const bool empty = !cdsPrjList->isActive() || cdsPrjList->isEmpty();
    const auto isSet = [this, empty](const char *field) {
        return !empty && !cdsPrjList->fieldByName(QString::fromLatin1(field))->isNull();
    };
    const bool plan = isSet("CheckDate");
    const bool fact = isSet("CheckDateFact");
    aEdit->setEnabled(!empty);
    aCopy->setEnabled(!empty);
    aSetCheckDate->setEnabled(!empty && !plan);
    aUnSetCheckDate->setEnabled(plan);
    aSetCheckDateFact->setEnabled(plan && !fact);
    aUnSetCheckDateFact->setEnabled(fact && !isSet("SendFact"));
    aDelete->setEnabled(plan);
}

void TInvList::openOrder(int id, bool copy)
{
    // The program-wide opener is used when set; otherwise the cost window is opened directly.
    if (orderWindowOpener())
        orderWindowOpener()(this, id, copy);
    else
        TInvMain::Open(this, id, copy);
}

void TInvList::setVisa(const char *method, bool set, const QString &question)
{
    // Nothing happens without a current order or when the user declines; the question's default
    // button is No.
    const int id = currentId();
    if (id <= 0 ||
        !Dialogs::question(this, ConfirmVisa, question, QMessageBox::Question, QMessageBox::No))
        return;
    WaitCursor wait;
    // Setting a visa passes today's date at midnight and removing one passes Null, both to the
    // same procedure; the list is reloaded afterwards so the row and the actions show the new
    // state.
    QVariantList args{id,
                      set ? QVariant(QDateTime(QDate::currentDate(), QTime(0, 0))) : QVariant()};
    DM->connection().call(QString::fromLatin1(method), args);
    Refresh();
}

void TInvList::deleteOrder()
{
    const int id = currentId();
    // The order is deleted on the server by id, and the list is reloaded, after which Refresh no
    // longer finds the deleted id.
    if (id <= 0 || !Dialogs::question(this, QStringLiteral("Подтвердите удаление"),
                                      QStringLiteral("Удалить заказ?")))
        return;
    QVariantList args{id};
    DM->connection().call(QStringLiteral("Inv_ProjectDel"), args);
    Refresh();
}

} // namespace vesk
