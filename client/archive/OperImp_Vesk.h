#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vesk {

class ClientDataSet;
class TfBsnSelector;

// The import of operations: an exchange file is read, checked whole and its operations created
// anew in the business the user chooses, all in one server transaction, so a refusal leaves
// nothing of the file behind. An ordinary top-level window that stays open after an import;
// each command opens a new one.
class TOperImp_Vesk : public QWidget
{
    Q_OBJECT
public:
    explicit TOperImp_Vesk(QWidget *parent = nullptr);

    // "Импортировать".
    void import();

    TfBsnSelector *bsnSelector = nullptr;
    QLineEdit *edFile = nullptr;
    QToolButton *btnBrowse = nullptr;
    QPushButton *btnImport = nullptr;
    QPushButton *btnExit = nullptr;
    QPlainTextEdit *mmNumbers = nullptr; // the ids of the operations created
    ClientDataSet *cdsImport = nullptr;  // child: the file's rows

private:
    void browse();
};

// Creates the window and shows it; when that fails the window is destroyed and the error
// raised again.
TOperImp_Vesk *ImportOperations();

} // namespace vesk
