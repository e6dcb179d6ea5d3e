/*
 * Edits one production order in its own window. The header row, its time items and its raw lines
 * are opened together. The sections' actual costs are read from the header into one TInvObj, and a
 * second one is filled from planned values for the preliminary tab. Visas and user rights decide
 * what may be edited. OK and the visa commands post pending edits, save all three datasets in one
 * server transaction, optionally set a visa, notify the opening list and close. The report tab
 * reads two server reports on demand and exports them to Excel.
 */
#include "uInvMain.h"

#include "CheckExcel.h"
#include "ClientDataSet.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "FormatTools.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "SelectedObj.h"
#include "ServerConnection.h"
#include "ServerTransaction.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGridEh.h"
#include "VeskSelectorUn.h"
#include "WaitCursor.h"
#include "uDM.h"
#include "uInvList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace vesk {

namespace {

// The business the cost module keeps its goods and units in.
constexpr int CostBusiness = 24;
// Name parts of the per-section header fields, in section order: section 1 reads and writes
// "Time_Print_Time", "Raw_Print2" and so on.
const char *const SectionNames[TInvObj::SectionCount] = {"Form", "Print", "Lam", "Rez"};

// All window settings share one prefix; the suffixes "ttt", "www" and "" separate the time grid,
// the raw grid and the window placement.
QString key(const char *suffix)
{
    return RegistryKey::root() + QStringLiteral("TInvMain") + QLatin1String(suffix);
}

DataSetColumn column(const char *field, const char *title, const char *format = "",
                     bool visible = true,
                     DataSetColumn::Footer footer = DataSetColumn::Footer::None)
{
    DataSetColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.displayFormat = QString::fromLatin1(format);
    c.visible = visible;
    c.footer = footer;
    return c;
}

// Writes a field the window computes even when the server sends it read-only.
void setField(ClientDataSet &dataSet, const char *name, const QVariant &value)
{
    // The read-only flag is put back afterwards, so the grid still refuses user edits to the
    // field.
    Field *field = dataSet.fieldByName(QString::fromLatin1(name));
    const bool readOnly = field->isReadOnly();
    field->setReadOnly(false);
    field->setValue(value);
    field->setReadOnly(readOnly);
}

QVariant value(const ClientDataSet &dataSet, const char *name)
{
    return dataSet.fieldByName(QString::fromLatin1(name))->value();
}

QVariant call(const char *method, QVariantList &args)
{
    return DM->connection().call(QString::fromLatin1(method), args);
}

// Walks every row of a dataset with its filter off, keeping the current row.
void forEachRow(ClientDataSet &dataSet, const std::function<void()> &visit)
{
    // The current record number is taken before the filter is lifted and restored only if it still
    // lies within the refiltered records. visit should not delete rows, because the row number
    // advances past any row that moves up.
    const bool filtered = dataSet.filtered();
    const int recNo = dataSet.recNo();
    dataSet.setFiltered(false);
    for (int row = 1; row <= dataSet.recordCount(); ++row) {
        dataSet.setRecNo(row);
        visit();
    }
    dataSet.setFiltered(filtered);
    if (recNo > 0 && recNo <= dataSet.recordCount())
        dataSet.setRecNo(recNo);
}

} // namespace

TInvMain *TInvMain::Open(QWidget *opener, int id, bool copy)
{
    // The window is shown before loading. A VeskError thrown by open, such as for an order deleted
    // meanwhile, deletes the window, shows the message and returns nullptr; other exceptions pass
    // on.
    auto *window = new TInvMain(opener, id);
    window->show();
    try {
        window->open(copy);
    } catch (const VeskError &error) {
        delete window;
        Dialogs::showError(error.message());
        return nullptr;
    }
    return window;
}

TInvMain::TInvMain(QWidget *opener, int id) : QWidget(nullptr), m_opener(opener), m_id(id)
{
    setObjectName(QStringLiteral("InvMain"));
    // The window has no parent and is deleted on close, so it lives until closed; m_opener is used
    // only to notify the list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Заказ"));
    build();
}

TInvMain::~TInvMain()
{
    runGuarded([this] {
        SaveGridEhLayout(gridTime, key("ttt"));
        // All raw columns are shown again before the layout is saved, so the plan-only or
        // actual-only choice of cbShow is not stored as hidden columns.
        for (int c = 0; c < gridRaw->model()->columnCount(); ++c)
            gridRaw->setColumnHidden(c, false);
        SaveGridEhLayout(gridRaw, key("www"));
        SaveFormPlacement(this, key(""));
    });
}

void TInvMain::build()
{
    const auto dataSet = [this](const char *name, const char *provider) {
        auto *ds = new ClientDataSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        ds->setProviderName(QString::fromLatin1(provider));
        if (DM)
            ds->setConnection(&DM->connection());
        ds->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
        ds->addParam(QStringLiteral("@id_Project"), FieldType::Integer);
        return ds;
    };
    cdsPP = dataSet("cdsPP", "dsPP");
    cdsTime = dataSet("cdsTime", "dsTime");
    cdsInvWare = dataSet("cdsInvWare", "dsInvWare");
    cdsInvWare->addParam(QStringLiteral("@PrjNum"), FieldType::Integer);
    cdsInvWare->addParam(QStringLiteral("@id_Manufact"), FieldType::Integer);
    cdsInvWare->addParam(QStringLiteral("@Mode"), FieldType::Integer, 0);
    cdsBuh = dataSet("cdsBuh", "dsBuh");
    // cdsMade uses the same provider as cdsBuh; the @TM value chosen in computeReport makes it
    // return a different report.
    cdsMade = dataSet("cdsMade", "dsBuh");
    for (ClientDataSet *report : {cdsBuh, cdsMade}) {
        report->addParam(QStringLiteral("@PrjNum"), FieldType::Integer);
        report->addParam(QStringLiteral("@TM"), FieldType::Integer);
    }

    // Durations travel as hours: the hours-and-minutes columns only show them.
    for (const char *name : {"ValPlanHM", "ValHM", "Diff"})
        cdsTime->addCalculatedField(QString::fromLatin1(name), FieldType::String, 20);
    for (const char *name : {"SummPlan", "SummF", "rrrPPP"})
        cdsTime->addCalculatedField(QString::fromLatin1(name), FieldType::Float);
    // Worked row: ValPlan 2.5 h and Val 2.0 h at 300 per hour give SummPlan 750, SummF 600, rrrPPP
    // 150 and Diff "0.50". rrrPPP reads Null hours as 0, while the sums and Diff stay Null when
    // their hours are Null.
    cdsTime->setOnCalcFields([](ClientDataSet &ds) {
        const QVariant val = value(ds, "Val");
        const QVariant planned = value(ds, "ValPlan");
        const double price = VariantToFloat(value(ds, "TimePricePlan"));
        setField(ds, "ValPlanHM", HoursText(planned));
        setField(ds, "ValHM", HoursText(val));
        setField(ds, "SummPlan", planned.isNull() ? QVariant() : VariantToFloat(planned) * price);
        setField(ds, "SummF", val.isNull() ? QVariant() : VariantToFloat(val) * price);
        setField(ds, "rrrPPP", price * (VariantToFloat(planned) - VariantToFloat(val)));
        setField(
            ds, "Diff",
            planned.isNull() || val.isNull()
                ? QVariant()
                : QVariant(QString::number(VariantToFloat(planned) - VariantToFloat(val), 'f', 2)));
    });
    cdsInvWare->addCalculatedField(QStringLiteral("FPP"), FieldType::Boolean);
    for (const char *name : {"SummOper2", "Delta", "PriceAvg", "PPPPrice", "PPPPricePlan"})
        cdsInvWare->addCalculatedField(QString::fromLatin1(name), FieldType::Float);
    // A line is a plate material when PLLid_Goods is set; its sums then also appear as PPPPrice
    // and PPPPricePlan, which the plate section is summed from. Example: a plan of 10 × 4.5 = 45
    // against an actual Summ of 50 for Amount 12 gives Delta -5 and PriceAvg 4.1667.
    cdsInvWare->setOnCalcFields([](ClientDataSet &ds) {
        const double planned =
            VariantToFloat(value(ds, "AmountPlan")) * VariantToFloat(value(ds, "PricePlan"));
        const double amount = VariantToFloat(value(ds, "Amount"));
        const double sum = VariantToFloat(value(ds, "Summ"));
        const bool plate = !value(ds, "PLLid_Goods").isNull();
        setField(ds, "FPP", plate);
        setField(ds, "SummOper2", planned);
        setField(ds, "Delta", planned - sum);
        // An average price only where something was taken: never a sum shown as a price.
        setField(ds, "PriceAvg", IsZero(amount) ? QVariant() : QVariant(sum / amount));
        setField(ds, "PPPPrice", plate ? QVariant(sum) : QVariant());
        setField(ds, "PPPPricePlan", plate ? QVariant(planned) : QVariant());
    });

    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    auto *form = new QGridLayout(header);
    const auto edit = [header](const char *name) {
        auto *e = new QLineEdit(header);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edPrjNum = edit("edPrjNum");
    // Only positive numbers that fit an int can be typed as the order number.
    edPrjNum->setValidator(new QIntValidator(1, 2147483647, edPrjNum));
    edPrjDate = new QDateEdit(header);
    edPrjDate->setObjectName(QStringLiteral("edPrjDate"));
    edPrjDate->setCalendarPopup(true);
    edPrjDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edName = edit("edName");
    edAmount1 = edit("edAmount1");
    edOwnName = edit("edOwnName");
    edKomposit = edit("edKomposit");
    edFIO = edit("edFIO");
    edFIOFFF = edit("edFIOFFF");
    edFIO->setReadOnly(true);
    edFIOFFF->setReadOnly(true);
    const auto place = [form, header](int row, int col, const char *caption, QWidget *widget) {
        form->addWidget(new QLabel(QString::fromUtf8(caption), header), row, col);
        form->addWidget(widget, row, col + 1);
    };
    place(0, 0, "Заказ", edPrjNum);
    place(0, 2, "Дата", edPrjDate);
    place(0, 4, "Количество план.", edAmount1);
    place(1, 0, "Название", edName);
    place(1, 2, "Заказчик", edOwnName);
    place(1, 4, "Композиция", edKomposit);
    place(2, 0, "Проверил план", edFIO);
    place(2, 2, "Проверил факт", edFIOFFF);
    layout->addWidget(header);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    auto *timePage = new QWidget(pages);
    auto *timeLayout = new QVBoxLayout(timePage);
    btnTimeExcel = new QPushButton(QStringLiteral("В Excel"), timePage);
    btnTimeExcel->setObjectName(QStringLiteral("btnTimeExcel"));
    timeLayout->addWidget(btnTimeExcel, 0, Qt::AlignLeft);
    gridTime = new VeskGridEh(timePage);
    gridTime->setObjectName(QStringLiteral("gridTime"));
    const auto sum = DataSetColumn::Footer::Sum;
    gridTime->setDataSet(cdsTime, {column("LName", "Линия"), column("Name", "Действие"),
                                   column("ValPlan", "План|Время (доли часов)", "0.00"),
                                   column("ValPlanHM", "План|Время (часов:минут)"),
                                   column("TimePricePlan", "План|Цена часа", "0.00", false),
                                   column("SummPlan", "План|Сумма", "0.00", false),
                                   column("Val", "Факт|Время (доли часов)", "0.00", true, sum),
                                   column("ValHM", "Факт|Время (часов:минут)"),
                                   column("SummF", "Факт|Сумма", "0.00", true, sum),
                                   column("Diff", "Разница|В часах"),
                                   column("rrrPPP", "Разница|Сумма", "0.00", false, sum)});
    gridTime->setFooterVisible(true);
    RestoreGridEhLayout(gridTime, key("ttt"));
    timeLayout->addWidget(gridTime, 1);
    pages->addTab(timePage, QStringLiteral("Временные затраты"));

    auto *rawPage = new QWidget(pages);
    auto *rawLayout = new QVBoxLayout(rawPage);
    auto *rawBar = new QHBoxLayout;
    cbSection = new QComboBox(rawPage);
    cbSection->setObjectName(QStringLiteral("cbSection"));
    cbSection->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnAddGoods = new QPushButton(QStringLiteral("Добавить товар"), rawPage);
    btnAddGoods->setObjectName(QStringLiteral("btnAddGoods"));
    btnRemoveGoods = new QPushButton(QStringLiteral("Убрать товар"), rawPage);
    btnRemoveGoods->setObjectName(QStringLiteral("btnRemoveGoods"));
    rawBar->addWidget(new QLabel(QStringLiteral("Участок"), rawPage));
    rawBar->addWidget(cbSection);
    rawBar->addWidget(btnAddGoods);
    rawBar->addWidget(btnRemoveGoods);
    btnClearGoods = new QPushButton(QStringLiteral("Очистить"), rawPage);
    btnClearGoods->setObjectName(QStringLiteral("btnClearGoods"));
    rawBar->addWidget(btnClearGoods);
    cbShow = new QComboBox(rawPage);
    cbShow->setObjectName(QStringLiteral("cbShow"));
    cbShow->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbShow->addItems({QStringLiteral("Показывать все"), QStringLiteral("Показывать только план"),
                      QStringLiteral("Показывать только факт")});
    rawBar->addWidget(cbShow);
    btnRawExcel = new QPushButton(QStringLiteral("В Excel"), rawPage);
    btnRawExcel->setObjectName(QStringLiteral("btnRawExcel"));
    rawBar->addWidget(btnRawExcel);
    rawBar->addStretch(1);
    rawLayout->addLayout(rawBar);
    gridRaw = new VeskGridEh(rawPage);
    gridRaw->setObjectName(QStringLiteral("gridRaw"));
    gridRaw->setDataSet(cdsInvWare,
                        {column("FPP", "ФПП", "", false), column("GName", "Наименование"),
                         column("MSName", "План|Ед. изм"),
                         column("AmountPlan", "План|Кол-во", "#,##0.00", true, sum),
                         column("PricePlan", "План|Цена", "#,##0.00", false),
                         column("SummOper2", "План|Сумма", "#,##0.00", false, sum),
                         column("Amount", "Факт|Кол-во", "#,##0.00", true, sum),
                         column("PriceAvg", "Факт|Ср. цена", "0.00", false),
                         column("Summ", "Факт|Сумма", "#,##0.00", false, sum),
                         column("Delta", "Разница", "#,##0.00", true, sum),
                         column("MNName", "Участок")});
    gridRaw->setFooterVisible(true);
    gridRaw->setMultiSelect(true);
    RestoreGridEhLayout(gridRaw, key("www"));
    rawLayout->addWidget(gridRaw, 1);
    pages->addTab(rawPage, QStringLiteral("Сырьевые затраты"));

    auto *prePage = new QWidget(pages);
    auto *preLayout = new QVBoxLayout(prePage);
    btnRecalc = new QPushButton(QStringLiteral("Пересчитать"), prePage);
    btnRecalc->setObjectName(QStringLiteral("btnRecalc"));
    gridPre = new QTableWidget(prePage);
    gridPre->setObjectName(QStringLiteral("gridPre"));
    gridPre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preLayout->addWidget(btnRecalc, 0, Qt::AlignLeft);
    preLayout->addWidget(gridPre, 1);
    pages->addTab(prePage, QStringLiteral("Предварительная себестоимость"));

    memoComment = new QPlainTextEdit(pages);
    memoComment->setObjectName(QStringLiteral("memoComment"));
    pages->addTab(memoComment, QStringLiteral("Комментарий"));

    auto *reportPage = new QWidget(pages);
    auto *reportLayout = new QVBoxLayout(reportPage);
    auto *reportBar = new QHBoxLayout;
    btnReportRecalc = new QPushButton(QStringLiteral("Пересчитать"), reportPage);
    btnReportRecalc->setObjectName(QStringLiteral("btnReportRecalc"));
    btnReportExcel = new QPushButton(QStringLiteral("В Excel"), reportPage);
    btnReportExcel->setObjectName(QStringLiteral("btnReportExcel"));
    reportBar->addWidget(btnReportRecalc);
    reportBar->addWidget(btnReportExcel);
    reportBar->addStretch(1);
    reportLayout->addLayout(reportBar);
    auto *costs = new QFormLayout;
    for (auto [edit, name, caption] :
         {std::tuple{&edPlateCost, "edPlateCost", "Себестоимость клише"},
          std::tuple{&edFilmCost, "edFilmCost", "Себестоимость пленки"},
          std::tuple{&edPlatePrice, "edPlatePrice", "Стоимость клише"},
          std::tuple{&edFilmPrice, "edFilmPrice", "Стоимость пленки"}}) {
        *edit = new QLineEdit(reportPage);
        (*edit)->setObjectName(QString::fromLatin1(name));
        (*edit)->setReadOnly(true);
        costs->addRow(QString::fromUtf8(caption), *edit);
    }
    reportLayout->addLayout(costs);
    reportLayout->addWidget(new QLabel(QStringLiteral("Расход сырья"), reportPage));
    gridBuh = new VeskGridEh(reportPage);
    gridBuh->setObjectName(QStringLiteral("gridBuh"));
    gridBuh->setDataSet(cdsBuh, {column("GName", "Наименование"), column("MSName", "Ед. изм"),
                                 column("Amount", "Кол-во", "#,##0.00"),
                                 column("Summ", "Сумма", "#,##0.00", true, sum)});
    gridBuh->setFooterVisible(true);
    reportLayout->addWidget(gridBuh, 2);
    reportLayout->addWidget(new QLabel(QStringLiteral("Произведено"), reportPage));
    gridMade = new VeskGridEh(reportPage);
    gridMade->setObjectName(QStringLiteral("gridMade"));
    gridMade->setDataSet(cdsMade, {column("GName", "Наименование"), column("MSName", "Ед. изм"),
                                   column("DateCreate", "Дата", "dd.MM.yyyy"),
                                   column("Amount", "Кол-во", "#,##0.00", true, sum)});
    gridMade->setFooterVisible(true);
    reportLayout->addWidget(gridMade, 1);
    pages->addTab(reportPage, QStringLiteral("Отчет"));
    layout->addWidget(pages, 1);

    auto *bottom = new QHBoxLayout;
    // The visa button opens a menu of its two actions; applyReadOnly enables each of them by its
    // own visa.
    btnVisa = new QPushButton(QStringLiteral("Завизировать"), this);
    btnVisa->setObjectName(QStringLiteral("btnVisa"));
    auto *visaMenu = new QMenu(btnVisa);
    aVisaPlan = visaMenu->addAction(QStringLiteral("Завизировать план"));
    aVisaPlan->setObjectName(QStringLiteral("aVisaPlan"));
    aVisaFact = visaMenu->addAction(QStringLiteral("Завизировать факт"));
    aVisaFact->setObjectName(QStringLiteral("aVisaFact"));
    btnVisa->setMenu(visaMenu);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(btnVisa);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { ok(); }); });
    connect(btnReportRecalc, &QPushButton::clicked, this,
            [this] { runGuarded([this] { computeReport(); }); });
    connect(btnReportExcel, &QPushButton::clicked, this,
            [this] { runGuarded([this] { reportToExcel(); }); });
    connect(btnTimeExcel, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            ExportGridEhToExcel(gridTime, QStringLiteral("Временные затраты, заказ №") +
                                              edPrjNum->text().trimmed());
        });
    });
    connect(btnRawExcel, &QPushButton::clicked, this, [this] {
        runGuarded([this] {
            ExportGridEhToExcel(gridRaw, QStringLiteral("Сырьевые затраты, заказ №") +
                                             edPrjNum->text().trimmed());
        });
    });
    connect(aVisaPlan, &QAction::triggered, this, [this] { runGuarded([this] { visaPlan(); }); });
    connect(aVisaFact, &QAction::triggered, this, [this] { runGuarded([this] { visaFact(); }); });
    connect(btnRecalc, &QPushButton::clicked, this,
            [this] { runGuarded([this] { computePreliminary(); }); });
    // The preliminary cost is recomputed, with a server call for tariffs, each time its tab
    // becomes current, so it follows the planned values as edited.
    connect(pages, &QTabWidget::currentChanged, this, [this, prePage](int) {
        if (pages->currentWidget() == prePage)
            runGuarded([this] { computePreliminary(); });
    });
    connect(btnAddGoods, &QPushButton::clicked, this,
            [this] { runGuarded([this] { addGoods(); }); });
    connect(btnRemoveGoods, &QPushButton::clicked, this,
            [this] { runGuarded([this] { removeGoods(); }); });
    // The item data of cbSection is the section's UnitId. The first item has none: it shows every
    // section and disables adding, which also requires an order that has no plan visa and is not
    // read-only.
    connect(cbSection, &QComboBox::currentIndexChanged, this, [this](int index) {
        runGuarded([this, index] {
            const QVariant unit = cbSection->itemData(index);
            filterRaw();
            btnAddGoods->setEnabled(unit.isValid() && !m_planVisa && !m_readOnly);
        });
    });
    // Columns are hidden by their band title: the plan columns when only actual values are shown,
    // the actual columns when only plan values are shown, none otherwise. filterRaw narrows the
    // rows in the same way.
    connect(cbShow, &QComboBox::currentIndexChanged, this, [this](int shown) {
        runGuarded([this, shown] {
            filterRaw();
            DataSetModel *model = gridRaw->dataModel();
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString &title = model->column(c).title;
                if (title.startsWith(u"План"))
                    gridRaw->setColumnHidden(c, shown == ShowActual);
                else if (title.startsWith(u"Факт"))
                    gridRaw->setColumnHidden(c, shown == ShowPlan);
            }
        });
    });
    connect(btnClearGoods, &QPushButton::clicked, this,
            [this] { runGuarded([this] { clearGoods(); }); });
    // Lines are removed while there are any.
    connect(cdsInvWare, &ClientDataSet::reset, this, &TInvMain::enableRemoval);
    connect(cdsInvWare, &ClientDataSet::rowInserted, this, &TInvMain::enableRemoval);
    connect(cdsInvWare, &ClientDataSet::rowRemoved, this, &TInvMain::enableRemoval);
    resize(1100, 650);
    // The stored placement is applied after the default size, so it overrides that size.
    RestoreFormPlacement(this, key(""));
}

void TInvMain::buildCostObject(TInvObj &inv)
{
    // The extra unit cost comes from the server; 0.52 is kept when the server returns Null.
    QVariantList args{CostBusiness, -13};
    const QVariant extra = call("GetINV_Form", args);
    inv.ExtraUnitCost = extra.isNull() ? 0.52 : extra.toDouble();
    // Unit codes in section order. A section gets one unit id per code, filling UnitId and then
    // UnitId2; UnitId3 is left as it is.
    static const QList<QList<int>> codes{{23}, {19, 23}, {18}, {21}};
    for (int i = 0; i < TInvObj::SectionCount; ++i) {
        TLineObj &line = inv.Line(i);
        QVariant *units[] = {&line.UnitId, &line.UnitId2, &line.UnitId3};
        for (int u = 0; u < codes[i].size(); ++u) {
            QVariantList code{codes[i][u]};
            *units[u] = call("Inv_GetMN", code);
        }
        // INV_LinesPrice fills the call's second and third arguments with the section's line id
        // and hour price, looked up by the section number counted from 1.
        QVariantList tariff{i + 1, QVariant(), QVariant()};
        call("INV_LinesPrice", tariff);
        line.LineId = tariff[1];
        line.HourPrice = tariff[2];
    }
}

void TInvMain::open(bool copy)
{
    WaitCursor wait;
    pages->setCurrentIndex(0);
    // Both cost objects get their units, tariffs and extra cost before anything reads them; the
    // actual object's units also label and filter cbSection.
    buildCostObject(actual);
    buildCostObject(plan);
    // Signals are blocked while the items go in, so filterRaw and the add-button rule do not run
    // against the raw dataset, which is not open yet.
    cbSection->blockSignals(true);
    cbSection->addItem(QStringLiteral("Все участки..."));
    for (int i = 0; i < TInvObj::SectionCount; ++i)
        cbSection->addItem(actual.Line(i).Title, actual.Line(i).UnitId);
    cbSection->setCurrentIndex(0);
    cbSection->blockSignals(false);

    cdsTime->setParamValue(QStringLiteral("@id_Project"), m_id);
    cdsTime->open();
    cdsInvWare->setParamValue(QStringLiteral("@id_Project"), m_id);
    cdsInvWare->open();
    // These come from the chosen goods and section and are marked read-only, so only setField
    // writes them.
    for (const char *name : {"GName", "MSName", "MNName"})
        cdsInvWare->fieldByName(QString::fromLatin1(name))->setReadOnly(true);
    cdsPP->setParamValue(QStringLiteral("@id_Project"), m_id);
    cdsPP->open();
    // A new order gets one header row dated today. An existing order must still have its row;
    // otherwise the VeskError thrown here is what Open catches.
    if (m_id == -1) {
        cdsPP->append();
        setField(*cdsPP, "PrjDate", QDateTime(QDate::currentDate(), QTime(0, 0)));
        cdsPP->post();
    } else {
        if (cdsPP->isEmpty())
            throw VeskError(QStringLiteral("Заказ не найден: он удален другим пользователем"));
        loadActual();
    }
    // Copying turns the loaded rows into new ones. The header's visas and signers are cleared,
    // time items lose their actual hours, and only raw lines with a planned amount stay, without
    // their actual amount and sum.
    if (copy) {
        m_id = -1;
        RebuildAsNew(*cdsPP, QStringLiteral("id_Project"), QStringLiteral("id_Project"));
        RebuildAsNew(*cdsTime, QStringLiteral("id_Project"), QStringLiteral("id_TimeItem"));
        RebuildAsNew(*cdsInvWare, QStringLiteral("id_Project"), QStringLiteral("id_Inv_Ware"));
        cdsInvWare->first();
        // The loop calls next only for kept lines, relying on deleteRecord to leave the cursor on
        // the following row.
        while (!cdsInvWare->isEmpty() && !cdsInvWare->eof()) {
            if (VariantToFloat(value(*cdsInvWare, "AmountPlan")) > 0) {
                cdsInvWare->edit();
                setField(*cdsInvWare, "Amount", QVariant());
                setField(*cdsInvWare, "Summ", QVariant());
                cdsInvWare->post();
                cdsInvWare->next();
            } else {
                cdsInvWare->deleteRecord();
            }
        }
        forEachRow(*cdsTime, [this] {
            cdsTime->edit();
            setField(*cdsTime, "Val", QVariant());
            cdsTime->post();
        });
        cdsPP->edit();
        for (const char *name : {"CheckDate", "FIO", "CheckDateFact", "FIOFFF"})
            setField(*cdsPP, name, QVariant());
        cdsPP->post();
    }
    // -1 here means either a new order or a copy; both are saved as new.
    if (m_id == -1)
        setWindowTitle(QStringLiteral("Новый заказ"));
    loadHeader();
    applyReadOnly();
}

void TInvMain::loadActual()
{
    for (int i = 0; i < TInvObj::SectionCount; ++i) {
        TLineObj &line = actual.Line(i);
        const QString s = QString::fromLatin1(SectionNames[i]);
        const auto field = [this](const QString &name) {
            return cdsPP->fieldByName(name)->value();
        };
        line.WorkHours = field(QStringLiteral("Time_%1_Time").arg(s));
        line.TuningHours = field(QStringLiteral("Time_%1_Tuning").arg(s));
        line.ClicheHours = field(QStringLiteral("Time_%1Delta").arg(s));
        // A stored hour price replaces the tariff only when it is non-zero, so an order saved
        // without a price keeps the current tariff.
        const QVariant price = field(QStringLiteral("Time_%1Price").arg(s));
        if (!IsZero(VariantToFloat(price)))
            line.HourPrice = price;
        line.OutputAmount = field(QStringLiteral("Raw_%1Amount").arg(s));
        const QVariant stat = field(QStringLiteral("Raw_%1PriceStat").arg(s));
        // Raw_X2 holds MaterialCost, that is raw plus statistical cost, as SaveOrder writes it, so
        // the statistical part is subtracted to recover RawCost. Example: Raw_Lam2 1200 with
        // Raw_LamPriceStat 200 gives RawCost 1000 and StatCost 200.
        line.RawCost =
            VariantToFloat(field(QStringLiteral("Raw_%1").arg(s) + u'2')) - VariantToFloat(stat);
        line.StatCost = stat;
    }
    // Chaining refills each later section's received quantity from the previous output. Only after
    // that is the plate section's statistical cost replaced by the actual plate sums of all raw
    // lines.
    actual.Chain(true);
    double plates = 0;
    forEachRow(*cdsInvWare,
               [this, &plates] { plates += VariantToFloat(value(*cdsInvWare, "PPPPrice")); });
    actual.First().StatCost = plates;
}

void TInvMain::loadHeader()
{
    const QVariant number = value(*cdsPP, "PrjNum");
    edPrjNum->setText(number.isNull() ? QString() : number.toString());
    const QDateTime date = value(*cdsPP, "PrjDate").toDateTime();
    edPrjDate->setDate(date.isValid() ? date.date() : QDate::currentDate());
    edName->setText(value(*cdsPP, "Name").toString());
    const QVariant amount = value(*cdsPP, "Amount1");
    // The planned quantity is shown with two decimals; a missing date shows as today.
    edAmount1->setText(amount.isNull() ? QString() : QString::number(amount.toDouble(), 'f', 2));
    edOwnName->setText(value(*cdsPP, "OwnName").toString());
    edKomposit->setText(value(*cdsPP, "Komposit").toString());
    edFIO->setText(value(*cdsPP, "FIO").toString());
    edFIOFFF->setText(value(*cdsPP, "FIOFFF").toString());
    memoComment->setPlainText(value(*cdsPP, "Comment").toString());
}

void TInvMain::storeHeader()
{
    // Fields are written only when their value differs, so an unchanged header adds no change for
    // applyUpdates; empty texts are stored as Null.
    cdsPP->edit();
    const auto text = [](QLineEdit *edit) {
        const QString t = edit->text().trimmed();
        return t.isEmpty() ? QVariant() : QVariant(t);
    };
    const auto set = [this](const char *name, const QVariant &v) {
        if (value(*cdsPP, name) != v)
            setField(*cdsPP, name, v);
    };
    set("Comment",
        memoComment->toPlainText().isEmpty() ? QVariant() : QVariant(memoComment->toPlainText()));
    // When read-only, only the comment is stored, which matches applyReadOnly keeping the comment
    // editable after the actual visa.
    if (!m_readOnly) {
        set("PrjNum",
            edPrjNum->text().isEmpty() ? QVariant() : QVariant(edPrjNum->text().toLongLong()));
        set("PrjDate", QDateTime(edPrjDate->date(), QTime(0, 0)));
        set("Name", text(edName));
        set("OwnName", text(edOwnName));
        set("Komposit", text(edKomposit));
        const QString amount = edAmount1->text().trimmed();
        set("Amount1", amount.isEmpty() ? QVariant() : QVariant(StrToFloatClean(amount)));
    }
    cdsPP->post();
}

void TInvMain::applyReadOnly()
{
    // Read-only follows from the actual visa or from lacking the right checked with 1001. The
    // comment stays editable whenever the actual visa is set, and time items stay editable until
    // it is set.
    const bool factVisa = !value(*cdsPP, "CheckDateFact").isNull();
    m_planVisa = !value(*cdsPP, "CheckDate").isNull();
    m_readOnly = factVisa || !(DM && DM->CheckRight(1001, QVariant()));
    for (QLineEdit *e : {edPrjNum, edAmount1, edName, edOwnName, edKomposit})
        e->setReadOnly(m_readOnly);
    edPrjDate->setReadOnly(m_readOnly);
    memoComment->setReadOnly(m_readOnly && !factVisa);
    btnRecalc->setEnabled(!m_readOnly);
    gridRaw->setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers
                                        : QAbstractItemView::AllEditTriggers);
    gridTime->setEditTriggers(factVisa ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::AllEditTriggers);
    // Once the plan has its visa, its values stay.
    if (m_planVisa) {
        for (const char *name : {"ValPlan", "TimePricePlan"})
            cdsTime->fieldByName(QString::fromLatin1(name))->setReadOnly(true);
        for (const char *name : {"AmountPlan", "PricePlan"})
            cdsInvWare->fieldByName(QString::fromLatin1(name))->setReadOnly(true);
    }
    // Adding waits until a section is chosen in cbSection.
    btnAddGoods->setEnabled(false);
    enableRemoval();
    aVisaPlan->setEnabled(!m_planVisa);
    aVisaFact->setEnabled(!factVisa);
    btnVisa->setEnabled(!m_planVisa || !factVisa);
    // The preliminary tab (index 2) and the report tab (index 4) each depend on a separate right.
    pages->setTabVisible(2, DM && DM->CheckRight(1000, QVariant()));
    pages->setTabVisible(4, DM && DM->CheckRight(1001, QVariant()));
}

void TInvMain::computePreliminary()
{
    QList<PlanTime> times;
    // Every row counts, including rows that the section or plan/actual filter hides.
    forEachRow(*cdsTime, [this, &times] {
        times.append({value(*cdsTime, "id_Lines").toLongLong(),
                      int(value(*cdsTime, "ExtID").toLongLong()), value(*cdsTime, "ValPlan")});
    });
    QList<PlanRaw> raws;
    forEachRow(*cdsInvWare, [this, &raws] {
        raws.append({value(*cdsInvWare, "id_Manufact").toLongLong(),
                     !value(*cdsInvWare, "PLLid_Goods").isNull(), value(*cdsInvWare, "SummOper2")});
    });
    // Tariffs are fetched into plan again on each call, so the preliminary cost uses the hour
    // prices the server gives now.
    for (int i = 0; i < TInvObj::SectionCount; ++i) {
        QVariantList tariff{i + 1, QVariant(), QVariant()};
        call("INV_LinesPrice", tariff);
        plan.Line(i).LineId = tariff[1];
        plan.Line(i).HourPrice = tariff[2];
    }
    FillPlan(plan, times, raws);
    // The planned quantity is taken from the edit as typed, not from the stored header.
    const PreliminaryTotals totals =
        Preliminary(plan, actual.ExtraUnitCost, StrToFloatClean(edAmount1->text()));
    const QStringList rows{"Ст-ть сырья и материалов",
                           "Ст-ть среднестат. затрат",
                           "Итого стоимость сырьевых затрат",
                           "Время работы участка (часов)",
                           "Время монтажа клише (часов)",
                           "Стоимость часа работы",
                           "Стоимость работ",
                           "Итого стоимость выполнения заказа",
                           "Итого стоимость единицы продукции",
                           "Себестоимость клише"};
    gridPre->clear();
    gridPre->setRowCount(int(rows.size()));
    gridPre->setColumnCount(TInvObj::SectionCount + 1);
    gridPre->setVerticalHeaderLabels(rows);
    QStringList titles;
    for (int i = 0; i < TInvObj::SectionCount; ++i)
        titles.append(plan.Line(i).Title);
    titles.append(QStringLiteral("ИТОГО"));
    gridPre->setHorizontalHeaderLabels(titles);
    // Null values stay blank; numbers use the locale's separators with two decimals.
    const auto put = [this](int row, int col, const QVariant &v) {
        auto *item = new QTableWidgetItem(
            v.isNull() ? QString() : QLocale().toString(VariantToFloat(v), 'f', 2));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridPre->setItem(row, col, item);
    };
    // Rows 0 to 6 of each section come straight from the plan lines. The totals column fills rows
    // 0, 1, 2, 6, 7 and 8; row 9 is filled only in the first section's column; rows 7 and 8 stay
    // empty per section.
    for (int i = 0; i < TInvObj::SectionCount; ++i) {
        const TLineObj &line = plan.Line(i);
        const QVariantList values{line.SemiCost(),  line.StatCost,  line.RawTotal(), line.WorkHours,
                                  line.ClicheHours, line.HourPrice, line.WorkCost()};
        for (int r = 0; r < values.size(); ++r)
            put(r, i, values[r]);
    }
    const int total = TInvObj::SectionCount;
    put(0, total, totals.semiCost);
    put(1, total, totals.statCost);
    put(2, total, totals.rawTotal);
    put(6, total, totals.workCost);
    put(7, total, totals.orderCost);
    put(8, total, totals.unitCost);
    put(9, 0, totals.clicheCost);
    gridPre->resizeColumnsToContents();
}

void TInvMain::addGoods()
{
    const QVariant unit = cbSection->currentData();
    if (!unit.isValid())
        return;
    TSelectedObj selected;
    if (!SelectSysObjectOfBsn(CostBusiness, selected, false, KindSet(1u << 8)))
        return;
    // The same goods already listed in the same section prompts a question before a second line is
    // added; another section may hold the goods freely.
    bool taken = false;
    forEachRow(*cdsInvWare, [&] {
        taken = taken || (value(*cdsInvWare, "id_Goods") == selected.ObjId &&
                          value(*cdsInvWare, "id_Manufact") == unit);
    });
    if (taken &&
        !Dialogs::question(this, QStringLiteral("Этот товар уже выбран"),
                           QStringLiteral("Этот товар уже выбран. Вы можете не добавлять его "
                                          "повторно, а просто изменить его количество.\n"
                                          "Добавить повторно?")))
        return;
    // PL_WareMeasureGet returns the goods' measure id and name in the second and third arguments.
    QVariantList measure{selected.ObjId, QVariant(), QVariant()};
    call("PL_WareMeasureGet", measure);
    cdsInvWare->append();
    setField(*cdsInvWare, "id_Goods", selected.ObjId);
    setField(*cdsInvWare, "GName", selected.ObjName);
    setField(*cdsInvWare, "id_Manufact", unit);
    setField(*cdsInvWare, "MNName", cbSection->currentText());
    setField(*cdsInvWare, "id_Measure", measure[1]);
    setField(*cdsInvWare, "MSName", measure[2]);
    cdsInvWare->post();
}

void TInvMain::removeGoods()
{
    if (cdsInvWare->isEmpty())
        return;
    const QList<int> selected = gridRaw->selectedRowNumbers();
    const QString text = selected.size() > 1
        ? QStringLiteral("Удалить %1 товаров?").arg(selected.size())
        : QStringLiteral("Удалить товар \"%1\"?").arg(value(*cdsInvWare, "GName").toString());
    if (!Dialogs::question(this, QStringLiteral("Подтвердите удаление"), text))
        return;
    // With a single selection, or none, the current row is deleted and the selection list is not
    // used.
    if (selected.size() <= 1) {
        cdsInvWare->deleteRecord();
        return;
    }
    // Rows move up as lines go: remember them first.
    QList<ClientDataSet::Bookmark> lines;
    // Grid row numbers count from 0 and record numbers from 1, hence row + 1.
    for (int row : selected) {
        cdsInvWare->setRecNo(row + 1);
        lines << cdsInvWare->bookmark();
    }
    for (ClientDataSet::Bookmark line : lines) {
        if (cdsInvWare->gotoBookmark(line))
            cdsInvWare->deleteRecord();
    }
}

void TInvMain::enableRemoval()
{
    // Removing and clearing need an open, non-empty raw dataset and an order that has no plan visa
    // and may be edited.
    const bool can = !m_planVisa && !m_readOnly && cdsInvWare->isActive() &&
        !cdsInvWare->isEmpty();
    btnRemoveGoods->setEnabled(can);
    btnClearGoods->setEnabled(can);
}

void TInvMain::clearGoods()
{
    if (cdsInvWare->isEmpty() ||
        !Dialogs::question(this, QStringLiteral("Подтвердите очистку"),
                           QStringLiteral("Очистить перечень товаров?"), QMessageBox::Question,
                           QMessageBox::No))
        return;
    // Every line, also those another section's filter hides.
    const bool filtered = cdsInvWare->filtered();
    cdsInvWare->setFiltered(false);
    // Always deleting the first row until none remain keeps the cursor from pointing past a
    // removed row.
    while (!cdsInvWare->isEmpty()) {
        cdsInvWare->first();
        cdsInvWare->deleteRecord();
    }
    cdsInvWare->setFiltered(filtered);
}

void TInvMain::filterRaw()
{
    QStringList parts;
    const QVariant unit = cbSection->currentData();
    // Example: section unit 7 with plan only gives "id_Manufact=7 AND AmountPlan>0"; all sections
    // with everything shown gives no filter at all.
    if (unit.isValid())
        parts << QStringLiteral("id_Manufact=") + unit.toString();
    if (cbShow->currentIndex() == ShowPlan)
        parts << QStringLiteral("AmountPlan>0");
    else if (cbShow->currentIndex() == ShowActual)
        parts << QStringLiteral("Amount>0");
    cdsInvWare->setFilter(parts.join(QStringLiteral(" AND ")));
    cdsInvWare->setFiltered(!parts.isEmpty());
}

bool TInvMain::ValidateOrder()
{
    const QString caption = QStringLiteral("Не введены данные");
    const auto refuse = [this, &caption](QWidget *focus, const char *text) {
        Dialogs::error(this, caption, QString::fromUtf8(text));
        focus->setFocus();
        return false;
    };
    if (edPrjNum->text().trimmed().isEmpty())
        return refuse(edPrjNum, "Не введен номер заказа");
    if (!edPrjDate->date().isValid())
        return refuse(edPrjDate, "Не введена дата");
    if (edName->text().trimmed().isEmpty())
        return refuse(edName, "Не введено название заказа");
    // Amounts smaller than 0.005 in size, which would show as 0.00, count as not entered.
    if (std::fabs(StrToFloatClean(edAmount1->text())) < 0.005)
        return refuse(edAmount1, "Не введено количество");
    return true;
}

void TInvMain::SaveOrder()
{
    WaitCursor wait;
    // Pending grid edits are posted and the header written before anything is sent.
    cdsTime->post();
    cdsInvWare->post();
    storeHeader();
    ServerConnection &connection = DM->connection();
    const auto failed = [](ClientDataSet &ds, const QString &what) {
        const QString reason = ds.lastApplyResult().errors.value(0).message;
        return VeskError(reason.isEmpty() ? what : what + QStringLiteral(": ") + reason);
    };
    // A refusal rolls everything back: the order and its lines keep their changes, and a new
    // order stays new, so pressing OK again sends it all again.
    const int previousId = m_id;
    const auto save = [&]() -> bool {
        // After the actual visa, storeHeader skips everything but the comment, so only that is
        // sent; the section fields and the details stay as stored.
        if (!value(*cdsPP, "CheckDateFact").isNull()) {
            if (cdsPP->changeCount() > 0 && cdsPP->applyUpdates(0) != 0)
                throw failed(*cdsPP, QStringLiteral("Заказ не сохранен"));
            return true;
        }
        cdsPP->edit();
        setField(*cdsPP, "id_Inv", 1);
        for (int i = 0; i < TInvObj::SectionCount; ++i) {
            const TLineObj &line = actual.Line(i);
            const QString s = QString::fromLatin1(SectionNames[i]);
            // Fields are assigned only when they differ, so unchanged values do not count as
            // changes.
            const auto set = [this](const QString &name, const QVariant &v) {
                Field *field = cdsPP->fieldByName(name);
                if (field->value() != v)
                    field->setValue(v);
            };
            // Durations are stored as hours.
            set(QStringLiteral("Time_%1_Time").arg(s), line.WorkHours);
            set(QStringLiteral("Time_%1_Tuning").arg(s), line.TuningHours);
            set(QStringLiteral("Time_%1Delta").arg(s), line.ClicheHours);
            set(QStringLiteral("Time_%1Price").arg(s), line.HourPrice);
            set(QStringLiteral("Raw_%1Amount").arg(s), line.OutputAmount);
            set(QStringLiteral("Raw_%1").arg(s) + u'2', line.MaterialCost());
            set(QStringLiteral("Raw_%1PriceStat").arg(s), line.StatCost);
        }
        // The order's price is the last section's unit cost. Klishe_Inv2 holds the plate section's
        // unit cost, and Klishe_Inv1 holds the actual plate materials plus the plate hour price
        // times the planned hours on the plate line. Example: plates 300, hour price 200 and 1.5
        // hours give 600.
        setField(*cdsPP, "Price", actual.Line(3).UnitCost());
        setField(*cdsPP, "Klishe_Inv2", actual.First().UnitCost());
        double plates = 0;
        double plateHours = 0;
        forEachRow(*cdsInvWare,
                   [this, &plates] { plates += VariantToFloat(value(*cdsInvWare, "PPPPrice")); });
        forEachRow(*cdsTime, [this, &plateHours] {
            if (value(*cdsTime, "id_Lines") == actual.First().LineId)
                plateHours += VariantToFloat(value(*cdsTime, "ValPlan"));
        });
        setField(*cdsPP, "Klishe_Inv1",
                 plates + VariantToFloat(actual.First().HourPrice) * plateHours);
        cdsPP->post();
        if (cdsPP->applyUpdates(0) != 0)
            throw failed(*cdsPP, QStringLiteral("Заказ не сохранен"));
        // A new order gets its id from the server once the header is applied, and the details are
        // then applied under that id.
        if (m_id == -1) {
            QVariantList none;
            m_id = int(call("Getid_Project", none).toLongLong());
        }
        // Zero hours are no hours.
        forEachRow(*cdsTime, [this] {
            for (const char *name : {"Val", "ValPlan"}) {
                const QVariant hours = value(*cdsTime, name);
                if (!hours.isNull() && IsZero(VariantToFloat(hours))) {
                    cdsTime->edit();
                    setField(*cdsTime, name, QVariant());
                    cdsTime->post();
                }
            }
        });
        // A refusal throws with the server's first reason appended, and the transaction is not
        // kept.
        if (!ApplyDataSet(*cdsTime, QStringLiteral("id_Project"), m_id, true))
            throw failed(*cdsTime, QStringLiteral("Ошибка при сохранении временных затрат"));
        if (!ApplyDataSet(*cdsInvWare, QStringLiteral("id_Project"), m_id, true))
            throw failed(*cdsInvWare, QStringLiteral("Ошибка при сохранении сырьевых затрат"));
        return true;
    };
    try {
        SaveInServerTransaction(connection, {cdsPP, cdsTime, cdsInvWare}, save);
    } catch (...) {
        // m_id returns to -1 for a new order, so the next attempt inserts again instead of using
        // an id the transaction never kept.
        m_id = previousId;
        throw;
    }
}

void TInvMain::finish(const char *visaMethod)
{
    if (visaMethod) {
        // The visa is dated with the current date and time, whereas the list's own visa commands
        // use midnight.
        QVariantList args{m_id, QDateTime::currentDateTime()};
        call(visaMethod, args);
    }
    // The list may have closed meanwhile.
    if (m_opener) {
        // The event is sent, not posted, so the list has reloaded before this window closes.
        OrderSavedEvent saved(m_id);
        QCoreApplication::sendEvent(m_opener, &saved);
    }
    // Closing deletes the window, since it is marked delete-on-close.
    close();
}

void TInvMain::ok()
{
    cbSection->setCurrentIndex(0);
    if (!ValidateOrder())
        return;
    SaveOrder();
    finish(nullptr);
}

void TInvMain::visaPlan()
{
    // Saving comes first; an exception from it stops before the visa is set.
    SaveOrder();
    finish("Inv_ProjectSetCheckDate");
}

void TInvMain::visaFact()
{
    if (!ValidateOrder())
        return;
    bool stop = false;
    cbSection->setCurrentIndex(0);
    // Looks for lines with a planned amount but no planned price, showing the raw tab and asking
    // for each one. Answering yes stops so the price can be fixed; answering no moves on to the
    // next such line. The actual visa goes ahead only when every such line was passed.
    forEachRow(*cdsInvWare, [this, &stop] {
        if (stop || std::fabs(VariantToFloat(value(*cdsInvWare, "AmountPlan"))) <= 0.005 ||
            std::fabs(VariantToFloat(value(*cdsInvWare, "PricePlan"))) > 0.005)
            return;
        pages->setCurrentIndex(1);
        gridRaw->setFocus();
        stop = Dialogs::question(
            this, QStringLiteral("Не введена цена"),
            QStringLiteral("Не введена плановая цена. \nХотите исправить цену???"),
            QMessageBox::Critical);
    });
    if (stop)
        return;
    SaveOrder();
    finish("Inv_ProjectSetCheckDateFact");
}

namespace {

// Money and quantities as the report shows them; "0,00" for nothing.
QString money(const QVariant &v)
{
    return FormatFloat(QStringLiteral("#,##0.00"), v.isNull() ? 0.0 : VariantToFloat(v));
}

} // namespace

void TInvMain::computeReport()
{
    WaitCursor wait;
    // Plate cost is the plate section's whole order cost and film cost is the last section's unit
    // cost, both from the actual object filled when the order was opened.
    edPlateCost->setText(money(actual.First().OrderCost()));
    edFilmCost->setText(money(actual.Line(TInvObj::SectionCount - 1).UnitCost()));
    const QVariant number = edPrjNum->text().trimmed().isEmpty()
        ? QVariant()
        : QVariant(edPrjNum->text().trimmed().toLongLong());
    const auto openKind = [this, &number](ClientDataSet &ds, int kind) {
        ds.close();
        ds.setParamValue(QStringLiteral("@id_Project"), m_id);
        ds.setParamValue(QStringLiteral("@PrjNum"), number);
        ds.setParamValue(QStringLiteral("@TM"), kind);
        ds.open();
    };
    // cdsBuh is opened with kind 10 only to read two prices, then reopened with kind 2 for its
    // grid; cdsMade uses kind 1.
    openKind(*cdsBuh, 10);
    // The price of what the row's quantity cost: nothing taken is no price.
    const auto price = [this](int kind) {
        // Example: the row with S_ord 110 holding Amount 4 and Summ 100 gives 25.00; a missing row
        // or a zero amount gives 0.00.
        if (!cdsBuh->locate(QStringLiteral("S_ord"), kind))
            return 0.0;
        const double amount = VariantToFloat(value(*cdsBuh, "Amount"));
        return IsZero(amount) ? 0.0 : VariantToFloat(value(*cdsBuh, "Summ")) / amount;
    };
    edPlatePrice->setText(money(price(110)));
    edFilmPrice->setText(money(price(120)));
    openKind(*cdsBuh, 2);
    openKind(*cdsMade, 1);
}

void TInvMain::reportToExcel()
{
    // Both report datasets must have been opened by the report tab's recalculation first.
    if (!cdsBuh->isActive() || !cdsMade->isActive())
        throw VeskError(QStringLiteral("Сначала нажмите \"Пересчитать\""));
    CheckExcelInstalled();
    using namespace sheet;
    GridSheet report;
    report.kind = GridKind::Enhanced;
    report.title = QStringLiteral("Нормы расхода сырья на заказ №") + edPrjNum->text().trimmed();
    const auto col = [](const char *title, FieldType type) {
        GridColumn c;
        c.title = QString::fromUtf8(title);
        c.type = type;
        return c;
    };
    report.columns = {col("Наименование", FieldType::String), col("Ед. изм", FieldType::String),
                      col("Дата", FieldType::String), col("Кол-во", FieldType::Float),
                      col("Сумма", FieldType::Float)};
    const auto text = [](const QString &t, bool bold = false) {
        GridCell c;
        c.value = t;
        c.text = t;
        c.bold = bold;
        return c;
    };
    const auto number = [](const QVariant &v, bool bold = false) {
        GridCell c;
        if (!v.isNull()) {
            c.value = VariantToFloat(v);
            c.text = money(v);
        }
        c.bold = bold;
        return c;
    };
    // Each row is padded with empty cells to the five columns.
    const auto add = [&report](QList<GridCell> cells) {
        while (cells.size() < report.columns.size())
            cells.append(GridCell{});
        report.rows.append(GridRow{cells});
    };
    // Made goods are listed with their dates and totalled by amount; raw consumption is listed
    // with sums and totalled by sum.
    const auto section = [&](ClientDataSet &ds, const char *caption, bool withDate,
                             const char *totalField) {
        add({text(QString::fromUtf8(caption), true)});
        double total = 0;
        forEachRow(ds, [&] {
            const QVariant date = value(ds, "DateCreate");
            add({text(value(ds, "GName").toString()), text(value(ds, "MSName").toString()),
                 text(withDate && !date.isNull() ? date.toDate().toString(u"dd.MM.yyyy")
                                                 : QString()),
                 number(value(ds, "Amount")), withDate ? GridCell{} : number(value(ds, "Summ"))});
            total += VariantToFloat(value(ds, totalField));
        });
        QList<GridCell> totals{text(QStringLiteral("Итого"), true), {}, {}};
        if (withDate)
            totals << number(total, true);
        else
            totals << GridCell{} << number(total, true);
        add(totals);
        add({});
    };
    section(*cdsMade, "Произведено", true, "Amount");
    section(*cdsBuh, "Расход сырья", false, "Summ");
    // The four cost values are read back from their edits, so the export shows them as
    // computeReport last set them.
    for (auto [caption, edit] : {std::pair{"Себестоимость клише", edPlateCost},
                                 std::pair{"Себестоимость пленки", edFilmCost},
                                 std::pair{"Стоимость клише", edPlatePrice},
                                 std::pair{"Стоимость пленки", edFilmPrice}}) {
        add({text(QString::fromUtf8(caption)), {}, {}, {},
             number(StrToFloatClean(edit->text()))});
    }
    // The actual hours are summed over every time item.
    double hours = 0;
    forEachRow(*cdsTime, [this, &hours] { hours += VariantToFloat(value(*cdsTime, "Val")); });
    add({text(QStringLiteral("Сумма временных затрат в долях часов")), {}, {},
         number(hours)});
    ExportSheetToExcel(this, report);
}

} // namespace vesk
