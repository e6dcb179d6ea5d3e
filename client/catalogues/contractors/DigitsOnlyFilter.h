#pragma once

#include <QObject>

namespace vesk {

// Lets only the digits 0-9 and backspace be typed into the watched edits; any other key that
// would type a character beeps and is dropped.
class DigitsOnlyFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vesk
