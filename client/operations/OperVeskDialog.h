#pragma once

#include "FrameLayoutKeeper.h"
#include "OperFrame.h"

#include <QDialog>

class QPushButton;

namespace vesk {

// The modal dialog around an operation editor: "OK" checks, confirms and saves while the
// dialog is still open (a refused save keeps it open with everything typed), "Завизировать"
// does the same and closes with VisaResult, "Отмена" and Esc ask before dropping changes.
class TOperVeskDialog : public QDialog
{
    Q_OBJECT
public:
    // The modal result of "Завизировать".
    static constexpr int VisaResult = 2;

    // The dialog owns the frame.
    TOperVeskDialog(TfOperFrame *frame, const QString &name, const QString &caption,
                    QWidget *parent = nullptr);
    ~TOperVeskDialog() override;

    // Loads the operation; a user who may only look gets it read-only.
    void Init(int id, const OperFlags &flags);
    // Saves through the frame; true when saved or when nothing changed.
    bool Save();
    int CurrentId() const { return m_frame->CurrentId(); }

    TfOperFrame *frame() const { return m_frame; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *visaButton() const { return m_visa; }
    QPushButton *cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    bool confirmAndSave();
    void visa();

    TfOperFrame *m_frame = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_visa = nullptr;
    QPushButton *m_cancel = nullptr;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

} // namespace vesk
