#pragma once

#include <QDialog>
#include <QVariant>

namespace vesk {

class TfCntrAgentProp;

// The contractor dialog: the contractor's pages, OK only after their checks pass.
class TCntrAgentProp : public QDialog
{
    Q_OBJECT
public:
    explicit TCntrAgentProp(QWidget *parent = nullptr);

    TfCntrAgentProp *frame() const { return m_frame; }
    void accept() override;

private:
    TfCntrAgentProp *m_frame = nullptr;
};

// Creates (id -1) or edits a contractor; true when saved, with id and business written back.
bool EditContractor(QVariant &id, QVariant &business, bool isOwn, const QVariant &group,
                    QWidget *parent = nullptr);

} // namespace vesk
