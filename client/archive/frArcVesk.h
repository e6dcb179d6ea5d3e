#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QDateEdit;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace vesk {

class ClientDataSet;
class TEhGridFilter;
class TfBsnSelector;
class VeskGridEh;

// The archive of operations: every goods line of one business's operations in a date range,
// filtered by kind, visa and any column, with the actions that open, create, copy, correct,
// visa and delete operations and load the accounting system's report. Windows of other
// subsystems reach it only through ShowOperation().
class TfArcVesk : public QWidget
{
    Q_OBJECT
public:
    explicit TfArcVesk(QWidget *parent = nullptr);
    ~TfArcVesk() override;

    // Makes the business current: shows it in the selector, shows the columns of its extra
    // values, and at the first call opens the list. Another business leaves the list closed
    // until "Обновить". Raises VeskError when the server refuses.
    void SetBusiness(const QVariant &businessId);
    const QVariant &businessId() const { return m_business; }
    // Reopens the list for the period and puts the cursor on the operation (-1: the current).
    void Refresh(int operationId = -1);
    // The text the kind and visa menus filter by ("(1=1) AND (OperVid<>201) ...").
    QString kindVisaFilter() const;

    ClientDataSet *cdsVeskList = nullptr; // child
    ClientDataSet *cdsExtDataDict = nullptr; // child
    VeskGridEh *RxDBGrid1 = nullptr;
    TEhGridFilter *gridFilter = nullptr;
    QDateEdit *dtFrom = nullptr;
    QDateEdit *dtTo = nullptr;
    TfBsnSelector *bsnSelector = nullptr;
    QToolButton *btnOperKinds = nullptr;
    QToolButton *btnViza = nullptr;
    QMenu *pmOperFilter = nullptr;
    QMenu *pmViza = nullptr;
    QToolBar *toolBar = nullptr;
    QList<QLabel *> statusPanels;

    QAction *aNewWH = nullptr, *aNewFin = nullptr, *aNewZac = nullptr, *aNewEmpty = nullptr;
    QAction *aNewRez = nullptr, *aMakeRez = nullptr, *aOperByRez = nullptr;
    QAction *aNewCorHW = nullptr, *aNewCorFin = nullptr, *aNewCorOffset = nullptr;
    QAction *aNewCor = nullptr, *aNewCopyOper = nullptr, *aProperty = nullptr;
    QAction *aDelete = nullptr, *aSetViza = nullptr, *aUnSetViza = nullptr;
    QAction *aRefreshe = nullptr, *aGreedToExcel = nullptr, *aSettings = nullptr;
    QAction *aCopySel = nullptr, *aExportAll = nullptr, *aExportSelected = nullptr;
    QAction *aImport = nullptr, *aGetRep = nullptr;
    QAction *aOperDocs = nullptr; // the documents of the focused operation
    // The kind and visa menu items, by their stored names ("miWH" ... "miAll").
    QList<QAction *> filterItems;

private:
    void createData();
    void createActions();
    void createLayout();
    void setupGrid();
    void restoreFilterItems();
    void saveFilterItems() const;
    void applyKindVisaFilter();
    void updateActions();
    void updateStatus();
    void showExtraColumns();
    int currentId() const;
    int currentKind() const;
    // Runs a launch function; when it saved, reloads and shows the operation it returns.
    void launch(const std::function<bool(int &)> &edit);
    void deleteOperation();
    void setVisa();
    void removeVisa();
    void copySelection();
    void loadReport();
    void exportToExcel();
    void settings();

    QVariant m_business; // Null until set
    bool m_opened = false;
    int m_lastClickedColumn = -1;
};

} // namespace vesk
