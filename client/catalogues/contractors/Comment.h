#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;

namespace vesk {

// Edits one comment: its text, limited in length, and its type (undefined, positive, negative).
class TComment : public QDialog
{
    Q_OBJECT
public:
    // A type of -13 hides the type choice.
    TComment(int type, const QString &text, int maxLength, QWidget *parent = nullptr);

    int type() const;
    QString text() const;
    QPlainTextEdit *memo() const { return m_memo; }
    QButtonGroup *types() const { return m_types; }

    void accept() override;

private:
    QPlainTextEdit *m_memo = nullptr;
    QButtonGroup *m_types = nullptr;
    QGroupBox *m_typeBox = nullptr;
    int m_maxLength;
};

// Runs the comment dialog; true on OK with the type and text written back.
bool EditComment(int &type, QString &text, int maxLength, QWidget *parent = nullptr);

} // namespace vesk
