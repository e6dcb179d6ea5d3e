#pragma once

#include "RowLookDelegate.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace vesk {

class ClientDataSet;
class FrameStatus;
class TfWareCtgTree;
class VeskGrid;

// The goods of a business: the category tree, the goods of the selected leaf category, the
// focused item's remainders by warehouse (with reserves) and the search by code.
class TfWare : public QWidget
{
    Q_OBJECT
public:
    explicit TfWare(QWidget *parent = nullptr);
    ~TfWare() override;

    void OpenGoods(const QVariant &goodsId, const QVariant &business,
                   const QVariant &blockedFilter);
    void OpenGoodsForWarehouse(const QVariant &goodsId, const QVariant &business,
                               const QVariant &blockedFilter, const QVariant &warehouse);
    bool LocateGoods(const QVariant &goodsId);
    // The search by code as the search button runs it.
    void SearchByCode(const QString &code);

    QVariant focusedGoodsId() const;
    QString focusedGoodsName() const;
    QVariant currentCategory() const;
    QVariant currentBusiness() const;

    // The goods id a code stands for when the server knows no goods with it: the last five
    // characters of a code longer than eight; Null when there is none.
    static QVariant goodsIdFromCodeTail(const QString &code);
    // Fills Flag, DeltaRez and Delta of the current remainders row.
    static void calcRemainder(ClientDataSet &rows, const QVariant &preferredWarehouse);
    RowLook remainderLook(int row) const;

    TfWareCtgTree *categoryTree() const { return m_tree; }
    ClientDataSet *goods() const { return m_goods; }
    ClientDataSet *remainders() const { return m_remainders; }
    VeskGrid *goodsGrid() const { return m_goodsGrid; }
    VeskGrid *remaindersGrid() const { return m_remaindersGrid; }
    QComboBox *codeCombo() const { return m_code; }
    QLineEdit *nameFilter() const { return m_nameFilter; }
    QListWidget *subCategories() const { return m_subCategories; }
    bool goodsPageShown() const;
    // Reopens the remainders now instead of when the re-armed delay runs out.
    void reloadRemaindersNow();

    QAction *aNewWare = nullptr;
    QAction *aPropWare = nullptr;
    QAction *aRefresheWare = nullptr;
    QAction *aGreedToExcel = nullptr;
    QAction *aReserveDetails = nullptr;
    QAction *aFindByName = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onCategoryChanged();
    void loadGoods(const QVariant &keepId);
    void goodsChanged();
    void updateActions();
    void newGoods();
    void editGoods();
    void findByName();
    void showReserve();
    void readLayout();
    void writeLayout() const;

    TfWareCtgTree *m_tree = nullptr;
    QSplitter *m_splitter = nullptr;
    QSplitter *m_rightSplitter = nullptr;
    QStackedWidget *m_pages = nullptr;
    QListWidget *m_subCategories = nullptr;
    QLineEdit *m_nameFilter = nullptr;
    QComboBox *m_code = nullptr;
    QToolBar *m_toolBar = nullptr;
    ClientDataSet *m_goods = nullptr;
    ClientDataSet *m_remainders = nullptr;
    VeskGrid *m_goodsGrid = nullptr;
    VeskGrid *m_remaindersGrid = nullptr;
    QTimer *m_remaindersTimer = nullptr;
    FrameStatus *m_status = nullptr; // child
    QVariant m_business;
    QVariant m_category = -1;
    QVariant m_blockedFilter;
    QVariant m_warehouse;
    QString m_layoutKey; // empty until the layout was read on a form
    bool m_everShown = false;
};

} // namespace vesk
