#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace vesk {

// How the goods lines look and are typed into: the line number, the "..." buttons of the
// name and measure cells, zero quantities and prices in red, the columns that do not count
// in grey, "." typed as the decimal separator, and an edited line posted once.
class WareLinesDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Columns
    {
        int number = -1;
        QList<int> buttons;  // cells with a "..." button
        QList<int> numbers;  // number inputs, red when 0
        int offset = -1;     // red when 0 only while offsetting
        QList<int> priced;   // grey while offsetting
    };
    WareLinesDelegate(Columns columns, std::function<bool()> offsetting,
                      std::function<void()> posted, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    static QRect buttonRect(const QRect &cell);

Q_SIGNALS:
    void buttonClicked(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool isZero(const QModelIndex &index) const;
    bool isNumberColumn(int column) const;

    Columns m_columns;
    std::function<bool()> m_offsetting;
    std::function<void()> m_posted;
};

} // namespace vesk
