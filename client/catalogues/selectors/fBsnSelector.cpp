/*
 * Holds one chosen business: m_business keeps the id while the read-only box shows its name, and
 * both change only through setBusinessId or a confirmed pick in the business selector opened by
 * the "..." button, each of which emits businessChanged.
 */
#include "fBsnSelector.h"

#include "BsnSelector.h"
#include "VeskApplication.h"
#include "uDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vesk {

TfBsnSelector::TfBsnSelector(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfBsnSelector"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edBsn"));
    m_name->setReadOnly(true);
    m_choose = new QPushButton(QStringLiteral("..."), this);
    m_choose->setFixedWidth(30);
    layout->addWidget(new QLabel(QStringLiteral("Бизнес:"), this));
    layout->addWidget(m_name, 1);
    layout->addWidget(m_choose);
    connect(m_choose, &QPushButton::clicked, this, [this] { runGuarded([this] { choose(); }); });
    // With exactly one business in the list it is chosen up front, so the user never has to open
    // the selector; with DM unset or several businesses the field starts empty.
    if (DM && DM->BusinessList.size() == 1)
        setBusinessId(DM->BusinessList.first().ID);
}

QVariant TfBsnSelector::businessId() const
{
    // An unset and a Null id both read as -1, so callers test a single value.
    return m_business.isNull() || !m_business.isValid() ? QVariant(-1) : m_business;
}

QString TfBsnSelector::businessName() const
{
    return m_name->text();
}

void TfBsnSelector::setBusinessId(const QVariant &id)
{
    // -1 and Null skip the name lookup; an id the lookup gives no name for is then stored as Null,
    // so businessId() returns -1 for it.
    const QString name =
        id.isNull() || !id.isValid() || id.toInt() == -1 ? QString() : DM->BusinessNameByID(id);
    m_business = name.isEmpty() ? QVariant() : id;
    m_name->setText(name);
    Q_EMIT businessChanged();
}

void TfBsnSelector::choose()
{
    // The selector works on copies, so a cancelled pick leaves the stored id and the shown name
    // untouched and emits nothing.
    QVariant business = m_business;
    QString name = m_name->text();
    if (!SelectBusiness(business, name, m_funcCode, this, m_showDetach, false))
        return;
    m_business = business;
    m_name->setText(name);
    Q_EMIT businessChanged();
}

} // namespace vesk
