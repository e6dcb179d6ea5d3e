/*
 * Declares the empty operation frame, which holds a business, document references and a
 * description on top of TfOperFrame, and the dialog that hosts it. ChangeList and the private
 * helpers are defined in frOperVeskEmpty.cpp.
 */
#pragma once

#include "OperVeskDialog.h"

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace vesk {

class TfBsnSelector;

// The empty operation: a business, a description and the document references, nothing more.
class TfOperVeskEmpty : public TfOperFrame
{
    Q_OBJECT
public:
    explicit TfOperVeskEmpty(QWidget *parent = nullptr);

    void LoadOperation(int id, const OperFlags &flags) override;
    void PushControls() override;
    bool ValidateOperation() override;
    bool SaveOperation() override;
    // The kind right 0 is returned as it is, and the empty operation offers no visa.
    int KindRight() const override { return 0; }
    bool OffersVisa() const override { return false; }

    TfBsnSelector *fBsnSelector = nullptr;
    QLineEdit *edPayBasic = nullptr;
    QLineEdit *edPayAssignment = nullptr;
    QLineEdit *edContract = nullptr;
    QPlainTextEdit *memComment = nullptr;
    QTabWidget *pcMain = nullptr;

protected:
    QString CreationTitle() const override { return QStringLiteral("Создание пустой операции"); }
    QString KindTitle() const override { return QStringLiteral("Пустая операция №"); }
    QStringList ChangeList() override;

private:
    void showRecord();
    void paintRequired();
};

// The dialog "Пустая операция".
class TEmptyOperVesk : public TOperVeskDialog
{
    Q_OBJECT
public:
    explicit TEmptyOperVesk(QWidget *parent = nullptr);
};

} // namespace vesk
