#pragma once

#include "TemplateWorkbook.h"

#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <memory>

// Measures texts on the screen to grow a row so that a wrapped value put into a cell shows
// whole. Rows only grow, never shrink.
namespace vesk {

class MarkerCanvas
{
public:
    MarkerCanvas();

    // Whether texts can be measured (a GUI application is running).
    bool isValid() const { return m_dpi > 0; }

    // Raises the height of the cell's row to what `text`, wrapped in the cell's width (all
    // columns of its merged area) with the cell's font, needs.
    void fitRow(sheet::TemplateWorkbook &book, sheet::CellPos pos, const QString &text) const;

    // Row height in points the text needs; 0 when it fits one line.
    double wantedHeight(const sheet::CellFont &font, double widthPoints,
                        const QString &text) const;

private:
    struct Metrics
    {
        QFontMetrics metrics;
        int letterHeight = 0; // one line
        int lineStep = 0;     // what every further line adds
        QHash<QChar, int> advances;
        int advance(QChar ch);
        int width(QStringView text);
    };
    Metrics &metricsFor(const sheet::CellFont &font) const;
    // Lines the text takes when wrapped at blanks to the width, as the screen lays it out.
    static int wrappedLines(Metrics &m, const QString &text, int width);

    int m_dpi = 0;
    // Fonts are few in a template and measuring is repeated for every line of a table.
    mutable QHash<QString, std::shared_ptr<Metrics>> m_metrics;
};

} // namespace vesk
