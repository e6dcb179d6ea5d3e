/*
 * Builds the non-modal progress dialog: two bold labels above the bar of the current step and the
 * overall bar. update() sets the text, moves both bars through setBar, hides any bar whose maximum
 * is not positive, and derives the percentage line from the current-step bar alone.
 */
#include "PrgForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace vesk {

namespace {

QLabel *boldLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

void setBar(QProgressBar *bar, int maximum, int position)
{
    // A negative maximum or position leaves the bar's value as it was, so callers can move one bar
    // without touching the other.
    if (maximum >= 0)
        bar->setMaximum(maximum);
    // The position is clamped to the maximum: position 150 against maximum 100 shows 100.
    if (position >= 0)
        bar->setValue(std::min(position, bar->maximum()));
}

} // namespace

TPrgForm::TPrgForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PrgForm"));
    setWindowTitle(QStringLiteral("Выполнение..."));
    setModal(false);
    lbText = boldLabel(this, "lbText");
    lbPercent = boldLabel(this, "lbPercent");
    pbMain = new QProgressBar(this);
    pbMain->setObjectName(QStringLiteral("pbMain"));
    pbMain->setMaximum(0);
    pbMain->setTextVisible(false);
    pbTotal = new QProgressBar(this);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    pbTotal->setMaximum(0);
    pbTotal->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbText);
    layout->addWidget(lbPercent);
    layout->addWidget(pbMain);
    layout->addWidget(pbTotal);
    resize(360, 130);
}

void TPrgForm::update(int position, int maximum, int overallMaximum, int overallPosition,
                      const QString &text)
{
    lbText->setText(text);
    setBar(pbMain, maximum, position);
    setBar(pbTotal, overallMaximum, overallPosition);
    const bool mainShown = pbMain->maximum() > 0;
    pbMain->setVisible(mainShown);
    pbTotal->setVisible(pbTotal->maximum() > 0);
    if (mainShown) {
        // The product is computed in 64 bits so that value × 100 cannot overflow; for example, 37
        // of 50 gives 74%.
        const qint64 percent = qint64(pbMain->value()) * 100 / pbMain->maximum();
        lbPercent->setText(QStringLiteral("Выполнено %1%").arg(percent));
    } else {
        // Without a positive current-step maximum there is nothing to take a percentage of.
        lbPercent->setText(QStringLiteral("Идет выполнение..."));
    }
}

} // namespace vesk
