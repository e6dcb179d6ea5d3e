#pragma once

#include "OperVeskDialog.h"
#include "fOperVeskBase.h"

#include <QHash>

class QAction;
class QToolBar;

namespace vesk {

class VeskGridEh;

// The warehouse operation and the reservation of goods: goods lines between an own
// warehouse or manufacturing unit and a foreign object, priced in the operation currency
// and optionally offset line by line in a second one. Shipping a reservation is a copy of it
// opened without the reserve flag.
class TfOperVeskWare : public TfOperVeskBase
{
    Q_OBJECT
public:
    explicit TfOperVeskWare(QWidget *parent = nullptr);

    bool ValidateOperation() override;
    int KindRight() const override { return 1; }
    void PushControls() override;

    ClientDataSet *cdsVeskWare() const { return m_lines; }
    VeskGridEh *grdWare() const { return m_grid; }
    // True while every line has the measure of the first one.
    bool SameMeasure() const { return m_sameMeasure; }
    // The sum of the line sums.
    double TotalSumm() const;

    QAction *aAddWare = nullptr;
    QAction *aDelWare = nullptr;
    QAction *aWareSum = nullptr;
    QAction *aClearWare = nullptr;

    void ChooseOwnObject();
    void ChooseForeignObject();
    // Adds goods, or replaces the goods of the current line.
    void AddGoods(bool replace);
    void ChangeMeasure();
    void EnterGoodsSum();
    void RemoveGoods();
    void ClearGoods();

    // Grid columns.
    enum Column { ColNumb, ColName, ColAmount, ColMeasure, ColPrice, ColSum, ColOffset };

protected:
    QString CreationTitle() const override;
    QString KindTitle() const override;
    int NewKind() const override { return m_flags.reserve ? 201 : 1; }
    QStringList ChangeList() override;
    bool DetailChanges() const override;
    ClientDataSet *DetailRows() const override { return m_lines; }
    void PrepareSave() override;
    void LoadDetails() override;
    void CopyDetails() override;
    void DisableInputs() override;
    void PaintOwnRequired() override;
    // An outgoing movement that leaves less than nothing of a goods item is saved only when
    // the user says so.
    bool ConfirmConsequences() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openLines(int id);
    void deleteAllLines();
    void linesChanged();
    void setColumns();
    void updateFooters();
    void updateActions();
    void followOffsetting();
    void applyReservationRules();
    bool isReservation() const;
    // What the operation will leave negative at its warehouse, one paragraph per goods item.
    QStringList negativeRemainders() const;

    ClientDataSet *m_lines = nullptr;
    VeskGridEh *m_grid = nullptr;
    QToolBar *m_tools = nullptr;
    QWidget *m_currencies = nullptr;
    bool m_sameMeasure = true;
    QString m_footerMeasure;
    qint64 m_loadedKind = -1;
    int m_loadedId = -1;
    // What the stored operation takes out of its warehouse (base measure by goods): the
    // remainders the server reports already count it.
    QVariant m_storedWarehouse;
    QHash<qint64, double> m_storedTaken;
    std::unique_ptr<FrameLayoutKeeper> m_gridLayout; // last: it saves while the rest exists
};

// The dialog "Складская операция".
class TWareOperVesk : public TOperVeskDialog
{
    Q_OBJECT
public:
    explicit TWareOperVesk(QWidget *parent = nullptr);
};

} // namespace vesk
