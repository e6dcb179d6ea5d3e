#include "MainStatus.h"

#include <QDialog>

namespace vesk {

namespace {

MainStatusHandler &handler()
{
    static MainStatusHandler instance;
    return instance;
}

} // namespace

void SetMainStatusHandler(MainStatusHandler handler)
{
    vesk::handler() = std::move(handler);
}

void ShowMainStatus(int panel, const QString &text)
{
    if (handler())
        handler()(panel, text);
}

void ShowFrameStatus(const QWidget *frame, int panel, const QString &text)
{
    if (frame && qobject_cast<const QDialog *>(frame->window()))
        return;
    ShowMainStatus(panel, text);
}

} // namespace vesk
