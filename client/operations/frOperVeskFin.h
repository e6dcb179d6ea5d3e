#pragma once

#include "OperVeskDialog.h"
#include "fOperVeskBase.h"

class QGroupBox;

namespace vesk {

// The financial operation: money between an own account and a foreign account or
// representative, optionally offset in a second currency with its own sum.
class TfOperVeskFin : public TfOperVeskBase
{
    Q_OBJECT
public:
    explicit TfOperVeskFin(QWidget *parent = nullptr);

    bool ValidateOperation() override;
    int KindRight() const override { return 2; }

    QLineEdit *edSum = nullptr;
    QLineEdit *edSummSys = nullptr;
    QGroupBox *gbOffset = nullptr;

    void ChooseAccount();
    void ChooseForeignObject();

protected:
    QString CreationTitle() const override
    {
        return QStringLiteral("Создание финансовой операции");
    }
    QString KindTitle() const override { return QStringLiteral("Финансовая операция №"); }
    int NewKind() const override { return 2; }
    QStringList ChangeList() override;
    void LoadDetails() override;
    void DisableInputs() override;
    void PaintOwnRequired() override;
    void PushOwn() override;

private:
    void followOffsetting();
};

// The dialog "Финансовая операция".
class TOperFinVesk : public TOperVeskDialog
{
    Q_OBJECT
public:
    explicit TOperFinVesk(QWidget *parent = nullptr);
};

} // namespace vesk
