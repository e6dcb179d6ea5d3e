/*
 * Turns a GridSheet into an xlsx file through libxlsxwriter. write() checks the sheet limits and
 * opens a Book. writeHeader lays out the header for the grid's kind below an optional title, and
 * writeData fills the rows with values from exportValue. Book then sets column widths from the
 * texts it noted, the title and totals are added, and the workbook is closed. Book caches one
 * library format per distinct Style and, when destroyed without close() having been called, closes
 * the workbook and deletes the file. Header collects the enhanced grid's split titles and merged
 * areas before anything is written.
 */
#include "GridWorkbookWriter.h"

#include "SheetValues.h"
#include "VeskError.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include <xlsxwriter.h>

namespace vesk::sheet {

namespace {

// Sheet limits of the xlsx format; write() rejects a grid beyond them before any file is created.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// Widest auto-fit column, in characters.
constexpr double kMaxWidth = 100;
// Tree nodes without a parent are filled with Excel's colour value 0xFFFFCC; Excel colour
// values are blue-green-red, so this is light cyan in RGB.
constexpr lxw_color_t kTopLevelFill = 0xCCFFFF;
// Number formats are stored in the file's neutral notation; the spreadsheet shows them with
// the user's separators ("1 234,50").
constexpr const char *kTotalsFormat = "#,##0.00";
// Worksum columns of the enhanced grid show two decimals, though exportValue keeps eight in the
// value.
constexpr const char *kWorksumFormat = "0.00";
// Defaults for a date cell whose style has no format: the time variant is used when the time is
// not exactly midnight.
constexpr const char *kDateFormat = "dd.mm.yyyy";
constexpr const char *kDateTimeFormat = "dd.mm.yyyy hh:mm";

// The look of a cell. Ordered by all its fields together, it keys Book's format cache, so cells
// that look alike share one library format; a size of 0 keeps the default font size and an unset
// fill adds no pattern.
struct Style
{
    bool bold = false;
    bool border = false;
    bool centreH = false;
    bool centreV = false;
    bool vertical = false;
    double size = 0;
    lxw_color_t fill = LXW_COLOR_UNSET;
    std::string numberFormat;
    auto key() const
    {
        return std::tie(bold, border, centreH, centreV, vertical, size, fill, numberFormat);
    }
    bool operator<(const Style &other) const { return key() < other.key(); }
};

// A block of cells with inclusive bounds; the centring flags are used when the block is a merged
// header cell.
struct Area
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool centreH = false;
    bool centreV = false;
    bool overlaps(const Area &o) const
    {
        // Inclusive on all sides: {0,0,0,2} and {0,2,1,2} share cell (0,2) and overlap, while a
        // block ending in column 2 and one starting in column 3 do not.
        return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
    }
};

lxw_color_t colourOf(const QColor &colour)
{
    // QColor::rgb() packs 0xAARRGGBB; masking drops the alpha byte. An invalid colour gives the
    // unset value, which format() turns into no fill.
    return colour.isValid() ? lxw_color_t(colour.rgb() & 0xFFFFFF) : LXW_COLOR_UNSET;
}

bool isWorksum(const GridColumn &column)
{
    // Case-insensitive, so "WorkSum" also counts.
    return column.fieldName.toLower() == QLatin1String("worksum");
}

// Decimals a format like "0.##", "0.########" or "#,##0.00" rounds to.
int decimalsOf(const QString &format)
{
    // Counts the 0 and # characters right after the first point and stops at anything else: "0.##"
    // gives 2, "#,##0.00" gives 2, "0.00%" gives 2, and a format without a point gives 0.
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    int count = 0;
    for (qsizetype i = point + 1; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch != u'0' && ch != u'#')
            break;
        ++count;
    }
    return count;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// A sheet name the format accepts: at most 31 characters, none of []:*?/\, not starting or
// ending with an apostrophe. Empty when nothing is left (the writer's default name then).
QString validSheetName(const QString &name)
{
    QString clean;
    // simplified() collapses runs of whitespace, so "  Итог:  март " becomes "Итог_ март".
    for (const QChar c : name.simplified()) {
        static const QString forbidden = QStringLiteral("[]:*?/\\");
        clean += forbidden.contains(c) ? QLatin1Char('_') : c;
    }
    // The cut comes before apostrophes are stripped and before the final trim, so the result can
    // be shorter than 31 characters.
    clean = clean.left(31);
    while (clean.startsWith(QLatin1Char('\'')))
        clean.remove(0, 1);
    while (clean.endsWith(QLatin1Char('\'')))
        clean.chop(1);
    return clean.trimmed();
}

// One workbook being written, with a cache of cell formats and the text widths of columns.
class Book
{
public:
    // Creates the workbook and its one worksheet. Every column starts with a noted width of 0,
    // which leaves it at the library's default width unless a text is measured in it.
    Book(const QString &path, int columns, const QString &sheetName)
        : m_path(path), m_widths(size_t(columns), 0)
    {
        // The path in the local file-system encoding, since the C library opens files by byte
        // name.
        const QByteArray name = QFile::encodeName(path);
        m_book = workbook_new(name.constData());
        if (!m_book)
            fail(QStringLiteral("нет памяти"));
        const QByteArray sheet = validSheetName(sheetName).toUtf8();
        // A null name lets the library name the sheet itself.
        m_sheet = workbook_add_worksheet(m_book, sheet.isEmpty() ? nullptr : sheet.constData());
        if (!m_sheet)
            fail(QStringLiteral("не удалось добавить лист"));
    }
    ~Book()
    {
        // m_book is still set only when close() was never called, as when writing threw.
        if (m_book) {
            // An unfinished workbook is still closed to free it; the file is then removed.
            workbook_close(m_book);
            QFile::remove(m_path);
        }
    }

    void close()
    {
        // Cleared before closing, so that when the close reports an error and fail() throws, the
        // destructor neither closes the workbook again nor deletes the file.
        lxw_workbook *book = std::exchange(m_book, nullptr);
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR)
            fail(QString::fromUtf8(lxw_strerror(error)));
    }

    [[noreturn]] void fail(const QString &reason) const
    {
        // The message carries the path in guillemets and the reason given by the library or the
        // caller.
        throw VeskError(
            QStringLiteral("Не удалось записать книгу \u00AB%1\u00BB: %2").arg(m_path, reason));
    }
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            fail(QString::fromUtf8(lxw_strerror(error)));
    }

    // Formats belong to the workbook. A Style seen before returns the same format, so a sheet of
    // many cells creates only as many formats as there are distinct styles.
    lxw_format *format(const Style &style)
    {
        auto found = m_formats.find(style);
        if (found != m_formats.end())
            return found->second;
        lxw_format *f = workbook_add_format(m_book);
        if (style.bold)
            format_set_bold(f);
        if (style.border)
            format_set_border(f, LXW_BORDER_THIN);
        if (style.centreH)
            format_set_align(f, LXW_ALIGN_CENTER);
        if (style.centreV)
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (style.vertical)
            format_set_rotation(f, 90);
        if (style.size > 0)
            format_set_font_size(f, style.size);
        if (style.fill != LXW_COLOR_UNSET) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, style.fill);
        }
        if (!style.numberFormat.empty())
            format_set_num_format(f, style.numberFormat.c_str());
        m_formats.emplace(style, f);
        return f;
    }

    // Writes a value (double, QDateTime, text or invalid) and notes its width for auto-fit.
    void put(int row, int column, const QVariant &value, Style style, bool measure = true)
    {
        // What the cell shows, measured for auto-fit; it stays empty for a blank cell.
        QString shown;
        if (value.typeId() == QMetaType::Double) {
            check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                         value.toDouble(), format(style)));
            // Measured as the shortest round-trip text whatever the number format shows: 1234.5
            // counts as "1234.5", six characters.
            shown = numberText(value.toDouble());
        } else if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime when = value.toDateTime();
            // A time of exactly 00:00 counts as a plain date.
            const bool withTime = when.time() != QTime(0, 0);
            // style is a copy, so a default date format chosen here does not reach the caller's
            // Style, and a format the caller already set wins.
            if (style.numberFormat.empty())
                style.numberFormat = withTime ? kDateTimeFormat : kDateFormat;
            check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                         dateSerial(when), format(style)));
            shown = when.toString(withTime ? QStringLiteral("dd.MM.yyyy hh:mm")
                                           : QStringLiteral("dd.MM.yyyy"));
        } else if (value.isValid() && !value.toString().isEmpty()) {
            // Only a non-empty text becomes a string cell; empty text and invalid values fall
            // through to a blank.
            shown = value.toString();
            check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                         shown.toUtf8().constData(), format(style)));
        } else {
            // A blank still carries the format, so borders and fills show on empty cells.
            check(
                worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column), format(style)));
        }
        if (measure)
            note(column, shown, style.bold);
    }

    void merge(const Area &area, const QString &text, const Style &style)
    {
        // The library writes the text into the block's top-left cell. Merged texts are not
        // measured for widths.
        check(worksheet_merge_range(m_sheet, lxw_row_t(area.top), lxw_col_t(area.left),
                                    lxw_row_t(area.bottom), lxw_col_t(area.right),
                                    text.toUtf8().constData(), format(style)));
    }

    void setRowHeight(int row, double points)
    {
        check(worksheet_set_row(m_sheet, lxw_row_t(row), points, nullptr));
    }

    // Auto-fit: the widest text of the column in characters, with a little room, capped.
    void applyWidths()
    {
        for (size_t c = 0; c < m_widths.size(); ++c) {
            if (m_widths[c] > 0) {
                // A widest text of 20 characters gives 21.5. A bold one gives 20 × 1.1 + 1.5 =
                // 23.5, and 150 characters are capped at 100.
                check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c),
                                           std::min(m_widths[c] + 1.5, kMaxWidth), nullptr));
            }
        }
    }

private:
    void note(int column, const QString &text, bool bold)
    {
        // Columns past the grid's column count are ignored.
        if (size_t(column) >= m_widths.size())
            return;
        qsizetype longest = 0;
        // A multi-line text is as wide as its longest line.
        for (const QString &line : text.split(QLatin1Char('\n')))
            longest = std::max(longest, line.size());
        m_widths[size_t(column)] =
            std::max(m_widths[size_t(column)], double(longest) * (bold ? 1.1 : 1.0));
    }

    QString m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::map<Style, lxw_format *> m_formats;
    std::vector<double> m_widths;
};

// The header block of the enhanced grid: one line per title part, equal neighbours merged.
struct Header
{
    // Lines in the tallest title; it is at least 1 even when there are no columns.
    int height = 1;
    std::vector<std::vector<QString>> text; // [line][column]
    std::vector<Area> merges;

    void addMerge(Area area)
    {
        // Overlapping merges join into one, as the spreadsheet does when a merge touches
        // another; the top-left text survives.
        for (bool joined = true; joined;) {
            // Rescans from the start after every join, since the grown area may now touch merges
            // it missed before; the list thus never holds two overlapping areas.
            joined = false;
            for (auto it = merges.begin(); it != merges.end(); ++it) {
                if (it->overlaps(area)) {
                    area.top = std::min(area.top, it->top);
                    area.left = std::min(area.left, it->left);
                    area.bottom = std::max(area.bottom, it->bottom);
                    area.right = std::max(area.right, it->right);
                    area.centreH |= it->centreH;
                    area.centreV |= it->centreV;
                    merges.erase(it);
                    joined = true;
                    break;
                }
            }
        }
        // Taken after the joins, so it is the text at the top-left of the joined area; every other
        // cell in the area is emptied.
        const QString kept = text[size_t(area.top)][size_t(area.left)];
        for (int j = area.top; j <= area.bottom; ++j) {
            for (int c = area.left; c <= area.right; ++c)
                text[size_t(j)][size_t(c)].clear();
        }
        text[size_t(area.top)][size_t(area.left)] = kept;
        merges.push_back(area);
    }

    const Area *mergeAt(int line, int column) const
    {
        // Merges never overlap, so at most one can hold the cell.
        for (const auto &area : merges) {
            if (line >= area.top && line <= area.bottom && column >= area.left &&
                column <= area.right)
                return &area;
        }
        return nullptr;
    }
};

// Splits each title at '|' into lines, and the header is as tall as the title with most parts. An
// empty title still gives one empty line.
Header buildHeader(const QList<GridColumn> &columns)
{
    std::vector<QStringList> lines;
    Header header;
    for (const auto &column : columns) {
        lines.push_back(column.title.trimmed().split(QLatin1Char('|')));
        header.height = std::max(header.height, int(lines.back().size()));
    }
    header.text.assign(size_t(header.height), std::vector<QString>(lines.size()));
    for (int c = 0; c < int(lines.size()); ++c) {
        const QStringList &own = lines[size_t(c)];
        for (int j = 0; j < own.size(); ++j) {
            header.text[size_t(j)][size_t(c)] = own[j];
            // Single-line titles never merge across columns.
            if (own.size() < 2)
                continue;
            for (int k = c - 1; k >= 0; --k) {
                const QString &left = header.text[size_t(j)][size_t(k)];
                if (left.isEmpty())
                    continue;
                if (left != own[j])
                    break;
                header.addMerge(Area{j, k, j, c, true, false});
            }
        }
        if (own.size() < header.height)
            header.addMerge(Area{int(own.size()) - 1, c, header.height - 1, c, false, true});
    }
    return header;
}

void writeEnhancedHeader(Book &book, const GridSheet &grid, int top)
{
    // Built here for the texts and merges; writeHeader builds it again only for its height, which
    // comes out the same.
    const Header header = buildHeader(grid.columns);
    for (int c = 0; c < grid.columns.size(); ++c) {
        for (int j = 0; j < header.height; ++j) {
            const Area *area = header.mergeAt(j, c);
            // Cells inside a merge other than its top-left are skipped, because the merge writes
            // them.
            if (area && (area->top != j || area->left != c))
                continue;
            Style style;
            style.bold = true;
            style.border = true;
            style.vertical = grid.columns[c].verticalTitle;
            const QString &text = header.text[size_t(j)][size_t(c)];
            if (area) {
                style.centreH = area->centreH;
                style.centreV = area->centreV;
                Area placed = *area;
                placed.top += top;
                placed.bottom += top;
                book.merge(placed, text, style);
            } else {
                book.put(top + j, c, text, style);
            }
        }
    }
}

// Returns the first row below the header.
int writeHeader(Book &book, const GridSheet &grid, int top)
{
    switch (grid.kind) {
    case GridKind::Enhanced:
        writeEnhancedHeader(book, grid, top);
        return top + buildHeader(grid.columns).height;
    // The plain grid has one bold line of titles without borders.
    case GridKind::Plain: {
        Style bold;
        bold.bold = true;
        for (int c = 0; c < grid.columns.size(); ++c)
            book.put(top, c, grid.columns[c].title.trimmed(), bold);
        return top + 1;
    }
    case GridKind::TreeList: {
        // An optional row of bands sits above the titles, each spanning its column count (at least
        // 1), cut at the last column. With 5 columns and bands of 2 and 4, the first covers
        // columns 0–1 and the second 2–4; any later band gets right < left and is dropped.
        if (!grid.bands.isEmpty()) {
            int left = 0;
            for (const auto &band : grid.bands) {
                Style style;
                style.centreH = true;
                style.border = true;
                style.fill = colourOf(band.colour);
                const int right =
                    std::min(left + std::max(band.columnCount, 1), int(grid.columns.size())) - 1;
                if (right > left)
                    book.merge(Area{top, left, top, right}, band.caption, style);
                else if (right == left)
                    book.put(top, left, band.caption, style, false);
                left = right + 1;
            }
            ++top;
        }
        for (int c = 0; c < grid.columns.size(); ++c) {
            Style style;
            style.bold = true;
            style.border = true;
            style.centreH = true;
            style.vertical = grid.columns[c].verticalTitle;
            style.fill = colourOf(grid.columns[c].headerColour);
            book.put(top, c, grid.columns[c].title.trimmed(), style);
        }
        return top + 1;
    }
    case GridKind::StringGrid:
        return top; // the string grid's title rows are among its cells
    }
    return top;
}

void writeData(Book &book, const GridSheet &grid, int top)
{
    for (int r = 0; r < grid.rows.size(); ++r) {
        const GridRow &row = grid.rows[r];
        // Row heights are kept only for the string grid.
        if (grid.kind == GridKind::StringGrid && row.height > 0)
            book.setRowHeight(top + r, row.height);
        // A row with fewer cells than columns leaves the remaining cells unwritten; extra cells
        // are ignored.
        for (int c = 0; c < grid.columns.size() && c < row.cells.size(); ++c) {
            const GridCell &cell = row.cells[c];
            const GridColumn &column = grid.columns[c];
            Style style;
            style.bold = cell.bold;
            switch (grid.kind) {
            case GridKind::Enhanced:
                style.border = true;
                // The enhanced grid frames every data cell.
                if (isWorksum(column))
                    style.numberFormat = kWorksumFormat;
                break;
            case GridKind::TreeList:
                // Top-level nodes are bold on the light fill, whatever the cell's own bold flag
                // says.
                if (row.level == 0) {
                    style.bold = true;
                    style.fill = kTopLevelFill;
                }
                if (column.masked)
                    style.numberFormat = kTotalsFormat;
                break;
            case GridKind::Plain:
            case GridKind::StringGrid:
                break;
            }
            const QVariant value = GridWorkbookWriter::exportValue(grid, c, cell);
            const bool spans = cell.rowSpan > 1 || cell.columnSpan > 1;
            if (grid.kind == GridKind::StringGrid && spans) {
                // A spanning string-grid cell merges rowSpan × columnSpan cells, cut at the last
                // column but not at the last row.
                const Area area{top + r, c, top + r + cell.rowSpan - 1,
                                std::min(c + cell.columnSpan, int(grid.columns.size())) - 1};
                // A merge writes text, so a number is merged empty and then written into the
                // top-left cell as a number, unmeasured.
                if (value.typeId() == QMetaType::Double) {
                    book.merge(area, QString(), style);
                    book.put(area.top, area.left, value, style, false);
                } else {
                    book.merge(area, value.toString(), style);
                }
            } else {
                book.put(top + r, c, value, style);
            }
        }
    }
}

void writeTotals(Book &book, const GridSheet &grid, int row)
{
    Style bold;
    bold.bold = true;
    // The label goes in column 0 unmeasured; a footer sum in column 0 is written after it and
    // replaces it.
    book.put(row, 0, QStringLiteral("Итого"), bold, false);
    Style number = bold;
    number.numberFormat = kTotalsFormat;
    for (int c = 0; c < grid.columns.size(); ++c) {
        if (grid.columns[c].footerSum)
            book.put(row, c, *grid.columns[c].footerSum, number);
    }
}

} // namespace

QVariant GridWorkbookWriter::exportValue(const GridSheet &grid, int column, const GridCell &cell)
{
    const GridColumn &col = grid.columns[column];
    // The string grid takes the displayed text, or the value's text when nothing is displayed,
    // with carriage returns turned into spaces. A text that reads as a plain number becomes a
    // number rounded as grid.numberFormat says: "1 234,567" with "0.##" gives 1234.57.
    if (grid.kind == GridKind::StringGrid) {
        if (cell.value.typeId() == QMetaType::Bool)
            return yesNo(cell.value.toBool());
        QString text = cell.text.isEmpty() ? cell.value.toString() : cell.text;
        text = text.replace(QLatin1Char('\r'), QLatin1Char(' ')).trimmed();
        if (const auto number = plainNumber(text))
            return roundDecimals(*number, decimalsOf(grid.numberFormat));
        return text;
    }
    // Invalid and null values count as empty; every other kind of grid goes by the column's field
    // type.
    const bool empty = !cell.value.isValid() || cell.value.isNull();
    switch (col.type) {
    case FieldType::Boolean:
        // An empty boolean reads as false and exports as "Нет".
        return yesNo(cell.value.toBool());
    case FieldType::Float:
        if (empty)
            return {};
        // Enhanced grids keep 2 decimals (8 for worksum), plain grids round as displayFormat would
        // show, and tree lists keep the full value.
        switch (grid.kind) {
        case GridKind::Enhanced:
            return roundDecimals(cell.value.toDouble(), isWorksum(col) ? 8 : 2);
        case GridKind::Plain:
            return roundDecimals(cell.value.toDouble(),
                                 decimalsOf(col.displayFormat.isEmpty() ? QStringLiteral("0.##")
                                                                        : col.displayFormat));
        default:
            return cell.value.toDouble();
        }
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Decimal:
        if (empty)
            return {};
        return cell.value.toDouble();
    case FieldType::DateTime:
        if (empty)
            return {};
        return cell.value.toDateTime();
    default:
        break;
    }
    // Other types export the displayed text, falling back to the value's text only when the value
    // is present; line breaks become "; ", so "a\r\nb" gives "a; b".
    QString text = cell.text.isEmpty() && !empty ? cell.value.toString() : cell.text;
    return text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("; "));
}

void GridWorkbookWriter::write(const GridSheet &grid, const QString &path)
{
    // The data may use at most ten rows fewer than a sheet holds, leaving those for the title,
    // header and totals rows.
    if (grid.columns.size() > kMaxColumns || grid.rows.size() > kMaxRows - 10)
        throw VeskError(QStringLiteral("Таблица не помещается на лист Excel"));
    Book book(path, int(grid.columns.size()), grid.sheetName);
    // A title goes in row 0 and the header starts at row 2, leaving row 1 empty.
    const bool titled = !grid.title.trimmed().isEmpty();
    const int dataTop = writeHeader(book, grid, titled ? 2 : 0);
    writeData(book, grid, dataTop);
    // Widths are applied before the title and totals are written, so neither of them widens a
    // column.
    book.applyWidths();
    if (titled) {
        Style title;
        title.bold = true;
        title.size = 14;
        book.put(0, 0, grid.title, title, false);
    }
    if (grid.totalsRow && (grid.kind == GridKind::Enhanced || grid.kind == GridKind::TreeList))
        writeTotals(book, grid, dataTop + int(grid.rows.size()));
    // When anything above throws, close() is never reached and the Book's destructor deletes the
    // partial file.
    book.close();
}

} // namespace vesk::sheet
