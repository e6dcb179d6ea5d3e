#pragma once

#include <QDialog>
#include <QVariant>

class QPushButton;

namespace vesk {

class TfWareProp;

// The goods dialog: the goods frame, the "Код" button and OK/Cancel; OK checks, confirms the
// changes and saves, staying open when a check fails.
class TWareProp : public QDialog
{
    Q_OBJECT
public:
    TWareProp(const QVariant &category, const QVariant &id, const QVariant &business,
              QWidget *parent = nullptr);

    TfWareProp *frame() const { return m_frame; }
    QPushButton *btnOk = nullptr;
    QPushButton *btnCode = nullptr;

private:
    void onOk();

    TfWareProp *m_frame = nullptr;
};

// Opens the goods dialog (id -1: a new item of the category); true with the id written
// when the item was saved.
bool EditGoods(const QVariant &category, QVariant &id, const QVariant &business,
               QWidget *owner = nullptr);

} // namespace vesk
