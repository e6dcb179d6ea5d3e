/*
 * Runs the one-value input boxes modally and manages one shared progress window. Each Input
 * function fills its box from the value, runs it through Dialogs::exec and writes back only on OK.
 * ShowProgress creates the window on demand and HideProgress destroys it; two file-level variables
 * link them, one for the window and one for the wait cursor.
 */
#include "InputBoxes.h"

#include "Dialogs.h"
#include "FrmInputBox.h"
#include "FrmInputBoxDate.h"
#include "FrmInputBoxDigit.h"
#include "FrmInputBoxStr.h"
#include "PrgForm.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

namespace vesk {

namespace {

// Turns null by itself when the window is deleted, also when the user closes it, so the next
// ShowProgress builds a new one.
QPointer<TPrgForm> g_progress;
// Set while the wait cursor is pushed, so it is pushed and restored once even if the window is
// closed and rebuilt in between.
bool g_progressCursor = false;

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

bool InputBoxValue(const QString &caption, const QString &label, QString &value, QWidget *owner,
                   bool numeric, const QString &allowedChars)
{
    TFrmInputBox box(owner, numeric, allowedChars);
    box.setTexts(caption, label);
    box.setValue(value);
    if (Dialogs::exec(box) != QDialog::Accepted)
        return false;
    value = box.value();
    return true;
}

bool InputNumber(QWidget *owner, const QString &caption, const QString &label, QVariant &value)
{
    TFrmInputBoxDigit box(owner);
    box.setTexts(caption, label);
    // A null value leaves the box with its own starting value.
    if (!isNull(value))
        box.setValue(value);
    if (Dialogs::exec(box) != QDialog::Accepted)
        return false;
    value = box.value();
    return true;
}

bool InputString(QWidget *owner, const QString &caption, const QString &label, QChar passwordChar,
                 int maxLength, QVariant &value)
{
    TFrmInputBoxStr box(owner, passwordChar, maxLength);
    box.setTexts(caption, label);
    if (!isNull(value))
        box.edit()->setText(value.toString());
    if (Dialogs::exec(box) != QDialog::Accepted)
        return false;
    value = box.edit()->text();
    return true;
}

bool InputDate(QWidget *owner, const QString &caption, const QString &label, QVariant &value)
{
    TfrmInputBoxDate box(owner);
    box.setTexts(caption, label);
    if (!isNull(value)) {
        QDate date;
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            date = value.toDate();
        else
            date =
                QDate::fromString(value.toString().trimmed(), TfrmInputBoxDate::shortDateFormat());
        box.setDate(date);
    }
    if (Dialogs::exec(box) != QDialog::Accepted)
        return false;
    value = box.date();
    return true;
}

void ShowProgress(QWidget *owner, int position, int maximum, int overallMaximum,
                  int overallPosition, const QString &text)
{
    if (!g_progress) {
        if (!g_progressCursor)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        g_progressCursor = true;
        g_progress = new TPrgForm(owner);
        g_progress->setAttribute(Qt::WA_DeleteOnClose);
        g_progress->show();
    }
    g_progress->update(position, maximum, overallMaximum, overallPosition, text);
    g_progress->raise();
    // Lets the window paint while the caller keeps the event loop busy.
    QApplication::processEvents();
}

void HideProgress()
{
    if (g_progress) {
        // The owner is raised before the window goes, so it gets the focus back.
        if (QWidget *owner = g_progress->parentWidget()) {
            owner->raise();
            owner->activateWindow();
        }
        delete g_progress.data();
    }
    if (g_progressCursor) {
        QApplication::restoreOverrideCursor();
        g_progressCursor = false;
    }
}

TPrgForm *ProgressWindow()
{
    return g_progress.data();
}

} // namespace vesk
