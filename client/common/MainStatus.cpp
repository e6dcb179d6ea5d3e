#include "MainStatus.h"

#include <QDialog>
#include <QEvent>
#include <QHash>

namespace vesk {

namespace {

MainStatusHandler &handler()
{
    static MainStatusHandler instance;
    return instance;
}

// Which frame last wrote on each panel (compared only, never used).
QHash<int, const QWidget *> &panelOwners()
{
    static QHash<int, const QWidget *> owners;
    return owners;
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
    panelOwners().insert(panel, frame);
    ShowMainStatus(panel, text);
}

void ClearFrameStatus(const QWidget *frame, int panel)
{
    if (!frame || panelOwners().value(panel) != frame)
        return;
    panelOwners().remove(panel);
    ShowMainStatus(panel, QString());
}

FrameStatus::FrameStatus(QWidget *frame, int panel) : QObject(frame), m_frame(frame), m_panel(panel)
{
    frame->installEventFilter(this);
}

FrameStatus::~FrameStatus()
{
    ClearFrameStatus(m_frame, m_panel);
}

void FrameStatus::show(const QString &text)
{
    m_text = text;
    ShowFrameStatus(m_frame, m_panel, text);
}

void FrameStatus::clear()
{
    m_text.clear();
    ClearFrameStatus(m_frame, m_panel);
}

bool FrameStatus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame) {
        if (event->type() == QEvent::Hide)
            ClearFrameStatus(m_frame, m_panel);
        else if (event->type() == QEvent::Show && !m_text.isEmpty())
            ShowFrameStatus(m_frame, m_panel, m_text);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vesk
