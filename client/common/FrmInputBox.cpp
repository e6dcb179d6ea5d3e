/*
 * A one-line input dialog built on InputBoxBase. The constructor builds a line edit and, for
 * numeric boxes only, a tool button whose drop-down menu holds a CalculatorPanel. Each time the
 * menu opens, the calculator is seeded from the edit's text. When the calculator is confirmed, its
 * display text goes back into the edit and the menu closes. A key filter on the edit drops
 * characters outside the allowed set, and check() refuses empty or blank-only text.
 */
#include "FrmInputBox.h"

#include "CalculatorPanel.h"
#include "Dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace vesk {

TFrmInputBox::TFrmInputBox(QWidget *owner, bool numeric, const QString &allowedChars)
    : InputBoxBase(owner), m_allowed(allowedChars)
{
    setObjectName(QStringLiteral("FrmInputBox"));
    auto *editor = new QWidget(this);
    auto *row = new QHBoxLayout(editor);
    // With no margins or spacing, the edit and the calculator button sit flush against each other.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_edit = new QLineEdit(editor);
    m_edit->setObjectName(QStringLiteral("edValue"));
    m_edit->setMinimumWidth(160);
    // Keys reach eventFilter before the edit sees them.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit);
    if (numeric) {
        m_edit->setAlignment(Qt::AlignRight);
        auto *drop = new QToolButton(editor);
        drop->setObjectName(QStringLiteral("btnCalc"));
        drop->setText(QStringLiteral("…"));
        drop->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(drop);
        m_calculator = new CalculatorPanel(menu);
        auto *holder = new QWidgetAction(menu);
        holder->setDefaultWidget(m_calculator);
        menu->addAction(holder);
        drop->setMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this] {
            QString text = m_edit->text().trimmed();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double number = text.toDouble(&ok);
            m_calculator->setValue(ok ? QVariant(number) : QVariant());
        });
        // The menu is the receiver, so this connection ends when the menu is destroyed.
        connect(m_calculator, &CalculatorPanel::confirmed, menu, [this, menu] {
            m_edit->setText(m_calculator->displayText());
            menu->close();
        });
        row->addWidget(drop);
    }
    setEditor(editor);
    setFocusProxy(m_edit);
}

void TFrmInputBox::setValue(const QString &value)
{
    // Text boxes take the value unchanged.
    if (!m_calculator) {
        m_edit->setText(value);
        return;
    }
    // Either separator is accepted; blanks are the user's business and stay.
    QString text = value;
    const QChar separator = QLocale().decimalPoint().at(0);
    // The other separator becomes the locale's one. With a ',' locale, "3.75" is shown as "3,75";
    // with a '.' locale, "3,75" becomes "3.75".
    text.replace(QLatin1Char(separator == QLatin1Char('.') ? ',' : '.'), separator);
    m_edit->setText(text);
}

QString TFrmInputBox::value() const
{
    return m_edit->text();
}

bool TFrmInputBox::check()
{
    const QString text = m_edit->text();
    // An empty edit and a blank-only one get different messages: "   " passes this test and is
    // caught by the next.
    if (text.isEmpty()) {
        refuse(QString(), QStringLiteral("Не введено значение"));
        return false;
    }
    if (text.trimmed().isEmpty()) {
        refuse(QStringLiteral("Не пытайтесь обмануть программу!!!"),
               QStringLiteral("Не надо вводить пробелы, введите нормальное значение"));
        return false;
    }
    return true;
}

bool TFrmInputBox::eventFilter(QObject *watched, QEvent *event)
{
    // An empty allowed set turns the filter off.
    if (watched == m_edit && event->type() == QEvent::KeyPress && !m_allowed.isEmpty()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys such as Backspace, arrows or Enter carry no single printable character, so they
        // always get through.
        const bool printable = text.size() == 1 && text.at(0).isPrint();
        if (printable && !m_allowed.contains(text.at(0))) {
            // Returning true swallows the key, so the edit never receives it.
            Dialogs::beep();
            return true;
        }
    }
    return InputBoxBase::eventFilter(watched, event);
}

} // namespace vesk
