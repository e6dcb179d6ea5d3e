#pragma once

#include "FrameLayoutKeeper.h"
#include "SelectedObj.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace vesk {

class TfVeskEntFrame;

// The generic object selector "Объекты системы": the system objects browser in a dialog
// that tells what is chosen and hands the focused object back.
class TVeskSelectorUn : public QDialog
{
    Q_OBJECT
public:
    explicit TVeskSelectorUn(KindSet kinds, QWidget *parent = nullptr);

    // "Выберите " and the words of the kinds in the set.
    static QString prompt(KindSet kinds);
    // What the lower label reads for the browser's current state.
    QString chosenText() const;

    TfVeskEntFrame *frame() const { return m_frame; }
    QLabel *upperLabel() const { return m_upper; }
    QLabel *lowerLabel() const { return m_lower; }
    QPushButton *okButton() const { return m_ok; }
    // Writes the chosen object into the record.
    void fill(TSelectedObj &selected) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateState();

    KindSet m_kinds;
    TfVeskEntFrame *m_frame = nullptr;
    QLabel *m_upper = nullptr;
    QLabel *m_lower = nullptr;
    QPushButton *m_ok = nullptr;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

// Any object of the kinds in the set from every business open to the user for the function.
bool SelectSysObject(const QVariant &funcCode, TSelectedObj &selected, const QVariant &goodsBlocked,
                     KindSet kinds, int warehouse = -1, quint8 selectionMode = 0);
// The same within one business (-1: as SelectSysObject with no function).
bool SelectSysObjectOfBsn(int business, TSelectedObj &selected, const QVariant &goodsBlocked,
                          KindSet kinds, int warehouse = -1, bool selectionMode = false);

} // namespace vesk
