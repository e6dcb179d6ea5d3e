#pragma once

#include <QVariant>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vesk {

// A contractor group field: the group's name, read only, and a button to choose the group.
class TfCAGroupSelect : public QWidget
{
    Q_OBJECT
public:
    explicit TfCAGroupSelect(QWidget *parent = nullptr);

    void setBusiness(const QVariant &business) { m_business = business; }
    QVariant business() const { return m_business; }
    // Shows the group's name as the server knows it; -1 (or Null) is no group.
    void setGroup(const QVariant &group);
    QVariant group() const { return m_group; }
    QString groupName() const;
    QToolButton *button() const { return m_button; }

Q_SIGNALS:
    void groupChanged();

private:
    void choose();

    QLineEdit *m_name = nullptr;
    QToolButton *m_button = nullptr;
    QVariant m_business;
    QVariant m_group = -1;
};

} // namespace vesk
