#pragma once

#include <QVariant>
#include <QWidget>

namespace vesk {

class TfVeskEntFrame;

// The catalogue window "Объекты системы": the system objects browser as an MDI child.
class TVeskEnt : public QWidget
{
    Q_OBJECT
public:
    // The kinds the window shows: businesses, accounts, warehouses, manufacturing units,
    // goods and representatives.
    static constexpr quint16 WindowKinds = 798;

    explicit TVeskEnt(QWidget *parent = nullptr);

    // Opens the browser for the business (-13: every business open to the user).
    void Open(const QVariant &business, const QVariant &goodsBlocked);
    TfVeskEntFrame *frame() const { return m_frame; }

private:
    TfVeskEntFrame *m_frame = nullptr;
};

} // namespace vesk
