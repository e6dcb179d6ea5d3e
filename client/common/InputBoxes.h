#pragma once

#include <QString>
#include <QVariant>

class QWidget;

// The one-value input boxes and the progress window. Each box returns true when the user
// confirmed with OK and then writes the value back; Cancel leaves the value as it was.
// Empty caption or label texts keep the box's own.
namespace vesk {

// A text; numeric: a number with a drop-down calculator. allowedChars empty: any character.
bool InputBoxValue(const QString &caption, const QString &label, QString &value,
                   QWidget *owner = nullptr, bool numeric = false,
                   const QString &allowedChars = {});
// A number worked out on a calculator, rounded to two decimals.
bool InputNumber(QWidget *owner, const QString &caption, const QString &label, QVariant &value);
// passwordChar 0: the text is shown; maxLength -1: no limit.
bool InputString(QWidget *owner, const QString &caption, const QString &label, QChar passwordChar,
                 int maxLength, QVariant &value);
// A value that is not a date is read from its text in the short date format.
bool InputDate(QWidget *owner, const QString &caption, const QString &label, QVariant &value);

// Creates the one progress window on the first call (wait cursor on) and updates it.
void ShowProgress(QWidget *owner, int position, int maximum, int overallMaximum,
                  int overallPosition, const QString &text);
// Brings the owner to the front, destroys the progress window and restores the cursor.
void HideProgress();
// The progress window while it exists (for tests and for windows that need its geometry).
class TPrgForm;
TPrgForm *ProgressWindow();

} // namespace vesk
