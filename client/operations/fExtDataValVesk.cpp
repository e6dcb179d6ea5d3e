/*
 * Lists and edits the extra parameter values of one operation in a read-only grid. A ClientDataSet
 * fetched from "dsExtData" holds one row per parameter. Its calculated "Value" column shows
 * DigVal, StrVal or DateVal, whichever the row's Type selects. Open sets the operation and
 * business parameters and reopens the rows. EditCurrent and ClearCurrent change the current row
 * only inside the dataset, through edit and post. The toolbar actions stay enabled only while
 * there are rows.
 */
#include "fExtDataValVesk.h"

#include "ClientDataSet.h"
#include "FormatTools.h"
#include "GridLayout.h"
#include "InputBoxes.h"
#include "VeskApplication.h"
#include "VeskGrid.h"
#include "uDM.h"

#include <QAction>
#include <QHeaderView>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

enum ValueType { NumberValue = 1, TextValue = 2, DateValue = 3 };

const QString kValueField = QStringLiteral("Value");

// An invalid QVariant and a null one both count as null, so a missing id and an explicit null are
// treated alike.
bool isNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

TfExtDataValVesk::TfExtDataValVesk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fExtDataVal1"));
    m_rows = new ClientDataSet(this);
    m_rows->setObjectName(QStringLiteral("cdsExtData"));
    if (DM)
        m_rows->setConnection(&DM->connection());
    m_rows->setProviderName(QStringLiteral("dsExtData"));
    m_rows->addParam(QStringLiteral("@RETURN_VALUE"), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@id_Vesk_Oper"), FieldType::Integer);
    m_rows->addParam(QStringLiteral("@id_business"), FieldType::Integer);
    m_rows->addCalculatedField(kValueField, FieldType::String, 100);
    // This runs for every row the dataset calculates, so "Value" always mirrors the field that the
    // row's Type points to.
    m_rows->setOnCalcFields([](ClientDataSet &rows) {
        rows.fieldByName(kValueField)->setValue(valueText(rows));
    });

    auto *bar = new QToolBar(this);
    aEdit = bar->addAction(QStringLiteral("Редактировать"));
    aEdit->setObjectName(QStringLiteral("aEdit"));
    aClear = bar->addAction(QStringLiteral("Очистить"));
    aClear->setObjectName(QStringLiteral("aClear"));
    connect(aEdit, &QAction::triggered, this, [this] { runGuarded([this] { EditCurrent(); }); });
    connect(aClear, &QAction::triggered, this, [this] { runGuarded([this] { ClearCurrent(); }); });

    m_grid = new VeskGrid(this);
    m_grid->setObjectName(QStringLiteral("grdExtData"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 200);
    m_grid->setDataSet(m_rows, {{QStringLiteral("ParName"), QStringLiteral("Параметр")},
                                {kValueField, QStringLiteral("Значение"), {},
                                 Qt::AlignRight | Qt::AlignVCenter}});
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded([this] { EditCurrent(); }); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_grid);

    // Reset, insertion and removal are the ways the row count changes here, so the two actions
    // follow each of them.
    connect(m_rows, &ClientDataSet::reset, this, &TfExtDataValVesk::updateActions);
    connect(m_rows, &ClientDataSet::rowInserted, this, &TfExtDataValVesk::updateActions);
    connect(m_rows, &ClientDataSet::rowRemoved, this, &TfExtDataValVesk::updateActions);
    updateActions();

    m_layout = std::make_unique<FrameLayoutKeeper>(
        this, [this] { return OwnerFormKey(this, QStringLiteral("TfExtDataValVesk")); },
        [this](const QString &key) { RestoreGridLayout(m_grid, key); },
        [this](const QString &key) { SaveGridLayout(m_grid, key); });
}

TfExtDataValVesk::~TfExtDataValVesk() = default;

void TfExtDataValVesk::Open(const QVariant &operationId, const QVariant &business)
{
    // Returning early needs an active dataset and two non-null businesses that are equal as
    // integers. With business 7 open, Open(x, 7) does nothing whatever x is. Reset clears
    // m_business so that the next call reloads.
    if (m_rows->isActive() && !isNullValue(business) && !isNullValue(m_business)
        && business.toLongLong() == m_business.toLongLong())
        return;
    m_operationId = operationId;
    m_business = business;
    m_rows->close();
    // The business is sent only for a new operation. Open(-1, 7) sends @id_business 7, while
    // Open(42, 7) sends it null and takes the rows of operation 42.
    const bool newOperation = isNullValue(operationId) || operationId.toLongLong() == -1;
    m_rows->setParamValue(QStringLiteral("@id_Vesk_Oper"), operationId);
    m_rows->setParamValue(QStringLiteral("@id_business"), newOperation ? business : QVariant());
    m_rows->open();
}

void TfExtDataValVesk::Reset()
{
    m_rows->close();
    m_business = QVariant();
    m_operationId = QVariant();
}

QString TfExtDataValVesk::valueText(const ClientDataSet &rows)
{
    // Type 1 gives DigVal and type 3 gives DateVal, both as display text. Type 2 gives the raw
    // StrVal. Any other Type gives an empty string.
    switch (rows.fieldByName(QStringLiteral("Type"))->asInteger()) {
    case NumberValue:
        return rows.fieldByName(QStringLiteral("DigVal"))->displayText();
    case TextValue:
        return rows.fieldByName(QStringLiteral("StrVal"))->asString();
    case DateValue:
        return rows.fieldByName(QStringLiteral("DateVal"))->displayText();
    default:
        return QString();
    }
}

void TfExtDataValVesk::EditCurrent()
{
    // Nothing happens on a closed or empty dataset, or while the frame is disabled.
    if (!m_rows->isActive() || m_rows->isEmpty() || !isEnabled())
        return;
    const int type = int(m_rows->fieldByName(QStringLiteral("Type"))->asInteger());
    const QString caption =
        QStringLiteral("Значение параметра ")
        + m_rows->fieldByName(QStringLiteral("ParName"))->asString();
    const QString label = QStringLiteral("Значение");
    QVariant number = m_rows->fieldByName(QStringLiteral("DigVal"))->value();
    QVariant text = m_rows->fieldByName(QStringLiteral("StrVal"))->value();
    QVariant date = m_rows->fieldByName(QStringLiteral("DateVal"))->value();
    bool accepted = false;
    // Each branch empties the two other value fields, so an accepted edit leaves only the value of
    // the row's own type. An unknown Type returns before any dialog opens.
    switch (type) {
    case NumberValue:
        accepted = InputNumber(this, caption, label, number);
        text = date = QVariant();
        break;
    case TextValue:
        accepted = InputString(this, caption, label, QChar(), 100, text);
        number = date = QVariant();
        break;
    case DateValue:
        accepted = InputDate(this, caption, label, date);
        number = text = QVariant();
        break;
    default:
        return;
    }
    // A cancelled dialog writes nothing, so the row keeps its old values.
    if (!accepted)
        return;
    m_rows->edit();
    m_rows->fieldByName(QStringLiteral("DigVal"))->setValue(number);
    m_rows->fieldByName(QStringLiteral("StrVal"))->setValue(text);
    m_rows->fieldByName(QStringLiteral("DateVal"))->setValue(date);
    m_rows->post();
}

void TfExtDataValVesk::ClearCurrent()
{
    if (!m_rows->isActive() || m_rows->isEmpty() || !isEnabled())
        return;
    m_rows->edit();
    // All three value fields are cleared whatever the Type, so the row then shows an empty value.
    for (const char *name : {"DigVal", "StrVal", "DateVal"})
        m_rows->fieldByName(QString::fromLatin1(name))->clear();
    m_rows->post();
}

void TfExtDataValVesk::updateActions()
{
    const bool hasRows = m_rows->isActive() && !m_rows->isEmpty();
    aEdit->setEnabled(hasRows);
    aClear->setEnabled(hasRows);
}

} // namespace vesk
