#pragma once

#include <QModelIndex>
#include <functional>

class QAbstractItemView;
class QComboBox;
class QDateTimeEdit;
class QMenu;
class QObject;
class QString;
class QWidget;

// Helpers for whole control trees, grids and the clipboard shared by the windows.
namespace vesk {

// Disables a control and everything inside it; edits and combo boxes show the inactive colour.
void DisableControlTree(QWidget *control);
// The reverse: enabled, edits and combo boxes in the window colour.
void EnableControlTree(QWidget *control);

// Stop and resume painting of a grid; resuming repaints it.
void GridRedrawOff(QAbstractItemView *grid);
void GridRedrawOn(QAbstractItemView *grid);
// The cell under a point of the grid's viewport (invalid index outside the cells).
QModelIndex GridMouseCell(QAbstractItemView *grid, int x, int y);

// The object itself when it is a window, else the first window among its parents. A form in
// the main window's MDI area counts as a window of its own.
QWidget *OwnerForm(QObject *component);

// Runs the action (guarded, as the event loop would) when Enter is pressed in an editable combo
// box, once per key, and takes the key so that no default button fires too. The key is caught
// on the combo itself, which holds the focus and hands keys to its edit directly.
void RunOnEnter(QComboBox *combo, std::function<void()> action);

// Places the text on the clipboard; nothing for an empty text.
void CopyTextToClipboard(const QString &text);
// A menu of check items stays open while the user ticks them one after another.
void KeepMenuOpenOnToggle(QMenu *menu);
// A date field takes digits at once: the section under the cursor is selected whenever the
// field gets the focus or is clicked (a drag that selects text is left as it is).
void TypeDigitsIntoDateSections(QDateTimeEdit *edit);

} // namespace vesk
