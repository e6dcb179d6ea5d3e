#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSplitter;
class QWidget;

// Where frames keep their layout: under the form they sit on, restored the first time they
// are shown and saved when they go. The settings store failing never breaks a window.
namespace vesk {

// root + the name of the form the frame sits on (OwnerForm) + "\" + the frame's class name;
// empty for a frame that is a window of its own or sits on no form.
QString OwnerFormKey(QWidget *frame, const QString &frameClass);

// "Height" under the key: the frame's height. Restoring sizes the splitter pane that holds
// the frame to fit it; a frame that sits in no splitter keeps what its layout gives it.
void SaveFrameHeight(const QWidget *frame, const QString &key);
void RestoreFrameHeight(QWidget *frame, const QString &key);

// A pane width kept as an integer value under the key: the stored width when there is a
// sound one, the fallback otherwise; writing never throws.
int ReadPaneWidth(const QString &key, const QString &valueName, int fallback);
void WritePaneWidth(const QString &key, const QString &valueName, int width);

// Watches a widget: the first time it is shown, restore() runs with the widget's key; when the
// keeper is destroyed (make it the last member of the widget's class, so the widget's
// children still exist) save() runs with the same key. Nothing runs for an empty key or for a
// widget never shown; store errors are swallowed in both directions.
class FrameLayoutKeeper : public QObject
{
public:
    using KeyFunction = std::function<QString()>;
    using Action = std::function<void(const QString &key)>;

    FrameLayoutKeeper(QWidget *widget, KeyFunction key, Action restore, Action save);
    ~FrameLayoutKeeper() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyFunction m_keyFunction;
    Action m_restore;
    Action m_save;
    QString m_key;
    bool m_restored = false;
};

class VeskGrid;

// The width of the splitter's first pane, kept as an integer value under the key: set from the
// stored width (or the fallback) at once, written back when the keeper goes if the splitter
// was ever shown (a page never opened keeps the user's width).
std::unique_ptr<FrameLayoutKeeper> KeepPaneWidth(QSplitter *splitter, const QString &key,
                                                 const QString &valueName, int fallback);

// A form's placement, and its grid's layout when it has one, kept under root + the form's name.
std::unique_ptr<FrameLayoutKeeper> KeepFormLayout(QWidget *form, VeskGrid *grid = nullptr);

} // namespace vesk
