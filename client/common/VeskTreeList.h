#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTreeWidget>
#include <memory>
#include <optional>

class QPagedPaintDevice;

namespace vesk {

class TDBObj;

// A band: a caption over a run of columns, left to right in column order.
struct TreeBand
{
    QString caption;
    int columnCount = 1;
    QColor colour; // invalid: the header's own
};

// The tree list: a tree with columns whose nodes may carry a catalogue object. The tree owns
// the objects of its nodes and frees them with the nodes. It may show bands over its column
// titles, a footer under the columns with the sum of each chosen column over the top nodes
// (which carry the totals of their branches), and masked number columns whose cells keep the
// number and show it through a format. It prints itself on pages with a title on each.
class VeskTreeList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit VeskTreeList(QWidget *parent = nullptr);
    ~VeskTreeList() override;

    // Adds a node under parent (nullptr: at the top) and gives it the object.
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QStringList &texts,
                             std::unique_ptr<TDBObj> object = {});
    TDBObj *nodeObject(const QTreeWidgetItem *node) const;
    // Removes every node and frees their objects.
    void clearNodes();
    // The first node, depth first, whose object has this id.
    QTreeWidgetItem *findNodeById(const QVariant &id) const;

    // Bands; none hides the band row.
    void setBands(const QList<TreeBand> &bands);
    const QList<TreeBand> &bands() const { return m_bands; }
    // The band a column is under; -1 for none.
    int bandOfColumn(int column) const;

    // A number column shown through a format ("0.##", "0.00"): cells keep the number, Null
    // shows nothing. An empty format makes the column plain again.
    void setColumnMask(int column, const QString &format);
    bool isColumnMasked(int column) const { return m_masks.contains(column); }
    // Sets a cell: in a masked column the number and its formatted text, else the text.
    void setNodeValue(QTreeWidgetItem *node, int column, const QVariant &value);
    // What a cell holds: the number of a masked cell, the text of any other.
    QVariant nodeValue(const QTreeWidgetItem *node, int column) const;

    // The footer row and the columns whose footer shows their sum.
    void setFooterVisible(bool visible);
    bool footerVisible() const { return m_footerVisible; }
    void setColumnFooterSum(int column, bool sum);
    // The sum a column's footer shows; none when the column has no footer sum.
    std::optional<double> footerSum(int column) const;
    QString footerText(int column) const;

    // Prints every node, expanded or not, on pages of the device: the title (its lines) on top
    // of each page, then the bands and the column titles, the rows and at the end the footer;
    // the page number at the bottom. Colours of rows are left out. Answers the page count.
    int print(QPagedPaintDevice &device, const QString &title) const;

protected:
    void updateGeometries() override;

private:
    class Footer;
    std::vector<std::unique_ptr<TDBObj>> m_objects;
    QList<TreeBand> m_bands;
    QHash<int, QString> m_masks;
    QSet<int> m_footerSums;
    bool m_footerVisible = false;
    Footer *m_footer = nullptr; // child
};

} // namespace vesk
