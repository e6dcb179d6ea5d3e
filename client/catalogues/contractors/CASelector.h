#pragma once

#include "FrameLayoutKeeper.h"
#include "SelectedObj.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace vesk {

class TfCaNavigator;

// Chooses a contractor in a contractors navigator.
class TCASelector : public QDialog
{
    Q_OBJECT
public:
    explicit TCASelector(QWidget *parent = nullptr);

    TfCaNavigator *navigator() const { return m_navigator; }
    QPushButton *okButton() const { return m_ok; }
    QLabel *chosenLabel() const { return m_chosen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void contractorChanged();

    TfCaNavigator *m_navigator = nullptr;
    QPushButton *m_ok = nullptr;
    QLabel *m_chosen = nullptr;
    std::unique_ptr<FrameLayoutKeeper> m_layout; // last: it saves while the rest exists
};

// Runs the contractor selection starting on the record's object (a Null business: every
// business open to the user for the function); true on OK with ObjId, ObjName, Kind 5 and the
// chosen contractor's BsnId and BsnName set.
bool SelectContractor(TSelectedObj &selected, const QVariant &business, const QVariant &funcCode,
                      const QVariant &disabled, QWidget *parent = nullptr);

} // namespace vesk
