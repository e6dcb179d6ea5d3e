#pragma once

#include <QDialog>
#include <QVariant>

namespace vesk {

class TfReprProp;

// The representative dialog: the representative's pages, OK only after their checks pass.
class TReprProp : public QDialog
{
    Q_OBJECT
public:
    explicit TReprProp(QWidget *parent = nullptr);

    TfReprProp *frame() const { return m_frame; }
    void accept() override;

protected:
    // Hosts the given pages (taken over).
    TReprProp(TfReprProp *frame, QWidget *parent);

private:
    TfReprProp *m_frame = nullptr;
};

// Creates (id -1) or edits a representative; true when saved, with the id and contractor
// written back.
bool EditRepresentative(QVariant &id, QVariant &contractor, const QVariant &business,
                        QWidget *parent = nullptr);

} // namespace vesk
