/*
 * Builds the MDI window that hosts the system objects browser frame edge to edge, and opens it on
 * one business.
 */
#include "VeskEnt.h"

#include "frVeskEntFrame.h"

#include <QVBoxLayout>

namespace vesk {

TVeskEnt::TVeskEnt(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VeskEnt"));
    setWindowTitle(QStringLiteral("Объекты системы"));
    m_frame = new TfVeskEntFrame(this);
    m_frame->setObjectName(QStringLiteral("fVeskEntFrame1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

void TVeskEnt::Open(const QVariant &business, const QVariant &goodsBlocked)
{
    // An empty TSelectedObj preselects nothing. false keeps the object lists out of selection
    // mode.
    m_frame->OpenForBsn(TSelectedObj(), business, goodsBlocked, WindowKinds, false);
}

} // namespace vesk
