#pragma once

#include <QIcon>
#include <QImage>

namespace vesk {

// The workstation's own icon, drawn here so that the window, the task bar and the desktop
// entry (whose PNG files are made from it when the program is built) show the same picture:
// a ledger sheet beside a warehouse crate on a blue tile.
QImage ApplicationIconImage(int size);
QIcon ApplicationIcon();

} // namespace vesk
