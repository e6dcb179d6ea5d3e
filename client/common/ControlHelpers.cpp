#include "ControlHelpers.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vesk {

namespace {

bool isEditBox(QWidget *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget) ||
           qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QTextEdit *>(widget) ||
           qobject_cast<QPlainTextEdit *>(widget);
}

void setTreeEnabled(QWidget *control, bool enabled)
{
    const QPalette::ColorRole role = enabled ? QPalette::Base : QPalette::Window;
    QList<QWidget *> widgets = control->findChildren<QWidget *>();
    widgets.prepend(control);
    for (QWidget *widget : widgets) {
        widget->setEnabled(enabled);
        if (isEditBox(widget)) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Base, QApplication::palette().color(role));
            widget->setPalette(palette);
        }
    }
}

} // namespace

void DisableControlTree(QWidget *control)
{
    if (control)
        setTreeEnabled(control, false);
}

void EnableControlTree(QWidget *control)
{
    if (control)
        setTreeEnabled(control, true);
}

void GridRedrawOff(QAbstractItemView *grid)
{
    grid->setUpdatesEnabled(false);
}

void GridRedrawOn(QAbstractItemView *grid)
{
    grid->setUpdatesEnabled(true);
    grid->viewport()->update();
}

QModelIndex GridMouseCell(QAbstractItemView *grid, int x, int y)
{
    return grid->indexAt(QPoint(x, y));
}

QWidget *OwnerForm(QObject *component)
{
    for (QObject *object = component; object; object = object->parent()) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (widget &&
            (widget->isWindow() || qobject_cast<QMdiSubWindow *>(widget->parentWidget()))) {
            return widget;
        }
    }
    return nullptr;
}

void CopyTextToClipboard(const QString &text)
{
    if (text.isEmpty())
        return;
    // Qt's clipboard always offers Unicode text; the desktop converts for 8-bit readers.
    QApplication::clipboard()->setText(text);
}

} // namespace vesk
