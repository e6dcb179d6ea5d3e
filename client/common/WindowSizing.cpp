/*
 * Sizes and places windows within the available geometry of the window's screen, or of the primary
 * screen when it has none; with no screen at all the area is an invalid QRect and the bounding
 * steps are skipped.
 */
#include "WindowSizing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vesk {

namespace {

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

void SetFirstRunSize(QWidget *window, const QSize &size)
{
    const QRect area = availableArea(window);
    // The minimum size hint goes first, so the screen bound wins where the two conflict.
    QSize fitted = size.expandedTo(window->minimumSizeHint());
    if (area.isValid())
        fitted = fitted.boundedTo(area.size());
    window->resize(fitted);
}

void CentreOnOwner(QWidget *window)
{
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QRect area = availableArea(window);
    QRect frame = window->frameGeometry();
    frame.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : area.center());
    if (area.isValid()) {
        // The max keeps the range valid when the frame is wider than the area, pinning it to the
        // left edge; e.g. area 0..1365 and width 400 give a left within 0..966.
        frame.moveLeft(std::clamp(frame.left(), area.left(),
                                  std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(),
                                 std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    window->move(frame.topLeft());
}

} // namespace vesk
