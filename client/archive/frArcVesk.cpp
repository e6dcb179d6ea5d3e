/*
 * Shows the archive of operations for one business over a date range, with actions to create,
 * edit, copy, correct, delete and visa operations, and to export, import or load reports. The
 * constructor's order matters: createData makes the datasets, createActions makes the actions,
 * createLayout places them on the toolbar and builds the filter menus and grid, and setupGrid
 * binds the list to the grid and its context menu. Nothing is loaded until the business selector
 * reports a choice; SetBusiness then shows the budget columns for that business and opens the list
 * the first time. Editing actions go through launch, which reopens the list on the edited
 * operation after the editor succeeds. The kind and visa menus build the base filter string for
 * the grid filter, and their checks and the grid layout are kept in the registry.
 */
#include "frArcVesk.h"

#include "ArcIcons.h"
#include "ArcProp.h"
#include "ArcReport.h"
#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "EhGridFilter.h"
#include "FormatTools.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "OperExp_Vesk.h"
#include "OperImp_Vesk.h"
#include "OperLaunch.h"
#include "RegistryKey.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGridEh.h"
#include "WaitCursor.h"
#include "fBsnSelector.h"
#include "uDocList.h"
#include "uDM.h"

#include <QActionGroup>
#include <QColor>
#include <QDateEdit>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Function code handed to the business selector in createLayout.
constexpr int ArchiveRight = 7;
// Registry subkey shared by the grid layout and the filter item states.
const QString kFormKey = QStringLiteral("ArcVesk");

// Where the destructor saves the grid layout and setupGrid restores it.
QString gridKey()
{
    return RegistryKey::root() + kFormKey + QStringLiteral("\\TfArcVesk");
}

// Where saveFilterItems writes the checked state of every filter item and restoreFilterItems reads
// it back.
QString filterKey()
{
    return RegistryKey::root() + kFormKey + QStringLiteral("\\pmOperFilter");
}

// The kind items: stored name, caption and the kind an unchecked item leaves out.
struct KindItem
{
    const char *name;
    const char *caption;
    int kind;
};
// The order must match createLayout, which appends these actions to filterItems first and in this
// order; kindVisaFilter and applyKindVisaFilter pair filterItems[i] with kKindItems[i] by index.
const KindItem kKindItems[] = {
    {"miWH", "Складские операции", 1},
    {"miFin", "Финансовые операции", 2},
    {"miOffer", "Взаимозачетные операции", 4},
    {"miEmpty", "Пустые операции", 0},
    {"miRez", "Резервирования", 201},
};

// Builds one grid column from a Latin-1 field name and a UTF-8 title, with an optional footer
// aggregate and display format; everything else keeps DataSetColumn's defaults.
DataSetColumn column(const char *field, const char *title,
                     DataSetColumn::Footer footer = DataSetColumn::Footer::None,
                     const QString &format = {})
{
    DataSetColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.footer = footer;
    c.displayFormat = format;
    return c;
}

// Column order matters: setupGrid puts icon delegates on columns 0 and 3, which are HasViza and
// OperVid here. After the named columns come 30 hidden budget columns that showExtraColumns may
// show later.
QList<DataSetColumn> archiveColumns()
{
    using F = DataSetColumn::Footer;
    // Money shows two fixed decimals; amounts show up to three, dropping trailing zeros.
    const QString money = QStringLiteral("#,##0.00");
    const QString amount = QStringLiteral("#,##0.###");
    QList<DataSetColumn> columns{
        column("HasViza", "Виза"),
        column("Vized", "Обраб."),
        column("id_MainS", "№№"),
        column("OperVid", "Тип"),
        column("TypeName", "Приход/ Расход"),
        column("DateLocal", "Дата"),
        column("Correct", "Корр."),
        column("WareName", "Наименование товара/услуги"),
        column("AmountOper", "Количество|Кол-во", F::Sum, amount),
        column("MeasureName", "Количество|Ед. изм."),
        column("PriceOper", "Сумма|Цена", F::Sum, money),
        column("SummOper", "Сумма|Сумма", F::Sum, money),
        column("CurrencyOperShortName", "Сумма|Валюта"),
        column("SummSys", "Зачтено|Cумма", F::Sum, money),
        column("CurrencySysShortName", "Зачтено|Валюта"),
        column("SrcName", "Участники|Свой объект"),
        column("ReprName", "Участники|Чужой объект"),
        column("ContrAgentName", "Участники|Контрагент"),
        column("Imp_PayBasic", "Документ|Осн. платежа/накладная"),
        column("AccInv_PayAssignment", "Документ|Пл. поручение/Счет фактура"),
        column("Contract", "Документ|Договор"),
        column("OpComment", "Комментарий"),
        column("KoeffName", "Суть"),
        column("FormalDistribName", "Формальное распределение"),
        column("FuncDistribName", "Функциональное распределение"),
    };
    // Str1 to Str15 start hidden; showExtraColumns matches them by lowercased name, so a
    // dictionary row of type 2 with NumPrm 3 reaches Str3.
    for (int i = 1; i <= 15; ++i) {
        DataSetColumn c;
        c.fieldName = QStringLiteral("Str%1").arg(i);
        c.title = QStringLiteral("Бюджет|Строка %1").arg(i);
        c.visible = false;
        columns << c;
    }
    // Dig1 to Dig15 use the money format and start hidden like the Str columns.
    for (int i = 1; i <= 15; ++i) {
        DataSetColumn c;
        c.fieldName = QStringLiteral("Dig%1").arg(i);
        c.title = QStringLiteral("Бюджет|Число %1").arg(i);
        c.displayFormat = money;
        c.visible = false;
        columns << c;
    }
    return columns;
}

// Rows not yet passed on to the accounting system are drawn in bold.
class UnsentRowsDelegate : public QStyledItemDelegate
{
public:
    // The dataset is read, not owned; the delegate takes the grid as its QObject parent.
    UnsentRowsDelegate(ClientDataSet *data, QObject *parent)
        : QStyledItemDelegate(parent), m_data(data)
    {
    }

protected:
    // Reads the Sended field of the dataset row whose number matches the view row. If the dataset
    // has no Sended field, no row is made bold. A null Sended turns into false through toBool, so
    // that row is drawn bold too.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const Field *sended = m_data->findField(QStringLiteral("Sended"));
        if (sended && !m_data->valueAt(index.row(), sended->index()).toBool())
            option->font.setBold(true);
    }

private:
    ClientDataSet *m_data; // the frame's
};

} // namespace

// Each step uses what the step before it made: the layout needs the actions, the grid needs the
// dataset and the layout's widgets, and restoring the filter needs the filter items.
TfArcVesk::TfArcVesk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfArcVesk"));
    createData();
    createActions();
    createLayout();
    setupGrid();
    restoreFilterItems();
    // Runs after the restore so the button colours and the grid's base filter match the restored
    // checks.
    applyKindVisaFilter();
    updateActions();
    updateStatus();
}

// Saves the grid layout and the filter items through runGuarded, the same wrapper that the action
// and menu handlers use.
TfArcVesk::~TfArcVesk()
{
    runGuarded([this] {
        SaveGridEhLayout(RxDBGrid1, gridKey());
        saveFilterItems();
    });
}

// The list dataset is left unopened here. SetBusiness and Refresh fill its parameters and open it.
// If there is no DM, no connection is set.
void TfArcVesk::createData()
{
    cdsVeskList = new ClientDataSet(this);
    cdsVeskList->setObjectName(QStringLiteral("cdsVeskList"));
    cdsVeskList->setProviderName(QStringLiteral("dsVeskList"));
    if (DM)
        cdsVeskList->setConnection(&DM->connection());
    cdsVeskList->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    cdsVeskList->addParam(QStringLiteral("@id_business"), FieldType::Integer);
    cdsVeskList->addParam(QStringLiteral("@DateFrom"), FieldType::DateTime);
    cdsVeskList->addParam(QStringLiteral("@DateTo"), FieldType::DateTime);
    cdsVeskList->addParam(QStringLiteral("@id_user"), FieldType::Integer);
    cdsVeskList->addCalculatedField(QStringLiteral("id_MainS"), FieldType::String, 255);
    cdsVeskList->addCalculatedField(QStringLiteral("HasViza"), FieldType::Boolean);
    // id_MainS is id_Vesk_Oper alone, or id_Vesk_Oper, a dash and ID_Main when ID_Main has a
    // value. For example, 120 and 45 give "120-45", and 120 with a null ID_Main gives "120".
    // HasViza is true once CheckDate is not null.
    cdsVeskList->setOnCalcFields([](ClientDataSet &rows) {
        const QVariant main = rows.fieldByName(QStringLiteral("ID_Main"))->value();
        QString text = rows.fieldByName(QStringLiteral("id_Vesk_Oper"))->asString();
        if (main.isValid() && !main.isNull())
            text += u'-' + main.toString();
        rows.fieldByName(QStringLiteral("id_MainS"))->setValue(text);
        rows.fieldByName(QStringLiteral("HasViza"))
            ->setValue(!rows.fieldByName(QStringLiteral("CheckDate"))->value().isNull());
    });

    // The dictionary of budget columns. It is opened and closed again for each business inside
    // showExtraColumns.
    cdsExtDataDict = new ClientDataSet(this);
    cdsExtDataDict->setObjectName(QStringLiteral("cdsExtDataDict"));
    cdsExtDataDict->setProviderName(QStringLiteral("dsExtDataDict"));
    if (DM)
        cdsExtDataDict->setConnection(&DM->connection());
    cdsExtDataDict->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    cdsExtDataDict->addParam(QStringLiteral("@id_business"), FieldType::Integer);
}

// Every action handler runs inside runGuarded through make, so all the actions run their work in
// the same way.
void TfArcVesk::createActions()
{
    const auto make = [this](QAction *&action, const char *name, const char *caption,
                             std::function<void()> run) {
        action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [run = std::move(run)] { runGuarded(run); });
    };
    // Wraps an editor so that it starts from id -1, overwriting the current row's id that launch
    // passes in. The editor takes the id by reference, so whatever id it leaves there is the one
    // Refresh selects afterwards.
    const auto fresh = [](const std::function<bool(int &)> &edit) {
        return [edit](int &id) {
            id = -1;
            return edit(id);
        };
    };
    // The Edit* flags are passed as they stand. The plain, correction and reserve variants of the
    // goods editor differ only in which flag is set.
    make(aNewWH, "aNewWH", "Создать складскую операцию", [this, fresh] {
        launch(fresh([this](int &id) {
            return EditWareOperation(id, false, false, false, false, false, this);
        }));
    });
    make(aNewFin, "aNewFin", "Создать финансовую операцию", [this, fresh] {
        launch(fresh(
            [this](int &id) { return EditFinOperation(id, false, false, false, false, this); }));
    });
    make(aNewZac, "aNewZac", "Создать взаимозачетную операцию", [this, fresh] {
        launch(fresh([this](int &id) { return EditOffsetOperation(id, false, false, false, this); }));
    });
    make(aNewEmpty, "aNewEmpty", "Создать пустую операцию", [this, fresh] {
        launch(fresh([this](int &id) { return EditEmptyOperation(id, false, this); }));
    });
    make(aNewRez, "aNewRez", "Создать резерв", [this, fresh] {
        launch(fresh([this](int &id) {
            return EditWareOperation(id, false, false, false, false, true, this);
        }));
    });
    // Reads is_Mirr from the current row when the editor is launched, not when the action is made.
    const auto mirror = [this] {
        return CurrentFieldValue(*cdsVeskList, QStringLiteral("is_Mirr")).toBool();
    };
    // This action and aOperByRez do not use fresh, so the goods editor receives the current row's
    // id.
    make(aMakeRez, "aMakeRez", "Резервировать по операции", [this, mirror] {
        launch([this, mirror](int &id) {
            return EditWareOperation(id, false, false, true, mirror(), true, this);
        });
    });
    make(aOperByRez, "aOperByRez", "Отгрузить", [this, mirror] {
        launch([this, mirror](int &id) {
            return EditWareOperation(id, false, false, true, mirror(), false, this);
        });
    });
    make(aNewCorHW, "aNewCorHW", "Создать складскую операцию", [this, fresh] {
        launch(fresh([this](int &id) {
            return EditWareOperation(id, false, true, false, false, false, this);
        }));
    });
    make(aNewCorFin, "aNewCorFin", "Создать финансовую операцию", [this, fresh] {
        launch(fresh(
            [this](int &id) { return EditFinOperation(id, false, true, false, false, this); }));
    });
    make(aNewCorOffset, "aNewCorOffset", "Создать взаимозачетную операцию", [this, fresh] {
        launch(fresh([this](int &id) { return EditOffsetOperation(id, false, true, false, this); }));
    });
    // Chooses the editor by the current row's kind. Kind 201 sets the goods editor's fifth flag,
    // and any other kind, 0 among them, returns false so launch does not refresh.
    make(aNewCor, "aNewCor", "Создать корректирующую операцию", [this] {
        launch([this](int &id) {
            switch (currentKind()) {
            case 1: return EditWareOperation(id, false, true, false, false, false, this);
            case 2: return EditFinOperation(id, false, true, false, false, this);
            case 4: return EditOffsetOperation(id, false, true, false, this);
            case 201: return EditWareOperation(id, false, true, false, true, false, this);
            default: return false;
            }
        });
    });
    // Same dispatch as the correction, but with the fourth flag set. updateActions enables it for
    // kinds 1 to 4 and 201, so kind 3 reaches the default and does nothing.
    make(aNewCopyOper, "aNewCopyOper", "Копировать операцию", [this, mirror] {
        launch([this, mirror](int &id) {
            switch (currentKind()) {
            case 1: return EditWareOperation(id, false, false, true, mirror(), false, this);
            case 2: return EditFinOperation(id, false, false, true, false, this);
            case 4: return EditOffsetOperation(id, false, false, true, this);
            case 201: return EditWareOperation(id, false, false, true, mirror(), true, this);
            default: return false;
            }
        });
    });
    // readOnly is taken once, when the action fires: an operation with a CheckDate, that is a
    // visaed one, opens read-only in every editor.
    make(aProperty, "aProperty", "Редактировать", [this, mirror] {
        const bool readOnly = !CurrentFieldValue(*cdsVeskList, QStringLiteral("CheckDate")).isNull();
        launch([this, mirror, readOnly](int &id) {
            switch (currentKind()) {
            case 0: return EditEmptyOperation(id, readOnly, this);
            case 1: return EditWareOperation(id, readOnly, false, false, false, false, this);
            case 2: return EditFinOperation(id, readOnly, false, false, false, this);
            case 4: return EditOffsetOperation(id, readOnly, false, false, this);
            case 201: return EditWareOperation(id, readOnly, false, false, mirror(), true, this);
            default: return false;
            }
        });
    });
    make(aDelete, "aDelete", "Удалить", [this] { deleteOperation(); });
    make(aSetViza, "aSetViza", "Визировать", [this] { setVisa(); });
    make(aUnSetViza, "aUnSetViza", "Снять визу", [this] { removeVisa(); });
    // -1 tells Refresh to stay on the current row's operation.
    make(aRefreshe, "aRefreshe", "Обновить", [this] { Refresh(-1); });
    make(aGreedToExcel, "aGreedToExcel", "В Excel", [this] { exportToExcel(); });
    make(aSettings, "aSettings", "Настройки", [this] { settings(); });
    make(aCopySel, "aCopySel", "Копировать значения", [this] { copySelection(); });
    // Copy is scoped to the frame and its children, and adding it to the frame makes the shortcut
    // work while the context menu is closed.
    aCopySel->setShortcut(QKeySequence::Copy);
    aCopySel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(aCopySel);
    make(aGetRep, "aGetRep", "Загрузить отчет", [this] { loadReport(); });
    make(aOperDocs, "aOperDocs", "Документы операции",
         [this] { ShowOperationDocuments(currentId(), this); });
    // The exchange of operations through files has windows of its own, not part of the archive.
    make(aExportAll, "aExportAll", "Экспортировать все",
         [this] { ExportOperations(RxDBGrid1, false); });
    // Exports only the rows selected in the grid; updateActions disables it when no row is
    // selected.
    make(aExportSelected, "aExportSelected", "Экспортировать выделенное",
         [this] { ExportOperations(RxDBGrid1, true); });
    // The import does not refresh the list afterwards.
    make(aImport, "aImport", "Импорт", [] { ImportOperations(); });

    // A refused right hides the creation action.
    if (DM) {
        // Only these three creation actions are checked, with the right numbers 1, 2 and 4, which
        // match the kind numbers of their operations. aNewCorOffset follows aNewZac, and without
        // DM every creation action stays visible.
        aNewWH->setVisible(DM->CheckRight(1, QVariant()));
        aNewFin->setVisible(DM->CheckRight(2, QVariant()));
        aNewZac->setVisible(DM->CheckRight(4, QVariant()));
        aNewCorOffset->setVisible(aNewZac->isVisible());
    }
}

// Stacks, from top to bottom, the toolbar, the filter bar, the grid (the only stretching row) and
// the status bar.
void TfArcVesk::createLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addActions({aNewCopyOper, aProperty, aDelete, aSetViza, aRefreshe});
    // Each drop-down is a tool button that opens its menu on any click. The menu's parent is the
    // frame, and the button's parent is the toolbar.
    const auto dropDown = [this](const char *name, const char *caption,
                                 const QList<QAction *> &actions) {
        auto *menu = new QMenu(this);
        menu->addActions(actions);
        auto *button = new QToolButton(toolBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(caption));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        menu->setToolTipsVisible(true);
        toolBar->addWidget(button);
        return menu;
    };
    dropDown("tbCorrections", "Коррекции", {aNewCorHW, aNewCorFin, aNewCorOffset});
    toolBar->addActions({aGreedToExcel, aSettings});
    // The exchange menu gets a separator and the import item after the three items passed in.
    QMenu *exchange = dropDown("tbExchange", "Экспорт/Импорт",
                               {aExportAll, aExportSelected, aGetRep});
    exchange->addSeparator();
    exchange->addAction(aImport);
    layout->addWidget(toolBar);

    auto *filterBar = new QWidget(this);
    auto *bar = new QHBoxLayout(filterBar);
    bar->setContentsMargins(4, 0, 4, 0);
    // The default range runs from a week before today up to today.
    const QDate today = QDate::currentDate();
    const auto dateEdit = [filterBar](const char *name, const QDate &date) {
        auto *edit = new QDateEdit(date, filterBar);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        TypeDigitsIntoDateSections(edit);
        return edit;
    };
    dtFrom = dateEdit("dtFrom", today.addDays(-7));
    dtTo = dateEdit("dtTo", today);
    bar->addWidget(new QLabel(QStringLiteral("Дата с"), filterBar));
    bar->addWidget(dtFrom);
    bar->addWidget(new QLabel(QStringLiteral("по"), filterBar));
    bar->addWidget(dtTo);
    // The selector's businessChanged signal, connected at the end of this method, is what first
    // opens the list.
    bsnSelector = new TfBsnSelector(filterBar);
    bsnSelector->setFuncCode(ArchiveRight);
    bsnSelector->setShowDetach(false);
    bar->addWidget(bsnSelector, 1);

    pmOperFilter = new QMenu(this);
    pmOperFilter->setObjectName(QStringLiteral("pmOperFilter"));
    // Every kind starts checked, so no kind is excluded until the user or the registry unchecks
    // one.
    for (const KindItem &item : kKindItems) {
        QAction *action = pmOperFilter->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(true);
        action->setChecked(true);
        filterItems << action;
    }
    KeepMenuOpenOnToggle(pmOperFilter);
    pmViza = new QMenu(this);
    pmViza->setObjectName(QStringLiteral("pmViza"));
    // The group makes the three visa items exclusive. They go into filterItems after the five
    // kinds, so filterItems.last() is "Все".
    auto *visaGroup = new QActionGroup(pmViza);
    for (const auto &[name, caption] :
         {std::pair{"miViza", "Завизированные"}, std::pair{"miNonViza", "Незавизированные"},
          std::pair{"miAll", "Все"}}) {
        QAction *action = pmViza->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        visaGroup->addAction(action);
        filterItems << action;
    }
    // "Все" is the default visa choice, which adds no visa condition.
    filterItems.last()->setChecked(true);
    // Any toggle in either menu rebuilds the base filter and recolours the buttons.
    for (QMenu *menu : {pmOperFilter, pmViza}) {
        connect(menu, &QMenu::triggered, this,
                [this] { runGuarded([this] { applyKindVisaFilter(); }); });
    }
    const auto menuButton = [filterBar, bar](const char *name, const char *caption, QMenu *menu) {
        auto *button = new QToolButton(filterBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(caption));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        bar->addWidget(button);
        return button;
    };
    btnOperKinds = menuButton("btnOperKinds", "Тип операций", pmOperFilter);
    btnViza = menuButton("btnViza", "Визирование", pmViza);
    gridFilter = new TEhGridFilter(filterBar);
    gridFilter->setObjectName(QStringLiteral("gridFilter"));
    bar->addWidget(gridFilter);
    bar->addStretch();
    layout->addWidget(filterBar);

    RxDBGrid1 = new VeskGridEh(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    layout->addWidget(RxDBGrid1, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Three panels: record count, clicked value and selection sum. Only the 400-wide middle one
    // stretches.
    for (int width : {120, 400, 120}) {
        auto *panel = new QLabel(status);
        panel->setMinimumWidth(width);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addWidget(panel, width == 400 ? 1 : 0);
        statusPanels << panel;
    }
    layout->addWidget(status);

    // Every business change goes through SetBusiness, inside runGuarded.
    connect(bsnSelector, &TfBsnSelector::businessChanged, this, [this] {
        runGuarded([this] { SetBusiness(bsnSelector->businessId()); });
    });
}

// Binds the list to the grid, sets up delegates, tags and layout, and builds the grid's context
// menu from the shared actions.
void TfArcVesk::setupGrid()
{
    RxDBGrid1->setDataSet(cdsVeskList, archiveColumns());
    RxDBGrid1->setKeyFieldName(QStringLiteral("id_Vesk_Oper"));
    RxDBGrid1->setFooterVisible(true);
    RxDBGrid1->setFooterEmphasis(QColor(Qt::yellow), true);
    RxDBGrid1->setRangeSelect(true);
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Draws rows that have not been sent in bold, using the delegate defined above.
    RxDBGrid1->setItemDelegate(new UnsentRowsDelegate(cdsVeskList, RxDBGrid1));
    // Column 0 is HasViza in archiveColumns: a visa icon when true, an empty picture otherwise.
    RxDBGrid1->setItemDelegateForColumn(
        0, new IconColumnDelegate(
               [](const QVariant &v) { return v.toBool() ? VisaIcon() : QPixmap(); }, RxDBGrid1));
    // Column 3 is OperVid: the icon of the kind, or nothing for a null kind.
    RxDBGrid1->setItemDelegateForColumn(
        3, new IconColumnDelegate(
               [](const QVariant &v) { return v.isNull() ? QPixmap() : OperKindIcon(v.toInt()); },
               RxDBGrid1));
    // Extra-value columns stay out of the settings until the business names them.
    for (int c = 0; c < RxDBGrid1->dataModel()->columnCount(); ++c) {
        // Tag -1 marks the budget columns here. showExtraColumns resets to 0 those that the
        // business's dictionary names.
        const QString field = RxDBGrid1->columnFieldName(c);
        if (field.startsWith(QStringLiteral("Str")) || field.startsWith(QStringLiteral("Dig")))
            RxDBGrid1->setColumnTag(c, -1);
    }
    // The saved layout is applied after the columns and tags are set. The grid filter is attached
    // afterwards and again at the end of showExtraColumns, once the columns have changed.
    RestoreGridEhLayout(RxDBGrid1, gridKey());
    gridFilter->setDBGrid(RxDBGrid1);

    // The context menu is built from the grid's own action list. The separators are created with
    // the grid as their parent.
    RxDBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto separator = [this] {
        auto *s = new QAction(RxDBGrid1);
        s->setSeparator(true);
        return s;
    };
    RxDBGrid1->addActions({aNewWH, aNewFin, aNewZac, aNewEmpty, aNewRez, separator(), aMakeRez,
                           aOperByRez, separator(), aNewCor, separator(), aSetViza, aUnSetViza,
                           separator(), aNewCopyOper, separator(), aDelete, aProperty, aOperDocs,
                           separator(), aCopySel});

    // Opening the editor by double-click follows aProperty's enabled state, which updateActions
    // clears when the list is closed or empty.
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && aProperty->isEnabled())
            aProperty->trigger();
    });
    // The clicked column picks the cell shown in the status bar's value panel.
    connect(RxDBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        m_lastClickedColumn = index.column();
        updateStatus();
    });
    connect(RxDBGrid1, &VeskGridEh::selectionChangedByUser, this, [this] {
        updateStatus();
        updateActions();
    });
    // Any move, reset, change or removal in the list updates both the action states and the status
    // bar.
    const auto changed = [this] {
        updateActions();
        updateStatus();
    };
    connect(cdsVeskList, &ClientDataSet::currentRowChanged, this, changed);
    connect(cdsVeskList, &ClientDataSet::reset, this, changed);
    connect(cdsVeskList, &ClientDataSet::rowChanged, this, changed);
    connect(cdsVeskList, &ClientDataSet::rowRemoved, this, changed);
}

// Only states that were saved are applied; a missing key or value leaves the defaults from
// createLayout.
void TfArcVesk::restoreFilterItems()
{
    runGuarded([this] {
        const auto reg = RegistryKey::open(filterKey(), false);
        if (!reg)
            return;
        for (QAction *item : filterItems) {
            if (reg->valueExists(item->objectName()))
                item->setChecked(reg->readBool(item->objectName()));
        }
        // If no visa item ended up checked, "Все" is checked so that one visa choice is always
        // selected.
        if (!pmViza->actions().first()->actionGroup()->checkedAction())
            filterItems.last()->setChecked(true);
    });
}

// Writes all eight items under their object names, opening the key with the flag set to true.
void TfArcVesk::saveFilterItems() const
{
    auto reg = RegistryKey::open(filterKey(), true);
    for (QAction *item : filterItems)
        reg->writeBool(item->objectName(), item->isChecked());
}

// Builds the base filter: "(1=1)" keeps the text valid when nothing is added. For example, with
// the finance and empty kinds unchecked and "Завизированные" chosen, the result is "(1=1) AND
// (OperVid<>2) AND (OperVid<>0) AND (CheckDate IS NOT NULL OR OperVid=201)". Reservations, kind
// 201, pass either visa condition.
QString TfArcVesk::kindVisaFilter() const
{
    QString text = QStringLiteral("(1=1)");
    for (int i = 0; i < int(std::size(kKindItems)); ++i) {
        if (!filterItems[i]->isChecked())
            text += QStringLiteral(" AND (OperVid<>%1)").arg(kKindItems[i].kind);
    }
    const auto visa = [this](const char *name) {
        // findChild searches below the frame, which reaches the actions through pmViza.
        return findChild<QAction *>(QString::fromLatin1(name))->isChecked();
    };
    if (visa("miViza"))
        text += QStringLiteral(" AND (CheckDate IS NOT NULL OR OperVid=201)");
    else if (visa("miNonViza"))
        text += QStringLiteral(" AND (CheckDate IS NULL OR OperVid=201)");
    return text;
}

// Colours a menu button red while its menu restricts the list. For the kinds that means any
// unchecked item; for visas it means "Все" is not chosen.
void TfArcVesk::applyKindVisaFilter()
{
    bool kindsRestrict = false;
    for (int i = 0; i < int(std::size(kKindItems)); ++i)
        kindsRestrict = kindsRestrict || !filterItems[i]->isChecked();
    const bool visaRestricts = !filterItems.last()->isChecked();
    const auto paint = [this](QToolButton *button, bool red) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText,
                         red ? QColor(Qt::red) : this->palette().color(QPalette::ButtonText));
        button->setPalette(palette);
    };
    paint(btnOperKinds, kindsRestrict);
    paint(btnViza, visaRestricts);
    // The kinds and visas are the grid filter's base, so neither drops the other.
    gridFilter->setDefFilter(kindVisaFilter());
}

// A non-null business equal to the current one is ignored; a null id always goes through. On the
// first business the list is opened through Refresh; later changes only close it, and it stays
// closed until the next Refresh.
void TfArcVesk::SetBusiness(const QVariant &businessId)
{
    if (!m_business.isNull() && !businessId.isNull()
        && businessId.toLongLong() == m_business.toLongLong())
        return;
    {
        // Without the blocker, setting the id could emit businessChanged and call SetBusiness
        // again.
        const QSignalBlocker quiet(bsnSelector); // the selector reports only the user's choice
        bsnSelector->setBusinessId(businessId);
    }
    m_business = businessId;
    showExtraColumns();
    cdsVeskList->setParamValue(QStringLiteral("@id_business"), m_business);
    if (DM)
        cdsVeskList->setParamValue(QStringLiteral("@id_user"), DM->id_User);
    if (!m_opened) {
        m_opened = true;
        Refresh(-1);
    } else {
        cdsVeskList->close();
    }
}

// First hides all budget columns and tags them -1. Then each dictionary row picks a prefix from
// its Type: 1 gives "dig", 2 gives "str", anything else gives "date". That prefix, with NumPrm
// added, is looked up among the lowercased column names. For example, Type 1 and NumPrm 4 give
// "dig4", which is column Dig4. "date" names match no column and are skipped. A matched column
// gets tag 0 even when hidden, and its title changes only when it is visible.
void TfArcVesk::showExtraColumns()
{
    cdsExtDataDict->close();
    cdsExtDataDict->setParamValue(QStringLiteral("@id_business"), m_business);
    cdsExtDataDict->open();
    DataSetModel *model = RxDBGrid1->dataModel();
    QHash<QString, int> byField;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->column(c).fieldName.toLower();
        if (field.startsWith(QStringLiteral("str")) || field.startsWith(QStringLiteral("dig"))) {
            byField.insert(field, c);
            RxDBGrid1->setColumnHidden(c, true);
            RxDBGrid1->setColumnTag(c, -1);
        }
    }
    for (cdsExtDataDict->first(); !cdsExtDataDict->eof(); cdsExtDataDict->next()) {
        const int type = cdsExtDataDict->fieldByName(QStringLiteral("Type"))->value().toInt();
        const QString prefix = type == 1 ? QStringLiteral("dig")
                                         : (type == 2 ? QStringLiteral("str")
                                                      : QStringLiteral("date"));
        const QString name =
            prefix + cdsExtDataDict->fieldByName(QStringLiteral("NumPrm"))->asString();
        const auto it = byField.find(name);
        if (it == byField.end())
            continue;
        const bool visible = cdsExtDataDict->fieldByName(QStringLiteral("Visible"))->value().toBool();
        RxDBGrid1->setColumnHidden(*it, !visible);
        RxDBGrid1->setColumnTag(*it, 0);
        if (visible) {
            model->setColumnTitle(*it, QStringLiteral("Бюджет|")
                                           + cdsExtDataDict->fieldByName(QStringLiteral("ParName"))
                                                 ->asString());
        }
    }
    cdsExtDataDict->close();
    gridFilter->setDBGrid(RxDBGrid1);
}

// -1 means the current row's operation, read before the list is closed. The controls stay disabled
// during the reload and are re-enabled on both the normal and the exception path before the
// exception is rethrown. Only a positive id is located, so with none the cursor stays where open
// left it.
void TfArcVesk::Refresh(int operationId)
{
    const int id = operationId == -1 ? currentId() : operationId;
    WaitCursor wait;
    cdsVeskList->disableControls();
    try {
        cdsVeskList->close();
        cdsVeskList->setParamValue(QStringLiteral("@DateFrom"),
                                   DayBoundary(false, QDateTime(dtFrom->date(), QTime(0, 0))));
        cdsVeskList->setParamValue(QStringLiteral("@DateTo"),
                                   DayBoundary(true, QDateTime(dtTo->date(), QTime(0, 0))));
        cdsVeskList->setParamValue(QStringLiteral("@id_business"), m_business);
        cdsVeskList->open();
        if (id > 0)
            cdsVeskList->locate(QStringLiteral("id_Vesk_Oper"), id);
    } catch (...) {
        cdsVeskList->enableControls();
        throw;
    }
    cdsVeskList->enableControls();
    // The row the user is after stands in the middle of the grid, not half under its edge.
    RxDBGrid1->scrollTo(RxDBGrid1->currentIndex(), QAbstractItemView::PositionAtCenter);
}

// Returns -1 when the list is closed or empty; launch, deleteOperation, setVisa and removeVisa
// treat that as "no operation".
int TfArcVesk::currentId() const
{
    if (!cdsVeskList->isActive() || cdsVeskList->isEmpty())
        return -1;
    return CurrentFieldValue(*cdsVeskList, QStringLiteral("id_Vesk_Oper")).toInt();
}

// Reads the kind of the current row; the caller is expected to have checked that a row exists.
int TfArcVesk::currentKind() const
{
    return CurrentFieldValue(*cdsVeskList, QStringLiteral("OperVid")).toInt();
}

// Enables the actions from the current row. Deleting and visaing need an unsent, unvisaed
// operation, removing the visa needs an unsent, visaed one, and correcting needs a sent operation
// of kind 1 to 4. For example, a sent, visaed finance row enables editing, correction and copying,
// and disables deleting and both visa actions.
void TfArcVesk::updateActions()
{
    const bool any = cdsVeskList->isActive() && !cdsVeskList->isEmpty();
    bool sended = false, visa = false;
    int kind = -1;
    if (any) {
        sended = CurrentFieldValue(*cdsVeskList, QStringLiteral("Sended")).toBool();
        visa = !CurrentFieldValue(*cdsVeskList, QStringLiteral("CheckDate")).isNull();
        kind = currentKind();
    }
    aProperty->setEnabled(any);
    aDelete->setEnabled(any && !sended && !visa);
    aSetViza->setEnabled(any && !sended && !visa);
    aUnSetViza->setEnabled(any && !sended && visa);
    aNewCor->setEnabled(any && kind >= 1 && kind <= 4 && sended);
    aNewCopyOper->setEnabled(any && ((kind >= 1 && kind <= 4) || kind == 201));
    aMakeRez->setEnabled(any && (kind == 1 || kind == 101));
    aOperByRez->setEnabled(any && kind == 201);
    aCopySel->setEnabled(any);
    aExportAll->setEnabled(any);
    aExportSelected->setEnabled(any && !RxDBGrid1->selectedRowNumbers().isEmpty());
    aOperDocs->setEnabled(any);
}

// The count is 0 while the list is closed, and then the value and sum panels stay empty. The value
// comes from the grid model at the dataset's current row and the last clicked column. The sum
// panel is blank when selectionSum gives no number.
void TfArcVesk::updateStatus()
{
    const int count = cdsVeskList->isActive() ? cdsVeskList->recordCount() : 0;
    statusPanels[0]->setText(QStringLiteral("Всего записей: ") + QString::number(count));
    QString value;
    if (count > 0 && m_lastClickedColumn >= 0) {
        value = RxDBGrid1->model()
                    ->index(cdsVeskList->currentRow(), m_lastClickedColumn)
                    .data()
                    .toString();
    }
    statusPanels[1]->setText(QStringLiteral("Значение: ") + value);
    const std::optional<double> sum = count > 0 ? RxDBGrid1->selectionSum() : std::nullopt;
    statusPanels[2]->setText(sum ? QStringLiteral("Сумма: ") + FormatFloat(QStringLiteral("0.##"), *sum)
                                 : QString());
}

// The editor gets the current row's id, or -1 when there is none, and may replace it. Only a true
// result reloads the list on the id left behind; false leaves the list as it was.
void TfArcVesk::launch(const std::function<bool(int &)> &edit)
{
    int id = currentId();
    if (edit(id))
        Refresh(id);
}

// One operation can take several rows, so the search skips rows with the same id. It looks forward
// first, then backward. For example, with ids 5, 5, 8 and the cursor on the first row, the
// neighbour is 8. With no other operation, the neighbour stays -1 and Refresh falls back to the
// current row.
void TfArcVesk::deleteOperation()
{
    const int id = currentId();
    if (id < 0 || !Dialogs::question(this, QStringLiteral("Подтвердите удаление"),
                                     QStringLiteral("Удалить операцию?")))
        return;
    // The cursor goes on to the next operation, or the previous one at the end of the list.
    const int key = cdsVeskList->fieldByName(QStringLiteral("id_Vesk_Oper"))->index();
    // recNo is 1-based, and valueAt takes 0-based rows.
    const int here = cdsVeskList->recNo() - 1;
    int neighbour = -1;
    for (int row = here + 1; row < cdsVeskList->recordCount() && neighbour < 0; ++row) {
        if (cdsVeskList->valueAt(row, key).toInt() != id)
            neighbour = cdsVeskList->valueAt(row, key).toInt();
    }
    for (int row = here - 1; row >= 0 && neighbour < 0; --row) {
        if (cdsVeskList->valueAt(row, key).toInt() != id)
            neighbour = cdsVeskList->valueAt(row, key).toInt();
    }
    QVariantList args{id};
    // The server call reports success with 1; any other result shows the error message and leaves
    // the list as it is.
    if (DM->connection().call(QStringLiteral("Vesk_OP_DEL"), args).toInt() == 1) {
        Refresh(neighbour);
        return;
    }
    Dialogs::message(this, QMessageBox::Question,
                     QStringLiteral("Произошла ошибка при удалении операции"),
                     QStringLiteral("Ошибка при удалении"), QMessageBox::Yes | QMessageBox::No);
}

void TfArcVesk::setVisa()
{
    const int id = currentId();
    // The confirmation defaults to No, so Enter does not visa by accident.
    if (id < 0 || !Dialogs::question(this, QStringLiteral("Подтвердите визирование"),
                                     QStringLiteral("Завизировать операцию?"),
                                     QMessageBox::Question, QMessageBox::No))
        return;
    QVariantList args{id};
    // On success the list is reloaded on the same operation, so the new visa state shows.
    if (DM->connection().call(QStringLiteral("Vesk_OP_OperSetCheckDate"), args).toInt() == 1) {
        Refresh(id);
        return;
    }
    Dialogs::message(this, QMessageBox::Question,
                     QStringLiteral("Произошла ошибка при визировании операции"),
                     QStringLiteral("Ошибка при визировании"), QMessageBox::Yes | QMessageBox::No);
}

// On server success the CheckDate is cleared locally instead of reloading. The filter is switched
// off so rows it hides are reached too, then the filter text and state are put back and the cursor
// returns to the operation.
void TfArcVesk::removeVisa()
{
    const int id = currentId();
    if (id < 0 || !Dialogs::question(this, QStringLiteral("Подтвердите снятие визирования"),
                                     QStringLiteral("Снять визирование?"), QMessageBox::Warning))
        return;
    QVariantList args{id};
    if (DM->connection().call(QStringLiteral("Vesk_OP_OperDelCheckDate"), args).toInt() != 1) {
        Dialogs::message(this, QMessageBox::Critical,
                         QStringLiteral("Произошла ошибка при снятии визирования"),
                         QStringLiteral("Ошибка при снятии визирования"),
                         QMessageBox::Yes | QMessageBox::No);
        return;
    }
    // Every goods line of the operation loses the visa, also lines the filter hides; the list
    // is not reloaded.
    const QString filter = cdsVeskList->filter();
    const bool filtered = cdsVeskList->filtered();
    cdsVeskList->disableControls();
    try {
        cdsVeskList->setFiltered(false);
        Field *key = cdsVeskList->fieldByName(QStringLiteral("id_Vesk_Oper"));
        Field *checkDate = cdsVeskList->fieldByName(QStringLiteral("CheckDate"));
        for (cdsVeskList->first(); !cdsVeskList->eof(); cdsVeskList->next()) {
            // Rows of other operations, and rows already without a visa, are not edited.
            if (key->value().toInt() != id || checkDate->value().isNull())
                continue;
            cdsVeskList->edit();
            checkDate->setValue(QVariant());
            cdsVeskList->post();
        }
        cdsVeskList->mergeChangeLog();
        cdsVeskList->setFilter(filter);
        cdsVeskList->setFiltered(filtered);
        cdsVeskList->locate(QStringLiteral("id_Vesk_Oper"), id);
    } catch (...) {
        cdsVeskList->enableControls();
        throw;
    }
    cdsVeskList->enableControls();
}

void TfArcVesk::copySelection()
{
    CopyTextToClipboard(RxDBGrid1->selectionText());
}

// The frame and the action stay disabled for the whole export. Both are re-enabled on the normal
// and the exception path, and the exception is then rethrown.
void TfArcVesk::exportToExcel()
{
    setEnabled(false);
    aGreedToExcel->setEnabled(false);
    try {
        ExportGridEhToExcel(RxDBGrid1, QStringLiteral("Архив операций"));
    } catch (...) {
        setEnabled(true);
        aGreedToExcel->setEnabled(true);
        throw;
    }
    setEnabled(true);
    aGreedToExcel->setEnabled(true);
}

void TfArcVesk::settings()
{
    // Opens the properties dialog for the grid with its current frozen column count.
    int frozen = RxDBGrid1->frozenCols();
    ShowArchiveProperties(RxDBGrid1, frozen, false, QString());
}

void TfArcVesk::loadReport()
{
#ifdef Q_OS_WIN
    const QString start = QStringLiteral("c:\\");
#else
    // A drive root means nothing here: the user's documents are where reports are put.
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
    // An empty path means the dialog was cancelled.
    const QString path = Dialogs::openFileName(
        this, QStringLiteral("Загрузить отчет"), start,
        QStringLiteral("Файлы отчета системы учета (*.adr);;Все файлы (*.*)"));
    // The list is refreshed afterwards, also when the dialog was cancelled or the load failed.
    struct RefreshAfter
    {
        TfArcVesk *frame;
        // The destructor runs on every way out, whether a return, a cancel or an exception from
        // LoadReportFile. Refresh runs inside runGuarded, the wrapper the other handlers use.
        ~RefreshAfter() { runGuarded([this] { frame->Refresh(-1); }); }
    } refreshAfter{this};
    if (path.isEmpty())
        return;
    LoadReportFile(path, DM->connection());
}

} // namespace vesk
