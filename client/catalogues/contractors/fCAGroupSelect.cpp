/*
 * Shows a contractor group as a read-only name with a button that opens the group chooser for the
 * set business. setGroup asks the server for the name, while choose takes the name the chooser
 * returns and sends groupChanged.
 */
#include "fCAGroupSelect.h"

#include "CAGroupSelect.h"
#include "ServerConnection.h"
#include "VeskApplication.h"
#include "uDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vesk {

TfCAGroupSelect::TfCAGroupSelect(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfCAGroupSelect"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edGroup"));
    m_name->setReadOnly(true);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Группа"), this));
    layout->addWidget(m_name, 1);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { runGuarded([this] { choose(); }); });
}

void TfCAGroupSelect::setGroup(const QVariant &group)
{
    // Null becomes -1, so group() never returns Null. Only a positive id is looked up, so -1 and
    // the negative special nodes show an empty name.
    m_group = group.isNull() ? QVariant(-1) : group;
    QString name;
    if (m_group.toLongLong() > 0) {
        QVariantList args{m_group, QVariant(), QVariant(), QVariant()};
        // The name comes back in the second argument, and is used only when the call returns 1.
        if (DM->connection().call(QStringLiteral("CA_CAGroupGetProp"), args).toInt() == 1)
            name = args.value(1).toString();
    }
    m_name->setText(name);
}

QString TfCAGroupSelect::groupName() const
{
    return m_name->text();
}

void TfCAGroupSelect::choose()
{
    QVariant group = m_group;
    QString name;
    // The chooser works on a copy, so cancelling leaves m_group unchanged.
    if (!SelectCaGroup(m_business, group, name, true, true, true, this))
        return;
    m_group = group;
    m_name->setText(name);
    Q_EMIT groupChanged();
}

} // namespace vesk
