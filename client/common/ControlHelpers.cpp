/*
 * Small helpers over Qt widgets. Several attach behaviour through a QObject event filter parented
 * to the widget, so the filter is deleted with the widget and needs no other bookkeeping:
 * EnterAction for combo boxes, MenuToggleKeeper for menus and DateSectionSelector for date fields.
 * The remaining helpers act at once: they enable or disable a widget tree with matching edit
 * backgrounds, pause grid painting, find the owning form and copy text to the clipboard.
 */
#include "ControlHelpers.h"

#include "VeskApplication.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QAction>
#include <QMouseEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace vesk {

namespace {

class EnterAction : public QObject
{
public:
    // Parented to the combo, so it dies with it; one filter object serves both the combo and its
    // line edit.
    EnterAction(QComboBox *combo, std::function<void()> action)
        : QObject(combo), m_action(std::move(action))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Consuming the press keeps it from also reaching the combo or a dialog's default
                // button.
                runGuarded(m_action);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

bool isEditBox(QWidget *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget) ||
           qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QTextEdit *>(widget) ||
           qobject_cast<QPlainTextEdit *>(widget);
}

void setTreeEnabled(QWidget *control, bool enabled)
{
    // Base is the background of edit fields. It is taken from the application palette, so any
    // widget-specific Base colour is overwritten in both directions: Window when disabled, Base
    // when enabled.
    const QPalette::ColorRole role = enabled ? QPalette::Base : QPalette::Window;
    QList<QWidget *> widgets = control->findChildren<QWidget *>();
    // findChildren returns only descendants, so the control itself is added at the front.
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
    // The viewport is asked to repaint, so changes made while painting was off become visible.
    grid->viewport()->update();
}

QModelIndex GridMouseCell(QAbstractItemView *grid, int x, int y)
{
    // The point is in viewport coordinates; indexAt returns an invalid index outside the cells.
    return grid->indexAt(QPoint(x, y));
}

QWidget *OwnerForm(QObject *component)
{
    // The walk starts at the component itself. A widget qualifies when it is top-level, or when
    // its parent is an MDI sub-window, which makes it the form inside and not the sub-window
    // frame. Null means no such widget up the chain.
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
    // An empty text leaves the clipboard's previous contents untouched.
    if (text.isEmpty())
        return;
    // Qt's clipboard always offers Unicode text; the desktop converts for 8-bit readers.
    QApplication::clipboard()->setText(text);
}

void RunOnEnter(QComboBox *combo, std::function<void()> action)
{
    auto *filter = new EnterAction(combo, std::move(action));
    combo->installEventFilter(filter);
    // Whoever gives the edit the focus itself (a test, an input method) reaches it there.
    if (QLineEdit *edit = combo->lineEdit())
        edit->installEventFilter(filter);
}

namespace {

class MenuToggleKeeper : public QObject
{
public:
    // The filter is parented to the menu, so it is deleted with the menu.
    explicit MenuToggleKeeper(QMenu *menu) : QObject(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *menu = static_cast<QMenu *>(watched);
        QAction *action = nullptr;
        // A left-button release over an item, or Return, Enter or Space on the highlighted item,
        // picks the action.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                action = menu->actionAt(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
                action = menu->activeAction();
        }
        // No action, or a disabled or non-checkable one, falls through, so the menu handles the
        // event and closes as usual.
        if (!action || !action->isCheckable() || !action->isEnabled())
            return false;
        action->trigger(); // the menu's triggered signal follows, as for a closing click
        // Consuming the event keeps QMenu from closing after the toggle.
        return true;
    }
};

} // namespace

void KeepMenuOpenOnToggle(QMenu *menu)
{
    new MenuToggleKeeper(menu);
}

namespace {

class DateSectionSelector : public QObject
{
public:
    explicit DateSectionSelector(QDateTimeEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        // The internal line edit also gets the filter, because clicks land on it.
        if (auto *line = edit->findChild<QLineEdit *>())
            line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)
            // After the field has placed its cursor for the click or the focus.
            QTimer::singleShot(0, this, [this] { selectSection(); });
        return false;
    }

private:
    void selectSection()
    {
        auto *line = m_edit->findChild<QLineEdit *>();
        // Does nothing if the focus has already left, or if the user dragged out a selection.
        if (!m_edit->hasFocus() || (line && line->hasSelectedText()))
            return;
        const QDateTimeEdit::Section section = m_edit->currentSection();
        if (section != QDateTimeEdit::NoSection)
            m_edit->setSelectedSection(section);
    }

    QDateTimeEdit *m_edit;
};

} // namespace

void TypeDigitsIntoDateSections(QDateTimeEdit *edit)
{
    new DateSectionSelector(edit);
}

} // namespace vesk
