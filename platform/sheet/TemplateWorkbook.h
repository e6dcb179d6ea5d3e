#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// An xlsx/xltx template opened for filling: finds cells by their whole text, puts numbers,
// texts and dates with the cell's style kept, copies and inserts rows (moving everything
// below), and saves the result as an ordinary workbook. Works on the first worksheet only;
// it reads and writes the package itself and needs no spreadsheet program.
namespace vesk::sheet {

// Rows and columns count from 1, as in the spreadsheet.
struct CellPos
{
    int row = 0;
    int column = 0;
    friend bool operator==(const CellPos &, const CellPos &) = default;
};

struct CellRange
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool contains(CellPos pos) const
    {
        return pos.row >= top && pos.row <= bottom && pos.column >= left && pos.column <= right;
    }
    friend bool operator==(const CellRange &, const CellRange &) = default;
};

struct CellFont
{
    QString name;
    double size = 11;
    bool bold = false;
};

class TemplateWorkbook
{
public:
    TemplateWorkbook();
    ~TemplateWorkbook();
    TemplateWorkbook(const TemplateWorkbook &) = delete;
    TemplateWorkbook &operator=(const TemplateWorkbook &) = delete;
    TemplateWorkbook(TemplateWorkbook &&) noexcept;
    TemplateWorkbook &operator=(TemplateWorkbook &&) noexcept;

    // Both throw VeskError with a Russian text when the file is missing, damaged or not a
    // spreadsheet workbook. `name` is what the error calls the file.
    void open(const QString &path);
    void openData(const QByteArray &data, const QString &name);

    // The filled workbook; a template becomes an ordinary workbook.
    QByteArray saveData() const;
    void save(const QString &path) const;

    // The first cell (row by row) whose whole text equals `text`, case as the spreadsheet's
    // search ignores it; within `range` when given.
    std::optional<CellPos> findCell(const QString &text,
                                    const std::optional<CellRange> &range = {}) const;

    // Number, text, QDateTime or invalid (empty); a date-formatted number reads as a date.
    QVariant cellValue(CellPos pos) const;
    QString cellText(CellPos pos) const;
    bool isEmpty(CellPos pos) const;

    void setNumber(CellPos pos, double value);
    // A leading apostrophe is dropped and only marks the rest as text.
    void setText(CellPos pos, const QString &text);
    void setDate(CellPos pos, const QDateTime &value);
    // Puts a value as the spreadsheet would take it: numbers and booleans as numbers, dates
    // as dates, a text that reads as a plain number as that number unless it starts with an
    // apostrophe, other texts as text, an invalid value as an empty cell.
    void setValue(CellPos pos, const QVariant &value);

    CellFont cellFont(CellPos pos) const;
    double columnWidth(int column) const; // points
    std::optional<CellRange> mergeArea(CellPos pos) const;
    QList<CellRange> mergedRanges() const;

    double rowHeight(int row) const; // points
    void setRowHeight(int row, double points);

    // Copies the whole row and inserts the copy at that row; the row itself and everything
    // below move one row down (merged ranges, heights, print area, page breaks with them).
    void insertRowCopy(int row);

    // Horizontal page breaks of the printout, from the paper, margins, scaling, row heights
    // and manual breaks.
    int horizontalPageBreaks() const;

    // The print area of the sheet when it is one plain range.
    std::optional<CellRange> printArea() const;
    int lastRow() const;
    QString sheetName() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace vesk::sheet
