#include "MarkerCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace vesk {

namespace {

// The height of one line of the standard font, in points; measured heights are scaled to it.
constexpr double kLineHeight = 12.75;

} // namespace

MarkerCanvas::MarkerCanvas()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            m_dpi = qRound(screen->logicalDotsPerInchY());
    }
}

double MarkerCanvas::wantedHeight(const sheet::CellFont &font, double widthPoints,
                                  const QString &text) const
{
    if (!isValid())
        return 0;
    QFont f(font.name);
    f.setPointSizeF(font.size > 0 ? font.size : 10);
    f.setBold(font.bold);
    const QFontMetrics metrics(f);
    const int widthPixels = int(widthPoints * m_dpi) / 72;
    const QRect box(0, 0, std::max(widthPixels, 1), 1 << 20);
    const int textHeight = metrics.boundingRect(box, Qt::TextWordWrap, text.trimmed()).height();
    const int letterHeight = metrics.boundingRect(box, Qt::TextWordWrap, QStringLiteral("W"))
                                 .height();
    if (textHeight == letterHeight || letterHeight <= 0)
        return 0;
    return textHeight * kLineHeight / letterHeight;
}

void MarkerCanvas::fitRow(sheet::TemplateWorkbook &book, sheet::CellPos pos,
                          const QString &text) const
{
    if (!isValid())
        return;
    double width = 0;
    if (const auto area = book.mergeArea(pos)) {
        // The width of a merged cell is that of all its columns (once each, however many
        // rows the area spans).
        for (int column = area->left; column <= area->right; ++column)
            width += book.columnWidth(column);
    } else {
        width = book.columnWidth(pos.column);
    }
    const double wanted = wantedHeight(book.cellFont(pos), width, text);
    if (wanted > 0 && book.rowHeight(pos.row) < wanted)
        book.setRowHeight(pos.row, wanted);
}

} // namespace vesk
