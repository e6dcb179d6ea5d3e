/*
 * Edits a warehouse operation or a reservation. The form has a header with the own and foreign
 * objects, a grid of goods lines held in a client dataset that is loaded by the operation's id,
 * and currency controls used when offsetting. The constructor builds the widgets and connects the
 * toolbar actions, the delegate's buttons and the object buttons to the handlers below. Lines are
 * opened by LoadDetails or copied by CopyDetails. Posting or deleting a line leads to
 * linesChanged, which refreshes the footers and the enabled actions. At save time, PushControls
 * and PrepareSave post the pending line, ValidateOperation checks the required input, and
 * ConfirmConsequences warns when an outgoing operation would leave a warehouse remainder below
 * zero.
 */
#include "frOperVeskWare.h"

#include <QCursor> // the wait cursor needs it

#include "ClientDataSet.h"
#include "ControlHelpers.h"
#include "DataSetTools.h"
#include "Dialogs.h"
#include "FormatTools.h"
#include "GridLayout.h"
#include "InputBoxes.h"
#include "OperMesSelector.h"
#include "OperRows.h"
#include "SelectedObj.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "VeskError.h"
#include "VeskGridEh.h"
#include "VeskSelectorUn.h"
#include "WaitCursor.h"
#include "WareLinesDelegate.h"
#include "fCurSelector.h"
#include "fExtDataValVesk.h"
#include "uDM.h"

#include <QAction>
#include <functional>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Treats an invalid QVariant and a valid but null one alike, so an absent field value and a NULL
// field value take the same branch everywhere below.
bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// A line's sum: quantity times price, or the price alone for a line without a quantity.
void calcLine(ClientDataSet &lines)
{
    const double amount = lines.fieldByName(QStringLiteral("AmountOper"))->asFloat();
    const double price = lines.fieldByName(QStringLiteral("PriceOper"))->asFloat();
    // Example: amount 3 at price 10 gives 30; amount 0 at price 10 gives 10, because the price
    // alone is used when there is no quantity.
    lines.fieldByName(QStringLiteral("SummOper2"))->setValue(amount != 0 ? amount * price : price);
}

} // namespace

TfOperVeskWare::TfOperVeskWare(QWidget *parent) : TfOperVeskBase(parent)
{
    setObjectName(QStringLiteral("fOperVeskWare"));
    QFormLayout *header = headerLayout();
    header->addRow(QStringLiteral("Свой объект"), OperRow(this, {edSrc, btnSrc}));
    header->addRow(QStringLiteral("Чужой объект"), OperRow(this, {edRepr, btnRepr}));
    AddCommonHeaderRows();

    // The lines dataset starts with @id_Vesk_Oper set to -1; openLines replaces that with the
    // operation's id before each open.
    m_lines = new ClientDataSet(this);
    m_lines->setObjectName(QStringLiteral("cdsVeskWare"));
    // The connection is attached only when DM exists; without it the dataset has no connection to
    // open through.
    if (DM)
        m_lines->setConnection(&DM->connection());
    m_lines->setProviderName(QStringLiteral("dsVeskWare"));
    m_lines->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    m_lines->addParam(QStringLiteral("@id_Vesk_Oper"), FieldType::Integer, -1);
    m_lines->addCalculatedField(QStringLiteral("SummOper2"), FieldType::Float)
        ->setDisplayFormat(QStringLiteral("#,##0.00"));
    m_lines->addCalculatedField(QStringLiteral("Numb"), FieldType::Integer);
    // SummOper2 is computed for every record by calcLine, and TotalSumm and the grid footer sum
    // it.
    m_lines->setOnCalcFields(calcLine);
    // Every post of a line, including one made from a cell editor, runs linesChanged, so the
    // footers and actions follow the grid's edits.
    m_lines->setOnAfterPost([this](ClientDataSet &) { linesChanged(); });

    auto *goods = new QGroupBox(QStringLiteral("Товары"), this);
    goods->setObjectName(QStringLiteral("gbGoods"));
    m_tools = new QToolBar(goods);
    aAddWare = m_tools->addAction(QStringLiteral("Добавить"));
    aAddWare->setObjectName(QStringLiteral("aAddWare"));
    aAddWare->setToolTip(QStringLiteral("Добавить товар"));
    aDelWare = m_tools->addAction(QStringLiteral("Убрать"));
    aDelWare->setObjectName(QStringLiteral("aDelWare"));
    aDelWare->setToolTip(QStringLiteral("Убрать товар"));
    aWareSum = m_tools->addAction(QStringLiteral("Сумма"));
    aWareSum->setObjectName(QStringLiteral("aWareSum"));
    aWareSum->setToolTip(QStringLiteral("Ввести сумму товара"));
    aClearWare = m_tools->addAction(QStringLiteral("Очистить"));
    aClearWare->setObjectName(QStringLiteral("aClearWare"));
    const QList<QPair<QAction *, std::function<void()>>> commands{
        {aAddWare, [this] { AddGoods(false); }},
        {aDelWare, [this] { RemoveGoods(); }},
        {aWareSum, [this] { EnterGoodsSum(); }},
        {aClearWare, [this] { ClearGoods(); }},
    };
    // Each command is copied into its lambda, so the connection still works after the local
    // commands list is destroyed.
    for (const auto &[action, command] : commands)
        connect(action, &QAction::triggered, this, [command] { runGuarded(command); });

    m_grid = new VeskGridEh(goods);
    m_grid->setObjectName(QStringLiteral("grdWare"));
    m_grid->setFooterVisible(true);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->setDataSet(m_lines, {});
    m_grid->verticalHeader()->hide();
    m_grid->setMinimumHeight(120);
    m_grid->setFooterEmphasis(QColor(Qt::lightGray), false);
    setColumns();
    // Offsetting is passed as a callback, so the delegate reads the current state at each use
    // rather than a value fixed at construction.
    auto *delegate = new WareLinesDelegate(
        {ColNumb, {ColName, ColMeasure}, {ColAmount, ColPrice}, ColOffset, {ColPrice, ColSum}},
        [this] { return Offsetting(); }, [this] { m_lines->post(); }, m_grid);
    m_grid->setItemDelegate(delegate);
    connect(delegate, &WareLinesDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        runGuarded([this, index] {
            // Record numbers are 1-based and model rows 0-based: row 0 is record 1. Moving there
            // first makes the button act on the line it was clicked in, not on the previously
            // current one.
            m_lines->setRecNo(index.row() + 1);
            // The name column's button replaces that line's goods; any other button column changes
            // the line's measure.
            if (index.column() == ColName)
                AddGoods(true);
            else
                ChangeMeasure();
        });
    });
    // The filter handles Enter inside the grid (see eventFilter).
    m_grid->installEventFilter(this);
    auto *goodsLayout = new QVBoxLayout(goods);
    goodsLayout->addWidget(m_tools);
    goodsLayout->addWidget(m_grid, 1);

    m_currencies = OperRow(this, {cbOtherCurrency, curOper, curSys}, -1);
    m_currencies->setObjectName(QStringLiteral("pnlCurrencies"));
    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(goods, 1);
    middleLayout->addWidget(m_currencies);
    BuildLayout(middle);
    // The grid's column layout is restored and saved under a key built from the owner form and
    // this frame's class name.
    m_gridLayout = std::make_unique<FrameLayoutKeeper>(
        m_grid, [this] { return OwnerFormKey(this, QStringLiteral("TfOperVeskWare")); },
        [this](const QString &key) { RestoreGridEhLayout(m_grid, key); },
        [this](const QString &key) { SaveGridEhLayout(m_grid, key); });

    connect(btnSrc, &QToolButton::clicked, this,
            [this] { runGuarded([this] { ChooseOwnObject(); }); });
    connect(btnRepr, &QToolButton::clicked, this,
            [this] { runGuarded([this] { ChooseForeignObject(); }); });
    connect(cbOtherCurrency, &QCheckBox::toggled, this, &TfOperVeskWare::followOffsetting);
    // Called once here so that curSys's enabled state, the required marks and the bold footer
    // match the checkbox's initial state before any toggle.
    followOffsetting();
    updateActions();
}

// An existing operation's title follows its stored kind, while the creation title below follows
// the reserve flag.
QString TfOperVeskWare::KindTitle() const
{
    return isReservation() ? QStringLiteral("Резервирование №")
                           : QStringLiteral("Складская операция №");
}

QString TfOperVeskWare::CreationTitle() const
{
    return m_flags.reserve ? QStringLiteral("Новое резервирование")
                           : QStringLiteral("Создание складской операции");
}

// The dataset is closed before its parameter changes, so the reopen fetches the lines of the given
// id. linesChanged runs explicitly because opening posts nothing.
void TfOperVeskWare::openLines(int id)
{
    m_lines->close();
    m_lines->setParamValue(QStringLiteral("@id_Vesk_Oper"), id);
    m_lines->open();
    linesChanged();
}

void TfOperVeskWare::LoadDetails()
{
    // The loaded kind and id are kept for CopyDetails, which decides from them whether a copy
    // ships a reservation.
    m_loadedKind = FieldValue("OperVid").toLongLong();
    m_loadedId = m_id;
    openLines(m_id);
    m_storedWarehouse = QVariant();
    m_storedTaken.clear();
    // Only for an outgoing operation of kind 1 with an own warehouse. The warehouse and, per
    // goods, the sum of base-measure amounts are kept; negativeRemainders adds them back when the
    // same warehouse is used again. Example: two lines of goods 7 with 2 and 3 base units store 5
    // under goods 7.
    if (m_loadedKind == 1 && !Incoming() && !isNullValue(FieldValue("id_Warehouse"))) {
        m_storedWarehouse = FieldValue("id_Warehouse");
        const int goods = m_lines->fieldByName(QStringLiteral("id_Goods"))->index();
        const int base = m_lines->fieldByName(QStringLiteral("AmountOperBaseMS"))->index();
        for (int row = 0; row < m_lines->recordCount(); ++row)
            m_storedTaken[m_lines->valueAt(row, goods).toLongLong()] +=
                VariantToFloat(m_lines->valueAt(row, base));
    }
    applyReservationRules();
}

void TfOperVeskWare::CopyDetails()
{
    // The copied lines are new records, so their posts and changes count against the new
    // operation. The kind is set to this frame's new kind and the price is cleared.
    CopyWareLinesAsNew(*m_lines);
    linesChanged();
    m_record->edit();
    SetField("OperVid", NewKind());
    SetField("PriceOper", QVariant());
    // Shipping a reservation: the new warehouse operation derives from it. Any other copy
    // derives from nothing, so that copying a shipment does not ship its reservation again.
    if (m_loadedKind == 201 && !m_flags.reserve)
        SetField("id_Vesk_Oper_Ext", m_loadedId);
    m_record->post();
    // A shipment takes out what was reserved: it stays outgoing, as the server demands.
    const bool shipment = m_loadedKind == 201 && !m_flags.reserve;
    if (shipment)
        cbDirection->setCurrentIndex(1);
    // A shipment's direction is fixed as outgoing; other copies leave it editable unless the form
    // is read-only.
    cbDirection->setEnabled(!readOnly() && !shipment);
    applyReservationRules();
}

bool TfOperVeskWare::isReservation() const
{
    return FieldValue("OperVid").toLongLong() == 201;
}

void TfOperVeskWare::applyReservationRules()
{
    if (!isReservation())
        return;
    // A reservation always goes out of an own warehouse to a foreign object that is not a
    // warehouse.
    cbDirection->setCurrentIndex(1);
    cbDirection->setEnabled(false);
    // Both an own manufactory and a foreign warehouse are cleared together with their displayed
    // names, so only an own warehouse and a non-warehouse foreign object can remain.
    m_record->edit();
    if (!isNullValue(FieldValue("id_Manufact"))) {
        SetField("id_Manufact", QVariant());
        SetField("SrcName", QVariant());
    }
    if (!isNullValue(FieldValue("id_Warehouse_Ext"))) {
        SetField("id_Warehouse_Ext", QVariant());
        SetField("ReprName", QVariant());
    }
    m_record->post();
}

void TfOperVeskWare::DisableInputs()
{
    // Read-only mode turns off the currency row and the goods toolbar and blocks editing in the
    // grid. updateActions then recomputes the actions, which readOnly also governs.
    for (QWidget *control : std::initializer_list<QWidget *>{m_currencies, m_tools})
        control->setEnabled(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    updateActions();
}

void TfOperVeskWare::followOffsetting()
{
    // The offset currency is editable only while offsetting is on and the form is not read-only.
    curSys->setEnabled(cbOtherCurrency->isChecked() && !readOnly());
    PaintRequiredInputs();
    updateFooters();
    // Repaints the grid's cells, whose drawing depends on Offsetting through the delegate.
    m_grid->viewport()->update();
}

void TfOperVeskWare::deleteAllLines()
{
    // Posting first commits a half-edited line, so deletion starts from a settled dataset.
    m_lines->post();
    // Controls stay disabled during the loop, so the grid does not refresh once per deleted
    // record.
    m_lines->disableControls();
    while (!m_lines->isEmpty()) {
        m_lines->first();
        m_lines->deleteRecord();
    }
    m_lines->enableControls();
    // Deletions do not go through the after-post handler, so linesChanged runs here once for all
    // of them.
    linesChanged();
}

void TfOperVeskWare::ChooseOwnObject()
{
    TSelectedObj selected;
    selected.BsnId = FieldValue("id_business");
    // The current own object is preselected. If both fields hold a value, the manufactory set
    // second wins.
    if (!isNullValue(FieldValue("id_Warehouse"))) {
        selected.ObjId = FieldValue("id_Warehouse");
        selected.Kind = KindWarehouses;
    }
    if (!isNullValue(FieldValue("id_Manufact"))) {
        selected.ObjId = FieldValue("id_Manufact");
        selected.Kind = KindManufacts;
    }
    // Warehouses can always be chosen as the own object; manufactories only when not making a
    // reservation.
    KindSet kinds = KindSet(1u << KindWarehouses);
    if (!m_flags.reserve)
        kinds |= KindSet(1u << KindManufacts);
    if (!SelectSysObject(1, selected, QVariant(), kinds))
        return;
    if (selected.Kind != KindWarehouses && selected.Kind != KindManufacts)
        throw VeskError(QStringLiteral("Неверный тип возвращаемого значения"));
    const bool otherBusiness = IsOtherBusiness(selected.BsnId);
    m_record->edit();
    // An object of another business invalidates the foreign object, so every foreign field and its
    // name is cleared.
    if (otherBusiness) {
        for (const char *name : {"id_Repr", "id_Warehouse_Ext", "id_Manufact_Ext", "ReprName"})
            SetField(name, QVariant());
    }
    SetField("id_business", selected.BsnId);
    SetField("BusinessName", selected.BsnName);
    // Both own fields are cleared before one is set, so only one of id_Warehouse and id_Manufact
    // holds a value afterwards.
    SetField("id_Warehouse", QVariant());
    SetField("id_Manufact", QVariant());
    SetField(selected.Kind == KindWarehouses ? "id_Warehouse" : "id_Manufact", selected.ObjId);
    SetField("SrcName", selected.ObjName);
    m_record->post();
    // Goods of another business do not move with the operation; their deletion is saved
    // with it.
    if (otherBusiness)
        deleteAllLines();
    FollowBusiness(otherBusiness);
}

void TfOperVeskWare::ChooseForeignObject()
{
    // The foreign object is one of the own object's business: without it there is none.
    if (!OwnObjectChosen())
        return (void)Fail(btnSrc, QStringLiteral("Не введен склад"),
                          QStringLiteral("Сначала выберите склад"));
    TSelectedObj selected;
    selected.BsnId = FieldValue("id_business");
    const QList<QPair<const char *, quint8>> preselect{{"id_Repr", KindRepresentatives},
                                                       {"id_Warehouse_Ext", KindWarehouses},
                                                       {"id_Manufact_Ext", KindManufacts}};
    // Later entries overwrite earlier ones: a foreign manufactory wins over a foreign warehouse,
    // which wins over a representative.
    for (const auto &[field, kind] : preselect) {
        if (!isNullValue(FieldValue(field))) {
            selected.ObjId = FieldValue(field);
            selected.Kind = kind;
        }
    }
    KindSet kinds = KindSet((1u << KindRepresentatives) | (1u << KindRepresentative)
                            | (1u << KindManufacts));
    // A warehouse can be the foreign object only when the own object is a warehouse and the
    // operation is neither being made as a reservation nor stored as one.
    if (!isNullValue(FieldValue("id_Warehouse")) && !m_flags.reserve && !isReservation())
        kinds |= KindSet(1u << KindWarehouses);
    if (!SelectSysObjectOfBsn(int(FieldValue("id_business").toLongLong()), selected, QVariant(),
                              kinds))
        return;
    // Both representative kinds are stored in id_Repr; any other returned kind leaves target null
    // and raises the error below.
    const char *target = selected.Kind == KindWarehouses ? "id_Warehouse_Ext"
        : selected.Kind == KindManufacts                 ? "id_Manufact_Ext"
        : selected.Kind == KindRepresentatives || selected.Kind == KindRepresentative
        ? "id_Repr"
        : nullptr;
    if (!target)
        throw VeskError(QStringLiteral("Неверный тип возвращаемого значения"));
    m_record->edit();
    // All three foreign fields are cleared first, so exactly one holds the chosen object
    // afterwards.
    for (const char *name : {"id_Repr", "id_Warehouse_Ext", "id_Manufact_Ext"})
        SetField(name, QVariant());
    SetField(target, selected.ObjId);
    SetField("ReprName", selected.ObjName);
    SetField("ContrAgentName", selected.ParentName.toString());
    m_record->post();
}

void TfOperVeskWare::AddGoods(bool replace)
{
    // The checks run in order: direction, own object, foreign object. The first one missing stops
    // the call and points at its control.
    if (!DirectionChosen())
        return (void)Fail(cbDirection, QStringLiteral("Не выбран тип операции"),
                          QStringLiteral("Сначала выберите тип операции"));
    if (!OwnObjectChosen())
        return (void)Fail(btnSrc, QStringLiteral("Не введен склад"),
                          QStringLiteral("Сначала выберите склад"));
    if (!ForeignObjectChosen())
        return (void)Fail(btnRepr, QStringLiteral("Не введен получатель"),
                          QStringLiteral("Сначала выберите получателя"));
    // Replacing needs a current line; on an empty grid the chosen goods are appended instead.
    replace = replace && !m_lines->isEmpty();
    // Goods are offered from the warehouse they leave: the foreign warehouse for incoming
    // operations, the own one otherwise. When there is none, -1 is passed.
    const QVariant warehouse = Incoming() ? FieldValue("id_Warehouse_Ext")
                                          : FieldValue("id_Warehouse");
    TSelectedObj selected;
    selected.BsnId = FieldValue("id_business");
    selected.Kind = KindGoods;
    if (!m_lines->isEmpty())
        selected.ObjId = m_lines->fieldByName(QStringLiteral("id_Goods"))->value();
    bool chosen = false;
    {
        WaitCursor wait;
        chosen = SelectSysObjectOfBsn(int(FieldValue("id_business").toLongLong()), selected,
                                      QVariant(), KindSet(1u << KindGoods),
                                      isNullValue(warehouse) ? -1 : int(warehouse.toLongLong()));
    }
    // A form that turned read-only keeps its lines even after a successful choice.
    if (!chosen || readOnly())
        return;
    const qint64 goods = selected.ObjId.toLongLong();
    // Choosing the same goods again for the line being replaced skips the duplicate check.
    const bool sameLine = replace
        && m_lines->fieldByName(QStringLiteral("id_Goods"))->asInteger() == goods;
    if (!sameLine) {
        const ClientDataSet::Bookmark here = m_lines->bookmark();
        // locate moves the cursor. If the user declines the duplicate, the cursor stays on the
        // found line and its quantity cell gets focus.
        const bool found = m_lines->locate(QStringLiteral("id_Goods"), goods);
        if (found) {
            const bool again = Dialogs::question(
                this, QStringLiteral("Этот товар уже выбран"),
                QStringLiteral("Этот товар уже выбран. Вы можете не добавлять его повторно, а "
                               "просто изменить его количество.\nДобавить повторно?"),
                QMessageBox::Warning, QMessageBox::No);
            if (!again) {
                m_grid->setCurrentIndex(
                    m_grid->model()->index(m_lines->recNo() - 1, ColAmount));
                m_grid->setFocus();
                return;
            }
        }
        // Returning to the original line makes a replacement edit that line rather than the
        // located duplicate.
        if (here != ClientDataSet::NoBookmark)
            m_lines->gotoBookmark(here);
    }
    if (replace)
        m_lines->edit();
    else
        m_lines->append();
    m_lines->fieldByName(QStringLiteral("id_Goods"))->setValue(goods);
    m_lines->fieldByName(QStringLiteral("WareName"))->setValue(selected.ObjName);
    QVariantList args{goods, QVariant(), QVariant()};
    // The measure's id and name are read back from the second and third arguments after the call.
    // They are used only when the call returns 1, and the factor is then reset to 1.
    const QVariant result = DM->connection().call(QStringLiteral("PL_WareMeasureGet"), args);
    if (result.toLongLong() == 1) {
        m_lines->fieldByName(QStringLiteral("id_Measure"))->setValue(args.value(1));
        m_lines->fieldByName(QStringLiteral("MeasureName"))->setValue(args.value(2));
        m_lines->fieldByName(QStringLiteral("RealKoef"))->setValue(1.0);
    }
    m_lines->post();
    // What the user types next is the quantity of the line.
    const QModelIndex amount = m_grid->model()->index(m_lines->recNo() - 1, ColAmount);
    m_grid->setCurrentIndex(amount);
    m_grid->setFocus();
    m_grid->edit(amount);
}

void TfOperVeskWare::ChangeMeasure()
{
    if (m_lines->isEmpty() || readOnly())
        return;
    QVariant measure;
    QString shortName;
    double factor = 1;
    if (!SelectOperMeasure(this, m_lines->fieldByName(QStringLiteral("id_Goods"))->value(),
                           m_lines->fieldByName(QStringLiteral("id_Measure"))->value(), measure,
                           shortName, factor))
        return;
    // The old factor is read before the new one is written, because the price is rescaled from it.
    const QVariant oldFactor = m_lines->fieldByName(QStringLiteral("RealKoef"))->value();
    m_lines->edit();
    m_lines->fieldByName(QStringLiteral("MeasureName"))->setValue(shortName);
    m_lines->fieldByName(QStringLiteral("id_Measure"))->setValue(measure);
    m_lines->fieldByName(QStringLiteral("RealKoef"))->setValue(factor);
    Field *price = m_lines->fieldByName(QStringLiteral("PriceOper"));
    // An unknown or zero old factor gives nothing to recompute from: the price stays.
    if (!isNullValue(oldFactor) && oldFactor.toDouble() != 0 && !price->isNull()
        && Dialogs::question(this, QStringLiteral("Изменена единица измерения"),
                             QStringLiteral("Вы изменили единицу измерения. Пересчитать "
                                            "\"Цену за единицу\"?"))) {
        // Example: with price 5 per unit at factor 1, switching to a measure of factor 12 gives 5
        // × 12 / 1 = 60 per new unit.
        price->setValue(price->asFloat() * factor / oldFactor.toDouble());
    }
    m_lines->post();
}

void TfOperVeskWare::EnterGoodsSum()
{
    if (m_lines->isEmpty() || readOnly())
        return;
    // Posting first makes the typed quantity and the calculated sum current before they are read.
    m_lines->post();
    const double amount = m_lines->fieldByName(QStringLiteral("AmountOper"))->asFloat();
    // A zero quantity leaves no price to derive, so nothing is asked.
    if (amount == 0)
        return;
    const QString name = m_lines->fieldByName(QStringLiteral("WareName"))->asString();
    QString value =
        FormatFloat(QString(), m_lines->fieldByName(QStringLiteral("SummOper2"))->asFloat());
    if (!InputBoxValue(QStringLiteral("Сумма товара \"%1\"").arg(name), QStringLiteral("Сумма"),
                       value, this, true))
        return;
    bool ok = false;
    // Spaces and non-breaking spaces are removed as group separators and a comma becomes the
    // decimal point. Example: "1 234,50" becomes 1234.5; with quantity 3 the price becomes 411.5,
    // and calcLine gives the sum back as 1234.5.
    const QString text = value.trimmed().remove(QChar(0xA0)).remove(QLatin1Char(' '));
    double sum = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        throw VeskError(QStringLiteral("\"%1\" не является числом").arg(value));
    m_lines->edit();
    m_lines->fieldByName(QStringLiteral("PriceOper"))->setValue(sum / amount);
    m_lines->post();
}

void TfOperVeskWare::RemoveGoods()
{
    if (m_lines->isEmpty() || readOnly())
        return;
    const QString name = m_lines->fieldByName(QStringLiteral("WareName"))->asString();
    // The confirmation defaults to No. The line is posted before it is deleted, so a pending edit
    // is committed first.
    if (!Dialogs::question(this, QStringLiteral("Подтвердите удаление"),
                           QStringLiteral("Удалить товар \"%1\"?").arg(name),
                           QMessageBox::Warning, QMessageBox::No))
        return;
    m_lines->post();
    m_lines->deleteRecord();
    linesChanged();
}

void TfOperVeskWare::ClearGoods()
{
    if (m_lines->isEmpty() || readOnly())
        return;
    if (!Dialogs::question(this, QStringLiteral("Подтвердите очистку"),
                           QStringLiteral("Очистить перечень товаров?"), QMessageBox::Warning,
                           QMessageBox::No))
        return;
    deleteAllLines();
}

double TfOperVeskWare::TotalSumm() const
{
    // An unopened dataset counts as a zero total.
    if (!m_lines->isActive())
        return 0.0;
    return VariantToFloat(m_lines->aggregate(QStringLiteral("sum(SummOper2)")));
}

void TfOperVeskWare::linesChanged()
{
    // An empty grid or a single line counts as one measure. measureName comes from the first row,
    // and a row differs when its measure's null-ness or id differs from the first row's.
    bool same = true;
    QString measureName;
    if (m_lines->isActive() && !m_lines->isEmpty()) {
        const int measure = m_lines->fieldByName(QStringLiteral("id_Measure"))->index();
        const int name = m_lines->fieldByName(QStringLiteral("MeasureName"))->index();
        const QVariant first = m_lines->valueAt(0, measure);
        measureName = m_lines->valueAt(0, name).toString();
        for (int row = 1; row < m_lines->recordCount() && same; ++row) {
            const QVariant value = m_lines->valueAt(row, measure);
            same = isNullValue(value) == isNullValue(first)
                && value.toLongLong() == first.toLongLong();
        }
    }
    // Footers are rebuilt only when the result changes; actions are refreshed every time, since
    // the line count may have changed.
    if (same != m_sameMeasure || measureName != m_footerMeasure) {
        m_sameMeasure = same;
        m_footerMeasure = measureName;
        updateFooters();
    }
    updateActions();
}

void TfOperVeskWare::setColumns()
{
    using Footer = DataSetColumn::Footer;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The columns' order must match the Col constants, which index this list and the grid's
    // columns. Seven columns take the seven widths below.
    QList<DataSetColumn> columns{
        {QStringLiteral("Numb"), QStringLiteral("№№")},
        {QStringLiteral("WareName"), QStringLiteral("Наименование")},
        {QStringLiteral("AmountOper"), QStringLiteral("Кол-во"), QString(), right},
        {QStringLiteral("MeasureName"), QStringLiteral("Ед. изм")},
        {QStringLiteral("PriceOper"), QStringLiteral("Цена"), QStringLiteral("0.00##"), right},
        {QStringLiteral("SummOper2"), QStringLiteral("Сумма"), QStringLiteral("#,##0.00"), right,
         true, Footer::Sum},
        {QStringLiteral("SummSys"), QStringLiteral("Зачтено"), QStringLiteral("0.00##"), right,
         true, Footer::Sum},
    };
    // The goods and the measure change only through their "..." buttons.
    for (const int column : {ColName, ColMeasure})
        columns[column].readOnly = true;
    m_grid->dataModel()->setColumns(columns);
    const int widths[] = {30, 280, 80, 60, 90, 100, 90};
    for (int column = 0; column < int(std::size(widths)); ++column)
        m_grid->setColumnWidth(column, widths[column]);
    updateFooters();
}

// The quantity's sum and the measure's name stand in the footer only while every line has the
// same measure. Set in place: a line is often posted from inside its cell editor.
void TfOperVeskWare::updateFooters()
{
    using Footer = DataSetColumn::Footer;
    DataSetModel *model = m_grid->dataModel();
    // Example: lines in kg and pcs hide both the quantity sum and the measure name; all lines in
    // kg show the sum and "kg".
    model->setColumnFooter(ColAmount, m_sameMeasure ? Footer::Sum : Footer::None);
    model->setColumnFooter(ColMeasure, m_sameMeasure ? Footer::Text : Footer::None,
                           m_footerMeasure);
    // The bold footer marks the sum in use: the offset column while offsetting, the goods sum
    // otherwise.
    model->setColumnFooterBold(ColSum, !Offsetting());
    model->setColumnFooterBold(ColOffset, Offsetting());
}

void TfOperVeskWare::updateActions()
{
    // Removing, entering a sum and clearing need at least one line on an open, editable form;
    // adding needs only an editable form.
    const bool lines = m_lines->isActive() && !m_lines->isEmpty() && !readOnly();
    aAddWare->setEnabled(!readOnly());
    aDelWare->setEnabled(lines);
    aWareSum->setEnabled(lines);
    aClearWare->setEnabled(lines);
}

bool TfOperVeskWare::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next column, from the last one back to the first.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // While a cell is edited the keys go to its editor, which posts the line on Enter;
        // the Enter it leaves unhandled comes up here and must not close it a second time.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_grid->hasFocus()) {
            const QModelIndex current = m_grid->currentIndex();
            if (current.isValid()) {
                // Example: with seven columns, Enter on column 6 moves to (6 + 1) % 7 = 0 in the
                // same row. The event is consumed even without a current cell.
                const int next = (current.column() + 1) % m_grid->model()->columnCount();
                m_grid->setCurrentIndex(m_grid->model()->index(current.row(), next));
            }
            return true;
        }
    }
    return TfOperVeskBase::eventFilter(watched, event);
}

void TfOperVeskWare::PushControls()
{
    // A line still being edited is posted before the base class takes the controls' values.
    if (m_lines->isActive())
        m_lines->post();
    TfOperVeskBase::PushControls();
}

bool TfOperVeskWare::ValidateOperation()
{
    if (!ValidateObjects(QStringLiteral("Не введен склад")))
        return false;
    // Missing lines fail before the currency checks. A settlement currency is demanded only when
    // the total is not zero.
    if (m_lines->isEmpty())
        return Fail(m_grid, QStringLiteral("Не выбраны товары"));
    if (curOper->CurrencyId().isNull() && TotalSumm() != 0)
        return Fail(curOper->comboBox(), QStringLiteral("Не выбрана валюта расчета"));
    if (Offsetting()) {
        // Every line needs an offset sum. On failure the cursor stays on the first line lacking
        // one; otherwise it returns to the first line.
        for (m_lines->first(); !m_lines->eof(); m_lines->next()) {
            if (m_lines->fieldByName(QStringLiteral("SummSys"))->isNull())
                return Fail(m_grid, QStringLiteral("Не введена сумма зачета"));
        }
        m_lines->first();
        if (curSys->CurrencyId().isNull())
            return Fail(curSys->comboBox(), QStringLiteral("Не выбрана зачетная валюта"));
    }
    PaintRequiredInputs();
    return true;
}

QStringList TfOperVeskWare::negativeRemainders() const
{
    const QVariant warehouse = FieldValue("id_Warehouse");
    // Only outgoing, non-reservation operations with an own warehouse and open lines are checked.
    if (isReservation() || Incoming() || isNullValue(warehouse) || !m_lines->isActive())
        return {};
    // What the lines take out, in the goods' base measure, in the order of the lines.
    const int goodsField = m_lines->fieldByName(QStringLiteral("id_Goods"))->index();
    const int amountField = m_lines->fieldByName(QStringLiteral("AmountOper"))->index();
    const int factorField = m_lines->fieldByName(QStringLiteral("RealKoef"))->index();
    const int nameField = m_lines->fieldByName(QStringLiteral("WareName"))->index();
    QList<qint64> order;
    QHash<qint64, double> taken;
    QHash<qint64, QString> names;
    QHash<qint64, QString> baseMeasures; // short names, from lines in the base measure
    const int measureField = m_lines->fieldByName(QStringLiteral("MeasureName"))->index();
    for (int row = 0; row < m_lines->recordCount(); ++row) {
        const qint64 goods = m_lines->valueAt(row, goodsField).toLongLong();
        const QVariant factor = m_lines->valueAt(row, factorField);
        if (!taken.contains(goods))
            order << goods;
        // Quantities are converted to the base measure, a null factor counting as 1. Example: 2
        // lines × factor 12 add 24 base units.
        taken[goods] += VariantToFloat(m_lines->valueAt(row, amountField))
            * (isNullValue(factor) ? 1.0 : factor.toDouble());
        names.insert(goods, m_lines->valueAt(row, nameField).toString());
        // A measure name is taken from the first line in the base measure (factor 1 or null).
        // Otherwise it falls back to the remainders' MeasureName below.
        if ((isNullValue(factor) || factor.toDouble() == 1.0) && !baseMeasures.contains(goods))
            baseMeasures.insert(goods, m_lines->valueAt(row, measureField).toString());
    }
    // An edited operation gives back what it took from the same warehouse before.
    const bool givesBack = m_id != -1 && !isNullValue(m_storedWarehouse)
        && m_storedWarehouse.toLongLong() == warehouse.toLongLong();
    // The same goods out of the same warehouse: the user has heard it already.
    if (givesBack && m_lines->changeCount() == 0)
        return {};
    QStringList paragraphs;
    for (const qint64 goods : order) {
        // One remainders query per distinct goods, in the order of its first line. Only rows of
        // the chosen warehouse are summed.
        ClientDataSet remainders;
        remainders.setConnection(&DM->connection());
        remainders.setProviderName(QStringLiteral("dsPriceList_G"));
        remainders.addParam(QStringLiteral("@id_Goods"), FieldType::Integer, goods);
        remainders.open();
        double held = givesBack ? m_storedTaken.value(goods) : 0.0;
        QString measure = baseMeasures.value(goods);
        for (remainders.first(); !remainders.eof(); remainders.next()) {
            if (measure.isEmpty())
                measure = remainders.fieldByName(QStringLiteral("MeasureName"))->asString();
            if (remainders.fieldByName(QStringLiteral("ID_Warehouse"))->asInteger()
                == warehouse.toLongLong())
                held += remainders.fieldByName(QStringLiteral("TotalAmount"))->asFloat();
        }
        // Example: 10 held plus 5 given back, less 16 taken, leaves -1, which is reported.
        const double left = held - taken.value(goods);
        // Quantities carry four decimals: a difference below that is no shortage.
        if (left > -0.00005)
            continue;
        const QString unit = measure.isEmpty() ? QString() : QLatin1Char(' ') + measure;
        const auto quantity = [&unit](double value) {
            return FormatFloat(QStringLiteral("#,##0.####"), value) + unit;
        };
        paragraphs << QStringLiteral("Остаток товара \"%1\" на складе \"%2\" станет "
                                     "отрицательным: на складе %3, после операции останется %4.")
                          .arg(names.value(goods), FieldValue("SrcName").toString(),
                               quantity(held), quantity(left));
    }
    return paragraphs;
}

bool TfOperVeskWare::ConfirmConsequences()
{
    // The wait cursor covers only the remainder queries, not the question. The question defaults
    // to No, so saving needs an explicit yes.
    QStringList paragraphs;
    {
        WaitCursor wait;
        paragraphs = negativeRemainders();
    }
    if (paragraphs.isEmpty())
        return true;
    return Dialogs::question(this, QStringLiteral("Отрицательный остаток"),
                             paragraphs.join(QLatin1Char('\n')) + QStringLiteral("\nСохранить?"),
                             QMessageBox::Warning, QMessageBox::No);
}

QStringList TfOperVeskWare::ChangeList()
{
    // Any change to the lines adds one entry, whatever the number of changed lines.
    QStringList list = SettlementChangeList();
    if (m_lines->changeCount() > 0)
        list << QStringLiteral("изменен список товаров");
    return list;
}

bool TfOperVeskWare::DetailChanges() const
{
    return TfOperVeskBase::DetailChanges() || (m_lines->isActive() && m_lines->changeCount() > 0);
}

void TfOperVeskWare::PaintOwnRequired()
{
    // Marks appear only after a validation attempt has set m_validated.
    const bool paint = m_validated;
    PaintRequired(edSrc, paint && !OwnObjectChosen());
    PaintRequired(curOper->comboBox(), paint && curOper->CurrencyId().isNull());
    // The three document fields are all marked while every one is empty; filling any one of them
    // clears all three marks.
    const bool noDocument = edPayBasic->text().isEmpty() && edPayAssignment->text().isEmpty()
        && edContract->text().isEmpty();
    for (QLineEdit *edit : {edPayBasic, edPayAssignment, edContract})
        PaintRequired(edit, paint && noDocument);
}

void TfOperVeskWare::PrepareSave()
{
    m_lines->post();
    if (Offsetting() || !m_lines->isActive())
        return;
    // Offset sums of lines count only while offsetting.
    const ClientDataSet::Bookmark here = m_lines->bookmark();
    for (m_lines->first(); !m_lines->eof(); m_lines->next()) {
        if (!m_lines->fieldByName(QStringLiteral("SummSys"))->isNull()) {
            m_lines->edit();
            m_lines->fieldByName(QStringLiteral("SummSys"))->clear();
            m_lines->post();
        }
    }
    m_lines->gotoBookmark(here);
}

TWareOperVesk::TWareOperVesk(QWidget *parent)
    : TOperVeskDialog(new TfOperVeskWare, QStringLiteral("WareOperVesk"),
                      QStringLiteral("Складская операция"), parent)
{
    // Gives the dialog room for the goods grid below the header.
    resize(900, 700);
}

} // namespace vesk
