#pragma once

#include <QSize>

class QWidget;

// First-run sizes and placement of windows and dialogs: what a window looks like before the
// user has sized it (a stored placement, restored afterwards, wins).
namespace vesk {

// Resizes the window to the size, kept within the available area of its screen, so that its
// content shows without being cut at 1366x768.
void SetFirstRunSize(QWidget *window, const QSize &size);

// Centres the window on the window of its owner (its parent), or on the screen when it has
// none; keeps it within the screen's available area.
void CentreOnOwner(QWidget *window);

} // namespace vesk
