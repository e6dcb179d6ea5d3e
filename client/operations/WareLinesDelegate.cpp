/*
 * Item delegate for the goods-lines grid. m_columns names the number, row-number, priced, offset
 * and button columns. m_offsetting is asked on each paint and edit, and decides whether the priced
 * or the offset columns are greyed. Number cells are edited in a plain QLineEdit whose "." key is
 * remapped, and are written back as doubles or Null. Every commit then calls m_posted. Zero
 * numbers are drawn bold and red inside a red frame. Button columns draw a "..." button and emit
 * buttonClicked on a left release over it.
 */
#include "WareLinesDelegate.h"

#include "DataSetModel.h"
#include "FormatTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace vesk {

WareLinesDelegate::WareLinesDelegate(Columns columns, std::function<bool()> offsetting,
                                     std::function<void()> posted, QObject *parent)
    : QStyledItemDelegate(parent), m_columns(std::move(columns)),
      m_offsetting(std::move(offsetting)), m_posted(std::move(posted))
{
}

QRect WareLinesDelegate::buttonRect(const QRect &cell)
{
    // The button is at most 18 pixels wide. Example: a cell from x=100 to x=199 gives a button
    // from x=182 to x=199, and a 10-pixel cell is all button.
    const int width = qMin(18, cell.width());
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

bool WareLinesDelegate::isZero(const QModelIndex &index) const
{
    const QVariant raw = index.data(DataSetModel::RawValueRole);
    // Null or missing values are never flagged as zero.
    if (!raw.isValid() || raw.isNull())
        return false;
    if (m_columns.numbers.contains(index.column()))
        return raw.toDouble() == 0;
    // The offset column counts as zero only while offsetting.
    return index.column() == m_columns.offset && m_offsetting() && raw.toDouble() == 0;
}

void WareLinesDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The row-number column always shows the row position plus one, whatever the data holds.
    if (index.column() == m_columns.number)
        option->text = QString::number(index.row() + 1);
    const bool offsetting = m_offsetting();
    // While offsetting, the priced columns are greyed; otherwise the offset column is.
    const bool inactive = (offsetting && m_columns.priced.contains(index.column()))
        || (!offsetting && index.column() == m_columns.offset);
    if (inactive)
        option->palette.setColor(QPalette::Text,
                                 option->palette.color(QPalette::Disabled, QPalette::Text));
    // The zero style comes after the greying, so red wins on an inactive cell.
    if (isZero(index)) {
        option->font.setBold(true);
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
    }
}

void WareLinesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    // The text area stops before the button, so text never runs under it.
    if (m_columns.buttons.contains(index.column()))
        cell.rect.setRight(buttonRect(option.rect).left() - 1);
    QStyledItemDelegate::paint(painter, cell, index);
    if (isZero(index)) {
        painter->save();
        painter->setPen(Qt::red);
        // The frame is inset so all four sides fall inside the cell.
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
    if (m_columns.buttons.contains(index.column())) {
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
}

bool WareLinesDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only a left release over the button is taken; a click elsewhere in the cell goes to the
    // default handling.
    if (event->type() == QEvent::MouseButtonRelease
        && m_columns.buttons.contains(index.column())) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT buttonClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *WareLinesDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    if (!isNumberColumn(index.column()))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    // The delegate filters the editor's keys for the separator mapping; const_cast is needed
    // because createEditor is const.
    editor->installEventFilter(const_cast<WareLinesDelegate *>(this));
    return editor;
}

bool WareLinesDelegate::isNumberColumn(int column) const
{
    return m_columns.numbers.contains(column) || column == m_columns.offset;
}

void WareLinesDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || !isNumberColumn(index.column()))
        return QStyledItemDelegate::setEditorData(editor, index);
    const QVariant raw = index.data(DataSetModel::RawValueRole);
    // Null shows as an empty editor. The text is selected so that typing replaces it.
    edit->setText(!raw.isValid() || raw.isNull() ? QString()
                                                 : FormatFloat(QString(), raw.toDouble()));
    edit->selectAll();
}

bool WareLinesDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // A "." typed into a number becomes the decimal separator the numbers are read with.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QChar separator = formatSettings().decimalSeparator;
        // The key is remapped only when the separator is not already ".".
        if (key->text() == QStringLiteral(".") && separator != QLatin1Char('.')) {
            if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
                edit->insert(separator);
                // The event is consumed, so the "." itself is not inserted as well.
                return true;
            }
        }
    }
    // Other keys go to the base filter, which handles commit and close keys such as Tab, Enter and
    // Esc.
    return QStyledItemDelegate::eventFilter(watched, event);
}

void WareLinesDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (edit && isNumberColumn(index.column())) {
        const QString text = edit->text().trimmed();
        // An empty editor stores Null rather than 0, so the cell is not flagged as zero.
        model->setData(index, text.isEmpty() ? QVariant() : QVariant(StrToFloatClean(text)));
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    // m_posted runs after every commit, number column or not.
    m_posted();
}

} // namespace vesk
