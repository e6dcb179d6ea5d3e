#pragma once

#include "OperVeskDialog.h"
#include "fOperVeskBase.h"

namespace vesk {

// The offset operation: a sum in one currency settled with a representative, without an own
// object and without an essence (always a settlement).
class TfOperVeskOffset : public TfOperVeskBase
{
    Q_OBJECT
public:
    explicit TfOperVeskOffset(QWidget *parent = nullptr);

    bool ValidateOperation() override;
    int KindRight() const override { return 4; }

    QLineEdit *edSum = nullptr;

    void ChooseRepresentative();

protected:
    QString CreationTitle() const override { return QStringLiteral("Создание взаимозачета"); }
    QString KindTitle() const override { return QStringLiteral("Взаимозачет №"); }
    int NewKind() const override { return 4; }
    bool UsesMirror() const override { return false; }
    QStringList ChangeList() override;
    void LoadDetails() override;
    void DisableInputs() override;
    void PaintOwnRequired() override;
    void PushOwn() override;
};

// The dialog "Взаимозачет".
class TOffsetOperVesk : public TOperVeskDialog
{
    Q_OBJECT
public:
    explicit TOffsetOperVesk(QWidget *parent = nullptr);
};

} // namespace vesk
