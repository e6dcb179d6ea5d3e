#pragma once

#include <QDialog>
#include <QVariant>

class QPushButton;

namespace vesk {

class TfWareCtgProp;

// The goods category dialog: the category frame with OK and Cancel; OK checks, confirms the
// changes and saves, staying open when any step fails.
class TWareCtgProp : public QDialog
{
    Q_OBJECT
public:
    TWareCtgProp(const QVariant &id, const QVariant &business, const QVariant &parentId,
                 QWidget *parent = nullptr);

    TfWareCtgProp *frame() const { return m_frame; }
    QPushButton *btnOk = nullptr;

private:
    void onOk();

    TfWareCtgProp *m_frame = nullptr;
};

// Opens the category dialog (id -1: new, under the parent); true with the id written when
// the category was saved.
bool EditCategory(QVariant &id, const QVariant &business, const QVariant &parentId,
                  QWidget *owner = nullptr);

} // namespace vesk
