/*
 * A number dialog whose editor is a CalculatorPanel; confirming the calculator accepts the dialog
 * at once. The box's position is restored on every show and its placement is saved on destruction,
 * both under kKey and inside runGuarded. value() hands back the calculator's value rounded to two
 * decimals.
 */
#include "FrmInputBoxDigit.h"

#include "CalculatorPanel.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"
#include "VeskApplication.h"

namespace vesk {

namespace {
// This key is built once, during static initialisation, from the registry root.
const QString kKey = RegistryKey::root() + QStringLiteral("FrmInputBoxDigit");
}

TFrmInputBoxDigit::TFrmInputBoxDigit(QWidget *owner) : InputBoxBase(owner)
{
    setObjectName(QStringLiteral("FrmInputBoxDigit"));
    setWindowTitle(QStringLiteral("Число"));
    m_calculator = new CalculatorPanel(this);
    m_calculator->setObjectName(QStringLiteral("RxCalculator1"));
    setEditor(m_calculator);
    setFocusProxy(m_calculator);
    connect(m_calculator, &CalculatorPanel::confirmed, this, &TFrmInputBoxDigit::accept);
}

TFrmInputBoxDigit::~TFrmInputBoxDigit()
{
    runGuarded([this] { SaveFormPlacement(this, kKey); });
}

void TFrmInputBoxDigit::showEvent(QShowEvent *event)
{
    runGuarded([this] {
        // The box is fixed in size: only its position comes back.
        const QSize size = this->size();
        RestoreFormPlacement(this, kKey);
        resize(size);
    });
    InputBoxBase::showEvent(event);
}

void TFrmInputBoxDigit::setValue(const QVariant &value)
{
    m_calculator->setValue(value);
}

QVariant TFrmInputBoxDigit::value() const
{
    const QVariant raw = m_calculator->value();
    // A null value passes through untouched, so a caller can tell "no number" apart from 0.
    if (raw.isNull())
        return raw;
    return CalculatorPanel::roundTo2(raw.toDouble());
}

bool TFrmInputBoxDigit::check()
{
    // This checks the display text, not value(), so an empty display is refused.
    if (m_calculator->displayText().isEmpty()) {
        refuse(QStringLiteral("Не введены данные"), QStringLiteral("Не введено число"));
        return false;
    }
    return true;
}

} // namespace vesk
