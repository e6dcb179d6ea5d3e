/*
 * Saves and restores layout sizes through RegistryKey. FrameLayoutKeeper watches a widget, runs
 * the restore action once on its first Show with a key computed at that moment, and runs the save
 * action on destruction only if that key was non-empty. Both actions run through swallowing, so
 * store errors never escape. KeepPaneWidth and KeepFormLayout build keepers for a splitter's
 * first-pane width and for a form's placement plus grid layout; RestoreFrameHeight resizes a
 * splitter pane so a frame regains its saved height.
 */
#include "FrameLayoutKeeper.h"

#include "ControlHelpers.h"
#include "GridLayout.h"
#include "LayoutPersistence.h"
#include "RegistryKey.h"

#include <QEvent>
#include <QSplitter>
#include <QWidget>

namespace vesk {

namespace {

const QString kHeight = QStringLiteral("Height");

// The frame itself or its ancestor that is a pane of a splitter, below the owner form.
QWidget *splitterPane(QWidget *frame)
{
    const QWidget *form = OwnerForm(frame);
    // The walk stops at the owner form, so a splitter outside the form is never used.
    for (QWidget *widget = frame; widget && widget != form; widget = widget->parentWidget()) {
        if (qobject_cast<QSplitter *>(widget->parentWidget()))
            return widget;
    }
    return nullptr;
}

template <typename Run> void swallowing(const Run &run)
{
    // catch (...) also stops exceptions that are not std::exception.
    try {
        run();
    } catch (...) {
        // A store that cannot be read or written leaves the layout as it is.
    }
}

} // namespace

QString OwnerFormKey(QWidget *frame, const QString &frameClass)
{
    const QWidget *form = OwnerForm(frame);
    // An empty key (no owner form, or the frame is its own form) makes callers skip saving and
    // restoring.
    if (!form || form == frame)
        return {};
    return RegistryKey::root() + form->objectName() + QLatin1Char('\\') + frameClass;
}

void SaveFrameHeight(const QWidget *frame, const QString &key)
{
    // Nothing here catches errors from the store; they reach the caller.
    if (auto reg = RegistryKey::open(key, true))
        reg->writeInteger(kHeight, frame->height());
}

void RestoreFrameHeight(QWidget *frame, const QString &key)
{
    QWidget *pane = splitterPane(frame);
    if (!pane)
        return;
    swallowing([&] {
        const auto reg = RegistryKey::open(key, false);
        if (!reg || !reg->valueExists(kHeight))
            return;
        const int height = reg->readInteger(kHeight);
        auto *splitter = static_cast<QSplitter *>(pane->parentWidget());
        QList<int> sizes = splitter->sizes();
        const int index = splitter->indexOf(pane);
        // A non-positive stored height, a horizontal splitter or a single pane leaves the sizes as
        // they are.
        if (height <= 0 || splitter->orientation() != Qt::Vertical || sizes.size() < 2)
            return;
        // What the pane holds besides the frame (a group box's title) comes on top.
        const int extra = std::max(pane->height() - frame->height(), 0);
        int total = 0;
        for (int size : std::as_const(sizes))
            total += size;
        // Example: sizes {300, 200}, pane index 1, stored height 250, pane 20 px taller than the
        // frame: wanted = min(270, 500) = 270, rest = 230, others = 300, so sizes[0] = 300 * 230 /
        // 300 = 230, giving {230, 270}.
        const int wanted = std::min(height + extra, total);
        const int rest = total - wanted;
        // The other panes share what is left in their present proportions.
        const int others = total - sizes[index];
        for (int i = 0; i < sizes.size(); ++i) {
            // The qint64 product avoids int overflow; when the other panes are all zero-sized, the
            // rest is split evenly among them.
            if (i != index)
                sizes[i] = others > 0 ? int(qint64(sizes[i]) * rest / others)
                                      : rest / int(sizes.size() - 1);
        }
        sizes[index] = wanted;
        splitter->setSizes(sizes);
    });
}

int ReadPaneWidth(const QString &key, const QString &valueName, int fallback)
{
    int width = fallback;
    swallowing([&] {
        const auto reg = RegistryKey::open(key, false);
        if (reg && reg->valueExists(valueName))
            width = qBound(0, reg->readInteger(valueName), 4000);
    });
    return width;
}

void WritePaneWidth(const QString &key, const QString &valueName, int width)
{
    swallowing([&] {
        if (auto reg = RegistryKey::open(key, true))
            reg->writeInteger(valueName, width);
    });
}

FrameLayoutKeeper::FrameLayoutKeeper(QWidget *widget, KeyFunction key, Action restore, Action save)
    : m_keyFunction(std::move(key)), m_restore(std::move(restore)), m_save(std::move(save))
{
    widget->installEventFilter(this);
}

FrameLayoutKeeper::~FrameLayoutKeeper()
{
    // Saving only after a restore means a widget that was never shown does not overwrite the
    // stored layout.
    if (m_restored && !m_key.isEmpty())
        swallowing([this] { m_save(m_key); });
}

bool FrameLayoutKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // Only the first Show restores; the key is computed then, so an object name set after
    // construction is used.
    if (event->type() == QEvent::Show && !m_restored) {
        m_restored = true;
        m_key = m_keyFunction();
        if (!m_key.isEmpty())
            swallowing([this] { m_restore(m_key); });
    }
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<FrameLayoutKeeper> KeepPaneWidth(QSplitter *splitter, const QString &key,
                                                 const QString &valueName, int fallback)
{
    // The second pane takes what is left once the splitter is laid out.
    splitter->setSizes({ReadPaneWidth(key, valueName, fallback), 420});
    // The restore action is empty because the width is applied at once above, and the key is
    // fixed.
    return std::make_unique<FrameLayoutKeeper>(
        splitter, [key] { return key; }, [](const QString &) {},
        [splitter, valueName](const QString &key) {
            // value(0) gives 0 when the splitter has no panes.
            WritePaneWidth(key, valueName, splitter->sizes().value(0));
        });
}

std::unique_ptr<FrameLayoutKeeper> KeepFormLayout(QWidget *form, VeskGrid *grid)
{
    // The key is the root plus the form's object name, read on first Show; a null grid skips the
    // grid layout in both directions.
    return std::make_unique<FrameLayoutKeeper>(
        form, [form] { return RegistryKey::root() + form->objectName(); },
        [form, grid](const QString &key) {
            RestoreFormPlacement(form, key);
            if (grid)
                RestoreGridLayout(grid, key);
        },
        [form, grid](const QString &key) {
            SaveFormPlacement(form, key);
            if (grid)
                SaveGridLayout(grid, key);
        });
}

} // namespace vesk
