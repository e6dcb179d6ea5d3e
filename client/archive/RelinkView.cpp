/*
 * Wraps the reassignments frame in a window titled «Переназначения», with no margins, so the frame
 * fills it; frame() returns it.
 */
#include "RelinkView.h"

#include "fRelinkView.h"

#include <QVBoxLayout>

namespace vesk {

TRelinkView::TRelinkView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RelinkView"));
    setWindowTitle(QStringLiteral("Переназначения"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new TfRelinkView(this);
    layout->addWidget(m_frame);
}

} // namespace vesk
