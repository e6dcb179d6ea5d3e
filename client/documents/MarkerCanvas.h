#pragma once

#include "TemplateWorkbook.h"

#include <QString>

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
    int m_dpi = 0;
};

} // namespace vesk
