#pragma once

#include "Dialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

namespace vesk::test {

// Answers the workstation's dialogs in a test: records every message box and answers it from
// a queue (default: its default button, else OK); modal dialogs are run by queued functions
// (none queued: the dialog is cancelled). Installs itself for its lifetime.
class ScriptedDialogs : public DialogHandler
{
public:
    struct Message
    {
        QMessageBox::Icon icon;
        QString caption;
        QString text;
    };
    using DialogScript = std::function<int(QDialog &)>;

    ScriptedDialogs() { m_previous = Dialogs::setHandler(this); }
    ~ScriptedDialogs() override { Dialogs::setHandler(m_previous); }

    QList<Message> messages;
    QList<QMessageBox::StandardButton> answers;
    QList<DialogScript> dialogScripts;
    QStringList fileNames;
    QStringList fileFolders; // the folder each file dialog was asked to start in
    QStringList dialogsRun; // object names of the modal dialogs asked for
    int beeps = 0;

    QStringList texts() const
    {
        QStringList list;
        for (const Message &m : messages)
            list.append(m.text);
        return list;
    }

    QMessageBox::StandardButton message(QWidget *, QMessageBox::Icon icon, const QString &caption,
                                        const QString &text, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        messages.append({icon, caption, text});
        if (!answers.isEmpty())
            return answers.takeFirst();
        return defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : defaultButton;
    }
    int execDialog(QDialog &dialog) override
    {
        dialogsRun.append(dialog.objectName());
        if (dialogScripts.isEmpty())
            return QDialog::Rejected;
        return dialogScripts.takeFirst()(dialog);
    }
    QString openFileName(QWidget *, const QString &, const QString &dir,
                         const QString &) override
    {
        fileFolders.append(dir);
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    void beep() override { ++beeps; }

private:
    DialogHandler *m_previous = nullptr;
};

} // namespace vesk::test
