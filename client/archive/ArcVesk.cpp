/*
 * Hosts the archive frame in a margin-free layout; Create asks for a business and attaches it to a
 * new window.
 */
#include "ArcVesk.h"

#include "BsnSelector.h"
#include "VeskError.h"
#include "frArcVesk.h"

#include <QVBoxLayout>

namespace vesk {

TArcVesk::TArcVesk(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ArcVesk"));
    setWindowTitle(QStringLiteral("Архив"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new TfArcVesk(this);
    layout->addWidget(m_frame);
}

std::unique_ptr<TArcVesk> TArcVesk::Create(QWidget *owner)
{
    // The business selection starts at -1 and is filled in by SelectBusiness.
    QVariant business = -1;
    QString name;
    if (!SelectBusiness(business, name, 7, owner, false, true))
        return nullptr;
    // Made without a parent; the caller owns the window through the returned pointer.
    auto window = std::make_unique<TArcVesk>();
    try {
        // If SetBusiness fails, the window is destroyed with the unique_ptr and the error is
        // raised again with a prefix.
        window->m_frame->SetBusiness(business);
    } catch (const VeskError &error) {
        throw VeskError(QStringLiteral("Не удалось открыть архив: ") + error.message());
    }
    return window;
}

void TArcVesk::ArchiveShowOperation(int id)
{
    m_frame->Refresh(id);
}

} // namespace vesk
