#pragma once

#include <QVariant>
#include <QWidget>

class QComboBox;

namespace vesk {

// A currency field for other windows: the quick-access currencies of a business in a
// drop-down list, with "Выбрать..." opening the full currency selector.
class TfCurSelector : public QWidget
{
    Q_OBJECT
public:
    explicit TfCurSelector(QWidget *parent = nullptr);

    // Refills the list when the business changed; nothing is selected afterwards.
    void FillCurrencies(const QVariant &business, bool shortNames, bool fullList);
    // Selects the currency, adding it from the server when it is not listed.
    void SetCurrency(const QVariant &id);
    // Null when nothing or "Выбрать..." is selected.
    QVariant CurrencyId() const;
    QVariant CurrencyText() const;
    double CurrencyRate() const;

    QComboBox *comboBox() const { return m_list; }

Q_SIGNALS:
    void currencyChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addCurrencies(const QVariant &fastAccess);
    void insertCurrency(const QVariant &id, const QString &text, double rate);
    void onActivated(int index);

    QComboBox *m_list = nullptr;
    QVariant m_business;
    QVariant m_chosenId; // the currency chosen before "Выбрать..."
    bool m_filled = false;
    bool m_shortNames = false;
};

} // namespace vesk
