#pragma once

#include <QVariant>
#include <QWidget>

class QAction;
class QLabel;
class QPagedPaintDevice;
class QTreeWidgetItem;

namespace vesk {

class ClientDataSet;
class VeskTreeList;

// The goods of one warehouse as the tree of their categories with quantities, sums, average
// prices and open reserves (the server's dsMovGoods). Rows whose stock falls short of the
// reserve by more than 50 are red on screen. Prints through a preview, exports the tree or a
// branch to Excel, finds goods and keeps the focused row over a refresh.
class TfMov_GoodsVesk : public QWidget
{
    Q_OBJECT
public:
    // The tree's columns.
    enum Column {
        colName,
        colCurrency,
        colMeasure,
        colAmount,
        colSum,
        colAvgPrice,
        colAmountRez,
        colSumRez,
        colDelta,
        ColumnCount
    };
    // The markers of a row part that is missing.
    static constexpr int NoId = -13;

    explicit TfMov_GoodsVesk(QWidget *parent = nullptr);
    ~TfMov_GoodsVesk() override;

    // Opens the list of the warehouse (Null: an empty tree) for its business.
    void Open(const QVariant &warehouse, const QVariant &business, bool showNull);
    // Opens the list again with the remembered values and goes back to the focused row.
    void Refresh();
    // Focuses, expands and shows the first row with the goods and category ids (NoId: any).
    bool FocusRow(qint64 goods, qint64 category);
    // "Поиск": the goods finder of the business; the chosen goods is focused.
    void FindGoods();
    void Preview();
    void Print();
    // "В Excel" and "Экспортировать ветку".
    void ExportAll();
    void ExportBranch();
    // Lays the tree out on the device's pages; answers the page count.
    int PrintTo(QPagedPaintDevice &device) const;

    // The title of the printout, above the information line.
    QString reportTitle() const { return m_title; }
    void setReportTitle(const QString &title) { m_title = title; }
    void setInfo(const QString &text);
    QString info() const;

    // The ids of a node: the goods (NoId on a category) and the tree key.
    static qint64 goodsOf(const QTreeWidgetItem *node);
    static qint64 keyOf(const QTreeWidgetItem *node);

    const QVariant &warehouse() const { return m_warehouse; }
    const QVariant &business() const { return m_business; }

    ClientDataSet *cdsMovGoods = nullptr; // child
    VeskTreeList *dxDBTreeList1 = nullptr;
    QLabel *lbInfo = nullptr;
    QAction *aRefresh = nullptr;
    QAction *aPreview = nullptr;
    QAction *aPrint = nullptr;
    QAction *aExcel = nullptr;
    QAction *aExportBranch = nullptr;
    QAction *aExpandBranch = nullptr;
    QAction *aCollapseBranch = nullptr;
    QAction *aExpandAll = nullptr;
    QAction *aCollapseAll = nullptr;
    QAction *aFind = nullptr;

private:
    void fillTree();
    void updateActions();
    QString layoutKey() const;

    QVariant m_warehouse;
    QVariant m_business;
    bool m_showNull = true;
    QString m_title = QStringLiteral("Состояние склада");
};

} // namespace vesk
