#pragma once

#include <QDialog>

class QLabel;
class QHBoxLayout;

namespace vesk {

// What every input box shares: a label, one editor beside it, "OK" (default) and "Отмена".
// OK closes the box only when the box's check passes; a failed check has told the user and
// put the focus back into the editor.
class InputBoxBase : public QDialog
{
    Q_OBJECT
public:
    explicit InputBoxBase(QWidget *owner);

    // Empty texts keep the box's own caption and label.
    void setTexts(const QString &caption, const QString &label);
    QLabel *label() const { return m_label; }
    void accept() override;

protected:
    // The editor has the keyboard as soon as the box opens.
    void showEvent(QShowEvent *event) override;
    // Places the editor after the label; called once by the concrete box.
    void setEditor(QWidget *editor);
    // True when the value may be taken.
    virtual bool check() = 0;
    // Shows an error box about the editor's value and focuses the editor.
    void refuse(const QString &caption, const QString &text);

private:
    QLabel *m_label = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_editor = nullptr;
};

} // namespace vesk
