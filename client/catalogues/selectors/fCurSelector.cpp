/*
 * A combo box of a business's currencies, with a "Выбрать..." entry that opens the full currency
 * selector. FillCurrencies must run first: it loads the quick-access currencies from the dsCur2
 * provider, and with fullList adds all currencies after a dashed separator instead of offering
 * "Выбрать...". Each item keeps the currency id as its data and the rate under RateRole, while the
 * two negative codes mark the choose and separator entries, which CurrencyId hides. m_chosenId
 * follows every real selection, so a cancelled dialog can put it back.
 */
#include "fCurSelector.h"

#include "ClientDataSet.h"
#include "ServerConnection.h"
#include "CurSelectorForm.h"
#include "VeskApplication.h"
#include "uDM.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace vesk {

namespace {

// The second data role of each item holds its rate, beside the id that addItem stores in
// Qt::UserRole.
constexpr int RateRole = Qt::UserRole + 1;
// Negative codes stored where a currency id would be; CurrencyId turns both into Null.
constexpr int ChooseItem = -100; // the "Выбрать..." entry
constexpr int SeparatorItem = -101;

} // namespace

TfCurSelector::TfCurSelector(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfCurSelector"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cbCurrency"));
    m_list->setMaxVisibleItems(20);
    m_list->installEventFilter(this);
    layout->addWidget(new QLabel(QStringLiteral("Валюта"), this));
    layout->addWidget(m_list, 1);
    connect(m_list, &QComboBox::activated, this,
            [this](int index) { runGuarded([this, index] { onActivated(index); }); });
    connect(m_list, &QComboBox::currentIndexChanged, this, &TfCurSelector::currencyChanged);
    // The list moves onto "Выбрать..." before it reports the choice; the currency chosen
    // until then is what the dialog starts on and what stays when it is cancelled.
    connect(m_list, &QComboBox::currentIndexChanged, this, [this] {
        const int item = m_list->currentData().toInt();
        if (item != ChooseItem && item != SeparatorItem)
            m_chosenId = CurrencyId();
    });
}

void TfCurSelector::FillCurrencies(const QVariant &business, bool shortNames, bool fullList)
{
    // The same business again keeps the list and its selection, and the shortNames and fullList
    // arguments are then ignored.
    if (m_filled && business == m_business)
        return;
    m_business = business;
    m_shortNames = shortNames;
    m_filled = true;
    // Signals stay blocked until the function returns, so clearing, adding and the final
    // deselection report no currencyChanged and leave m_chosenId as it was.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    if (!fullList)
        m_list->addItem(QStringLiteral("Выбрать..."), ChooseItem);
    // true asks the provider for quick-access currencies; the full list below passes a Null flag
    // to the same provider.
    addCurrencies(true);
    if (fullList) {
        m_list->addItem(QString(20, QLatin1Char('-')), SeparatorItem);
        addCurrencies(QVariant());
    }
    m_list->setCurrentIndex(-1);
}

void TfCurSelector::addCurrencies(const QVariant &fastAccess)
{
    ClientDataSet rows;
    rows.setConnection(&DM->connection());
    rows.setProviderName(QStringLiteral("dsCur2"));
    rows.addParam(QStringLiteral("@FastAccess"), FieldType::Boolean, fastAccess);
    rows.addParam(QStringLiteral("@AvForPay"), FieldType::Boolean, true);
    rows.addParam(QStringLiteral("@id_Bsn"), FieldType::Integer, m_business);
    rows.open();
    const QString textField = m_shortNames ? QStringLiteral("ShortName") : QStringLiteral("Name");
    for (rows.first(); !rows.eof(); rows.next()) {
        m_list->addItem(rows.fieldByName(textField)->asString(),
                        rows.fieldByName(QStringLiteral("Id_Currency"))->value());
        // The item just added is the last one, so its rate goes onto index count()-1.
        m_list->setItemData(m_list->count() - 1, currencyRateOf(rows), RateRole);
    }
}

void TfCurSelector::insertCurrency(const QVariant &id, const QString &text, double rate)
{
    // An empty list gets the choose entry first; the currency is always inserted at index 1 and
    // selected.
    if (m_list->count() == 0)
        m_list->addItem(QStringLiteral("Выбрать..."), ChooseItem);
    m_list->insertItem(1, text, id);
    m_list->setItemData(1, rate, RateRole);
    m_list->setCurrentIndex(1);
}

void TfCurSelector::SetCurrency(const QVariant &id)
{
    const int index = id.isNull() || !id.isValid() ? -1 : m_list->findData(id.toInt());
    if (index >= 0) {
        m_list->setCurrentIndex(index);
        return;
    }
    if (id.isNull() || !id.isValid()) {
        m_list->setCurrentIndex(-1);
        return;
    }
    // The call writes name, short name and rate into slots 1 to 3 of args and returns 1 when the
    // currency is found; slot 2 is shown when short names are on.
    QVariantList args{id, QVariant(), QVariant(), QVariant()};
    if (DM->connection().call(QStringLiteral("CurByID"), args).toInt() == 1) {
        insertCurrency(id, (m_shortNames ? args.value(2) : args.value(1)).toString(),
                       args.value(3).toDouble());
    } else {
        m_list->setCurrentIndex(-1);
    }
}

QVariant TfCurSelector::CurrencyId() const
{
    const QVariant id = m_list->currentData();
    if (!id.isValid() || id.toInt() == ChooseItem || id.toInt() == SeparatorItem)
        return QVariant();
    return id;
}

QVariant TfCurSelector::CurrencyText() const
{
    const QVariant id = CurrencyId();
    // Null, the marker entries and any negative id give no text.
    if (id.isNull() || id.toInt() < 0)
        return QVariant();
    return m_list->currentText();
}

double TfCurSelector::CurrencyRate() const
{
    // The rate is 0 when no real currency is selected.
    return CurrencyId().isNull() ? 0.0 : m_list->currentData(RateRole).toDouble();
}

void TfCurSelector::onActivated(int index)
{
    // Picking the separator only clears the selection.
    if (m_list->itemData(index).toInt() == SeparatorItem) {
        m_list->setCurrentIndex(-1);
        return;
    }
    if (m_list->itemData(index).toInt() != ChooseItem)
        return;
    // The list already shows "Выбрать..." here, but m_chosenId still holds the previous currency
    // because the tracking handler skips marker entries; the dialog starts on it.
    QVariant id = m_chosenId;
    QString name;
    const QVariant before = m_chosenId;
    // On confirm the picked id is selected, fetched from the server when not listed; on cancel the
    // previous currency comes back, or the list is cleared when there was none, so "Выбрать..."
    // never stays selected.
    if (SelectCurrency(id, name, m_shortNames, m_business, this))
        SetCurrency(id);
    else if (before.isNull())
        m_list->setCurrentIndex(-1);
    else
        SetCurrency(before);
}

bool TfCurSelector::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in the list clears the selection and the key is consumed, so it goes no further.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_list->setCurrentIndex(-1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
