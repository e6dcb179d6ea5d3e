#pragma once

#include "InputBoxBase.h"

#include <QDate>

class QLineEdit;

namespace vesk {

// Asks for a date in the short date format (dd.MM.yyyy); the edit may be left empty only to
// be told that a date is needed.
class TfrmInputBoxDate : public InputBoxBase
{
    Q_OBJECT
public:
    explicit TfrmInputBoxDate(QWidget *owner);

    void setDate(const QDate &date);
    QDate date() const; // invalid when the edit holds no whole date
    QLineEdit *edit() const { return m_edit; }

    static QString shortDateFormat() { return QStringLiteral("dd.MM.yyyy"); }

protected:
    bool check() override;

private:
    QLineEdit *m_edit = nullptr;
};

} // namespace vesk
