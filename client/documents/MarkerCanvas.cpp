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

int MarkerCanvas::Metrics::advance(QChar ch)
{
    auto found = advances.constFind(ch);
    if (found != advances.constEnd())
        return *found;
    return *advances.insert(ch, metrics.horizontalAdvance(ch));
}

int MarkerCanvas::Metrics::width(QStringView text)
{
    int sum = 0;
    for (QChar ch : text)
        sum += advance(ch);
    return sum;
}

MarkerCanvas::Metrics &MarkerCanvas::metricsFor(const sheet::CellFont &font) const
{
    const QString key = font.name + QLatin1Char('/') + QString::number(font.size) +
                        (font.bold ? QLatin1String("/b") : QLatin1String("/n"));
    auto &cached = m_metrics[key];
    if (!cached) {
        QFont f(font.name);
        f.setPointSizeF(font.size > 0 ? font.size : 10);
        f.setBold(font.bold);
        cached = std::make_shared<Metrics>(Metrics{QFontMetrics(f), 0, 0, {}});
        const QRect box(0, 0, 1 << 20, 1 << 20);
        cached->letterHeight =
            cached->metrics.boundingRect(box, Qt::TextWordWrap, QStringLiteral("W")).height();
        cached->lineStep =
            cached->metrics.boundingRect(box, Qt::TextWordWrap, QStringLiteral("W\nW")).height() -
            cached->letterHeight;
    }
    return *cached;
}

int MarkerCanvas::wrappedLines(Metrics &m, const QString &text, int width)
{
    // Laying out every value of a long table with the full text engine is slow; character
    // advances are cached per font and the text is wrapped at blanks the way the engine
    // does, a word wider than the line taking a line of its own.
    const int blank = m.advance(QLatin1Char(' '));
    int lines = 0;
    for (QStringView paragraph : QStringView(text).split(QLatin1Char('\n'))) {
        ++lines;
        int used = -1;
        for (QStringView word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int w = m.width(word);
            if (used < 0) {
                used = w;
            } else if (used + blank + w <= width) {
                used += blank + w;
            } else {
                ++lines;
                used = w;
            }
        }
    }
    return std::max(lines, 1);
}

double MarkerCanvas::wantedHeight(const sheet::CellFont &font, double widthPoints,
                                  const QString &text) const
{
    if (!isValid())
        return 0;
    Metrics &m = metricsFor(font);
    const int widthPixels = std::max(int(widthPoints * m_dpi) / 72, 1);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m.letterHeight <= 0)
        return 0;
    const int lines = wrappedLines(m, trimmed, widthPixels);
    const int textHeight = m.letterHeight + (lines - 1) * m.lineStep;
    if (textHeight == m.letterHeight)
        return 0;
    return textHeight * kLineHeight / m.letterHeight;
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
