#pragma once

#include <QVariant>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vesk {

// A business field for other windows: the name of the chosen business and a "..." button
// that opens the business selector.
class TfBsnSelector : public QWidget
{
    Q_OBJECT
public:
    explicit TfBsnSelector(QWidget *parent = nullptr);

    // -1 when none (a Null id reads as -1).
    QVariant businessId() const;
    // Shows the business's name; an id without a name becomes Null.
    void setBusinessId(const QVariant &id);
    QString businessName() const;

    QVariant funcCode() const { return m_funcCode; }
    void setFuncCode(const QVariant &code) { m_funcCode = code; }
    bool showDetach() const { return m_showDetach; }
    void setShowDetach(bool show) { m_showDetach = show; }

    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *chooseButton() const { return m_choose; }

Q_SIGNALS:
    void businessChanged();

private:
    void choose();

    QVariant m_business;
    QVariant m_funcCode;
    bool m_showDetach = true;
    QLineEdit *m_name = nullptr;
    QPushButton *m_choose = nullptr;
};

} // namespace vesk
