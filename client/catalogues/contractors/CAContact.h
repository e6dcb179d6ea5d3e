#pragma once

#include <QDialog>
#include <array>

class QLineEdit;

namespace vesk {

// A contact person of a contractor: person, post, phone, e-mail, in this order.
using TContact = std::array<QString, 4>;

// Edits one contact person; OK needs the person and a phone or an e-mail.
class TCAContact : public QDialog
{
    Q_OBJECT
public:
    explicit TCAContact(const TContact &contact, QWidget *parent = nullptr);

    TContact contact() const;
    QLineEdit *edit(int index) const { return m_edits.at(size_t(index)); }

    void accept() override;

private:
    std::array<QLineEdit *, 4> m_edits{};
};

// Runs the contact dialog; true on OK with the contact written back.
bool EditContact(TContact &contact, QWidget *parent = nullptr);

} // namespace vesk
