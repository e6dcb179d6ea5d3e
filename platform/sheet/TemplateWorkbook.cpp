/*
 * Loads an xlsx or xltx package from memory, lets callers read, find and write cells of its first
 * sheet, copy rows and estimate page breaks, then packs it again as an ordinary workbook. openData
 * runs readPackage, which unzips every member into an Entry within size limits. It then runs load,
 * which follows the root and workbook relationships to the workbook, the first sheet, the shared
 * strings and the styles, and finally loadStyles and loadSheet, which give every row and cell an
 * explicit reference. Edits go straight into the pugixml sheet tree, while Data keeps a sorted row
 * index, the merged-range list and the style tables in step with it. saveData serialises the
 * edited parts over the original member list, drops the calculation chain, rewrites mergeCells and
 * dimension, and zips the result, which save writes atomically.
 */
#include "TemplateWorkbook.h"

#include "Decimal.h"
#include "SheetValues.h"
#include "VeskError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <map>
#include <pugixml.hpp>
#include <zip.h>

namespace vesk::sheet {

namespace {

// Limits that keep a damaged or hostile file from taking the machine's memory.
constexpr qint64 kMaxFileSize = 64LL << 20;
// Largest unpacked size accepted for one archive member, checked against the size in the zip
// directory before anything is read.
constexpr zip_uint64_t kMaxEntrySize = 64ULL << 20;
// Sum of the declared sizes of all file members; a package whose members together claim more is
// refused before their data is allocated.
constexpr zip_uint64_t kMaxTotalSize = 160ULL << 20;
constexpr zip_int64_t kMaxEntries = 10000;
// The spreadsheetml grid limits: 1048576 rows and 16384 columns (the last column is XFD);
// parseRef, ensureRow, ensureCell and loadSheet all reject anything beyond them.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;
// Longest text a cell can hold; cleanText truncates to it, counting UTF-16 units.
constexpr int kMaxTextLength = 32767;

// Content type of a template's main part; it is accepted on load, and saveData replaces it with
// kWorkbookType so the output opens as a normal workbook.
constexpr const char *kTemplateType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
constexpr const char *kWorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
// parse_declaration keeps the part's own XML declaration, which xmlText writes back;
// format_no_declaration only stops pugixml from adding one. parse_ws_pcdata_single keeps
// whitespace-only text that is an element's only child, so a cell holding just a space survives a
// load and save.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// One archive member: its path inside the zip and its raw bytes. The entries list keeps archive
// order, and saveData writes members in that same order.
struct Entry
{
    std::string name;
    std::string data;
};

// Internal load error carrying a reason; it is thrown only during loading and caught in openData,
// which turns it into a VeskError naming the template.
class Failure
{
public:
    explicit Failure(QString reason) : reason(std::move(reason)) {}
    QString reason;
};

// Collects pugixml output into a string so a part can be stored back into its Entry.
struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void *data, size_t size) override
    {
        out.append(static_cast<const char *>(data), size);
    }
};

// Serialises without indentation so no whitespace is added inside text nodes such as cell strings.
std::string xmlText(const pugi::xml_document &doc)
{
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

// Relationship types are matched by their tail, so a type is recognised whatever namespace URI
// precedes it.
bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// "B12", "$B$12" -> row 12, column 2. Either part may be missing ("$3", "C").
bool parseRef(std::string_view text, int &row, int &column)
{
    size_t i = 0;
    row = 0;
    column = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    // Letters are base 26 without a zero digit: "AB" gives 1*26 + 2 = 28. The limit check inside
    // the loop stops both overflow and columns past XFD.
    while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') {
        column = column * 26 + (text[i] - 'A' + 1);
        if (column > kMaxColumn)
            return false;
        ++i;
    }
    if (i < text.size() && text[i] == '$')
        ++i;
    // Digits accumulate the row; checking against kMaxRow on every digit keeps a long digit string
    // from overflowing the int.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        row = row * 10 + (text[i] - '0');
        if (row > kMaxRow)
            return false;
        ++i;
    }
    // Succeeds only when the whole text was consumed and at least one part was present, so "",
    // "$", "b2" and "A0" fail, while "C" gives column 3 with row 0.
    return i == text.size() && (row > 0 || column > 0);
}

// Inverse of the letter part of parseRef: 28 gives rest 1 ('B') and then 1, rest 0 ('A'), so "AB".
// Zero or a negative column gives an empty string.
std::string columnLetters(int column)
{
    std::string letters;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        letters.insert(letters.begin(), char('A' + rest));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string refText(int row, int column)
{
    return columnLetters(column) + std::to_string(row);
}

// "B2:D5" gives {2, 2, 5, 4}, and a single "B2" gives a one-cell range. Row-only ("$3:$5") or
// column-only references leave the missing coordinates at 0.
std::optional<CellRange> parseRange(std::string_view text)
{
    const size_t colon = text.find(':');
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!parseRef(text.substr(0, colon), r1, c1))
        return std::nullopt;
    if (colon == std::string_view::npos) {
        r2 = r1;
        c2 = c1;
    } else if (!parseRef(text.substr(colon + 1), r2, c2)) {
        return std::nullopt;
    }
    return CellRange{r1, c1, r2, c2};
}

// A one-cell range is written without a colon, so "B2" round-trips through parseRange unchanged.
std::string rangeText(const CellRange &range)
{
    std::string text = refText(range.top, range.left);
    if (range.bottom != range.top || range.right != range.left)
        text += ':' + refText(range.bottom, range.right);
    return text;
}

// A row inserted at `row` moves every reference at or below it; a range that starts above
// and ends at or below it grows by one.
int shiftedRow(int value, int row)
{
    // Example with a row inserted at 5: 5 becomes 6 and 4 stays 4. For a range 3..7 only the end
    // moves, giving 3..8.
    return value >= row ? value + 1 : value;
}

// Moves the row numbers of one reference like "$A$10", "B7:C9" or "$3:$5"; anything else
// comes back unchanged.
std::string shiftRefPart(const std::string &part, int row)
{
    // Splits on ':' and moves each piece. The loop uses <= so the piece after the last colon is
    // handled, and start then passes size() to end it. If any piece is not a plain reference, the
    // whole part is returned as it came. Example with row 8: "$B$7:C9" becomes "$B$7:C10".
    std::string result;
    size_t start = 0;
    while (start <= part.size()) {
        size_t colon = part.find(':', start);
        if (colon == std::string::npos)
            colon = part.size();
        const std::string piece = part.substr(start, colon - start);
        int r = 0, c = 0;
        if (!parseRef(piece, r, c))
            return part;
        std::string moved = piece;
        // Column-only pieces (row 0) are copied untouched. For the others everything before the
        // first digit is kept, "$B$" in "$B$12", and only the number is replaced.
        if (r > 0) {
            const size_t digits = piece.find_first_of("0123456789");
            moved = piece.substr(0, digits) + std::to_string(shiftedRow(r, row));
        }
        result += moved;
        if (colon < part.size())
            result += ':';
        start = colon + 1;
    }
    return result;
}

// Space-separated lists of ranges (sqref).
std::string shiftRefList(const std::string &list, int row)
{
    // Splits an sqref on single spaces and joins the moved ranges with one space each; each range
    // goes through shiftRefPart.
    std::string result;
    size_t start = 0;
    while (start < list.size()) {
        size_t space = list.find(' ', start);
        if (space == std::string::npos)
            space = list.size();
        if (!result.empty())
            result += ' ';
        result += shiftRefPart(list.substr(start, space - start), row);
        start = space + 1;
    }
    return result;
}

// Strips the quotes of a quoted sheet name and turns each doubled quote back into one: "'It''s'"
// gives "It's". Unquoted names come back unchanged.
std::string unquoteSheet(std::string name)
{
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
        name = name.substr(1, name.size() - 2);
        for (size_t at = name.find("''"); at != std::string::npos; at = name.find("''", at + 1))
            name.erase(at, 1);
    }
    return name;
}

// Resolves a relationship target against the folder of the part that owns it.
std::string resolvePart(const std::string &baseFolder, const std::string &target)
{
    // A target starting with "/" is taken from the package root; any other is joined to
    // baseFolder. Example: "xl/" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // and "../media/a.png" from "xl/worksheets/" gives "xl/media/a.png". The result never starts
    // with "/", which matches zip member names. A ".." above the root is simply dropped.
    std::vector<std::string> parts;
    std::string path = target.starts_with('/') ? target.substr(1) : baseFolder + target;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const auto &piece : parts)
        joined += (joined.empty() ? "" : "/") + piece;
    return joined;
}

// "xl/workbook.xml" gives "xl/", and a name without a slash gives "" (the package root).
std::string folderOf(const std::string &part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", the standard location of a part's
// relationships.
std::string relsPathOf(const std::string &part)
{
    return folderOf(part) + "_rels/" + part.substr(folderOf(part).size()) + ".rels";
}

// A code counts as a date or time when one of d, m, y, h or s appears outside quoted literals and
// bracket sections. For example "dd.mm.yyyy" is a date, but '0" m"' and "[Red]0" are not. A stray
// ']' cannot push the bracket depth below zero.
bool isDateFormatCode(const std::string &code)
{
    bool quoted = false;
    int bracket = 0;
    for (char ch : code) {
        if (ch == '"')
            quoted = !quoted;
        else if (!quoted && ch == '[')
            ++bracket;
        else if (!quoted && ch == ']')
            bracket = std::max(0, bracket - 1);
        else if (!quoted && bracket == 0 &&
                 std::string_view("dmyhsDMYHS").find(ch) != std::string_view::npos)
            return true;
    }
    return false;
}

// 14 to 22 and 45 to 47 are the built-in spreadsheetml date and time number formats; any other
// built-in id is treated as a number.
bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

QString cleanText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar ch : text) {
        // Characters that XML 1.0 cannot carry would make the package unreadable.
        if (ch.unicode() >= 32 || ch == u'\t' || ch == u'\n' || ch == u'\r')
            clean += ch;
    }
    if (clean.size() > kMaxTextLength)
        clean.truncate(kMaxTextLength);
    return clean;
}

// Joins the direct <t> text with the <t> of each rich-text run <r>, in document order. Other
// children, such as phonetic runs, add nothing. Example: runs "Ab" and "c" give "Abc".
QString stringItemText(pugi::xml_node item)
{
    QString text;
    for (pugi::xml_node child : item.children()) {
        if (std::string_view(child.name()) == "t")
            text += QString::fromUtf8(child.text().get());
        else if (std::string_view(child.name()) == "r")
            text += QString::fromUtf8(child.child("t").text().get());
    }
    return text;
}

} // namespace

// State of one opened package: the raw members, the parsed parts that get written back, and
// indexes built from them for fast reading and editing.
struct TemplateWorkbook::Data
{
    // One <col> span: columns min..max with a width in character units, or hidden.
    struct Column
    {
        int min = 0;
        int max = 0;
        double width = 0;
        bool hidden = false;
    };

    // File name used in error messages; it is set even after a failed load.
    QString name;
    std::vector<Entry> entries;
    // Part paths inside the archive, resolved without a leading slash so they compare equal to
    // Entry names.
    std::string workbookPath;
    std::string workbookRelsPath;
    std::string sheetPath;
    std::string stylesPath;
    // These parsed parts replace their members on save; sheet, workbook and styles are edited in
    // place while filling.
    pugi::xml_document contentTypes;
    pugi::xml_document workbook;
    pugi::xml_document workbookRels;
    pugi::xml_document sheet;
    pugi::xml_document styles;
    // Set only when a styles part exists and was parsed; saveData writes styles back only then, so
    // an empty document never replaces a member.
    bool hasStyles = false;
    QString sheetName;
    // Index used to match localSheetId in printArea; it is never changed in this file, so it
    // always refers to the first sheet, the one loaded.
    int sheetIndex = 0;

    // The sheetData element; new rows are inserted into it directly.
    pugi::xml_node sheetData;
    // Row nodes sorted by their r number for binary search. Every insertion into sheetData must
    // also go here at the same position, or rowIndex and findRow go wrong.
    std::vector<pugi::xml_node> rows; // in row order
    // Shared string texts indexed by their position in the sst part; "s" cells store such an
    // index.
    std::vector<QString> sharedStrings;
    std::vector<std::string> sharedUtf8; // the same texts, for the fast search
    // The merged ranges while filling. The mergeCells element is rebuilt from this list in
    // saveData, so edits must go here and not into the XML.
    std::vector<CellRange> merges;
    std::vector<Column> columns;
    double defaultRowHeight = 15;
    double defaultColumnPixels = 64;

    // Parallel tables indexed by cellXfs position: the font id and the numFmtId of each cell
    // style. They are always pushed together, so their sizes stay equal.
    std::vector<int> xfFont;
    std::vector<int> xfNumFmt;
    std::vector<CellFont> fonts;
    // numFmtId to whether its custom code is a date; an entry here overrides the built-in guess
    // for the same id.
    std::map<int, bool> customDateFormats;
    // Cache for dateStyleFor, so filling many cells that share one style adds a single derived
    // style.
    std::map<std::pair<int, int>, int> dateStyles; // (style, format) -> style with that format

    [[noreturn]] void fail(const QString &reason) const
    {
        throw VeskError(
            QStringLiteral("Не удалось открыть шаблон \u00AB%1\u00BB: %2").arg(name, reason));
    }

    // Linear search by exact member name; returns nullptr when the package has no such member.
    Entry *entry(const std::string &path)
    {
        for (auto &e : entries) {
            if (e.name == path)
                return &e;
        }
        return nullptr;
    }

    // A missing optional part leaves doc empty. Later child() lookups on it then return null
    // nodes, and loops over them do nothing.
    void parsePart(pugi::xml_document &doc, const std::string &path, bool required)
    {
        Entry *e = entry(path);
        if (!e) {
            if (required)
                throw Failure(QStringLiteral("нет части %1").arg(QString::fromStdString(path)));
            return;
        }
        const pugi::xml_parse_result result =
            doc.load_buffer(e->data.data(), e->data.size(), kParseOptions);
        if (!result) {
            throw Failure(
                QStringLiteral("часть %1 не читается (%2)")
                    .arg(QString::fromStdString(path), QString::fromUtf8(result.description())));
        }
    }

    void readPackage(const QByteArray &bytes);
    void load();
    void loadStyles();
    void loadSheet();

    // 0 for a row without r; loadSheet gives every row an r, so this does not occur after loading.
    static int rowNumber(pugi::xml_node row) { return row.attribute("r").as_int(); }
    // 0 when the cell has no usable reference.
    static int columnOf(pugi::xml_node cell)
    {
        int r = 0, c = 0;
        parseRef(cell.attribute("r").value(), r, c);
        return c;
    }

    // Index of the first row whose number is at least row, which is also where a new row belongs.
    // With rows 2, 5 and 9: rowIndex(5) is 1, rowIndex(6) is 2 and rowIndex(10) is 3.
    size_t rowIndex(int row) const
    {
        return size_t(std::lower_bound(
                          rows.begin(), rows.end(), row,
                          [](pugi::xml_node node, int value) { return rowNumber(node) < value; }) -
                      rows.begin());
    }
    // Returns a null node when the row does not exist. pugixml null nodes give default attribute
    // values, so callers can read from them without checks.
    pugi::xml_node findRow(int row) const
    {
        const size_t i = rowIndex(row);
        return i < rows.size() && rowNumber(rows[i]) == row ? rows[i] : pugi::xml_node();
    }
    // Cells in a row are in column order (checked in loadSheet and kept by ensureCell), so the
    // scan stops at the first larger column.
    pugi::xml_node findCell(CellPos pos) const
    {
        for (pugi::xml_node cell : findRow(pos.row).children("c")) {
            const int column = columnOf(cell);
            if (column == pos.column)
                return cell;
            if (column > pos.column)
                break;
        }
        return {};
    }
    pugi::xml_node ensureRow(int row)
    {
        // Rejects rows outside 1..1048576 with a VeskError rather than a Failure, since this runs
        // while filling and not while loading.
        if (row < 1 || row > kMaxRow)
            throw VeskError(QStringLiteral("Строка %1 вне листа").arg(row));
        const size_t i = rowIndex(row);
        if (i < rows.size() && rowNumber(rows[i]) == row)
            return rows[i];
        // Inserting before the next existing row keeps sheetData's child order the same as the
        // rows vector.
        pugi::xml_node node = i < rows.size() ? sheetData.insert_child_before("row", rows[i])
                                              : sheetData.append_child("row");
        node.append_attribute("r") = row;
        rows.insert(rows.begin() + qsizetype(i), node);
        return node;
    }
    // Returns the existing cell or creates one placed before the first cell with a higher column,
    // with a reference such as "C7" and no style.
    pugi::xml_node ensureCell(CellPos pos)
    {
        if (pos.column < 1 || pos.column > kMaxColumn)
            throw VeskError(QStringLiteral("Столбец %1 вне листа").arg(pos.column));
        pugi::xml_node row = ensureRow(pos.row);
        pugi::xml_node before;
        for (pugi::xml_node cell : row.children("c")) {
            const int column = columnOf(cell);
            if (column == pos.column)
                return cell;
            if (column > pos.column) {
                before = cell;
                break;
            }
        }
        pugi::xml_node cell =
            before ? row.insert_child_before("c", before) : row.append_child("c");
        cell.append_attribute("r") = refText(pos.row, pos.column).c_str();
        return cell;
    }

    // Drops the value (and formula) of a cell, keeping its style.
    static void clearValue(pugi::xml_node cell)
    {
        // Removes every child, including <f>, <v> and <is>, so a template formula does not survive
        // a written value.
        while (cell.first_child())
            cell.remove_child(cell.first_child());
        // Without t the emptied cell is no longer a string cell; the s attribute, and with it the
        // style, stays.
        cell.remove_attribute("t");
    }

    // For "s" the <v> is an index into the shared strings; a non-numeric value (read as -1) or one
    // out of range gives an empty string. Other types return the raw <v> text, such as a number or
    // the result of a "str" formula.
    QString stringOf(pugi::xml_node cell) const
    {
        const std::string_view type = cell.attribute("t").value();
        if (type == "s") {
            const int index = cell.child("v").text().as_int(-1);
            return index >= 0 && size_t(index) < sharedStrings.size() ? sharedStrings[index]
                                                                      : QString();
        }
        if (type == "inlineStr")
            return stringItemText(cell.child("is"));
        return QString::fromUtf8(cell.child("v").text().get());
    }
    // The cell's text as UTF-8 without copying in the usual cases; `scratch` holds it
    // otherwise.
    std::string_view utf8Of(pugi::xml_node cell, std::string &scratch) const
    {
        const std::string_view type = cell.attribute("t").value();
        if (type == "s") {
            const int index = cell.child("v").text().as_int(-1);
            return index >= 0 && size_t(index) < sharedUtf8.size() ? sharedUtf8[size_t(index)]
                                                                   : std::string_view();
        }
        if (type == "inlineStr") {
            pugi::xml_node is = cell.child("is");
            pugi::xml_node t = is.first_child();
            if (t && std::string_view(t.name()) == "t" && !t.next_sibling())
                return t.text().get();
            scratch = stringItemText(is).toStdString();
            return scratch;
        }
        return cell.child("v").text().get();
    }
    // "str" is the string result of a formula; numbers, booleans and errors are not string cells.
    static bool isStringCell(pugi::xml_node cell)
    {
        const std::string_view type = cell.attribute("t").value();
        return type == "s" || type == "inlineStr" || type == "str";
    }
    // A style index outside cellXfs falls back to 0, so xfFont and xfNumFmt can be indexed with
    // the result without further checks.
    int styleOf(pugi::xml_node cell) const
    {
        const int style = cell.attribute("s").as_int(0);
        return style >= 0 && size_t(style) < xfFont.size() ? style : 0;
    }
    // A custom format code wins over the built-in table, even when it reuses an id from the
    // built-in range.
    bool isDateStyle(int style) const
    {
        if (size_t(style) >= xfNumFmt.size())
            return false;
        const int format = xfNumFmt[style];
        const auto custom = customDateFormats.find(format);
        return custom != customDateFormats.end() ? custom->second : isBuiltinDateFormat(format);
    }
    int dateStyleFor(int style, int format);

    // The first <col> span containing the column decides. Width is converted to pixels as width*7
    // rounded, so width 10 gives trunc(70.5) = 70 px. A hidden column has 0 px, and an unlisted
    // one the default.
    double columnPixels(int column) const
    {
        for (const auto &col : columns) {
            if (column >= col.min && column <= col.max)
                return col.hidden ? 0 : std::trunc(col.width * 7 + 0.5);
        }
        return defaultColumnPixels;
    }
    // In points: 0 for a hidden row, the row's ht when set, otherwise the sheet default; a row
    // missing from the sheet also gets the default.
    double heightOf(int row) const
    {
        pugi::xml_node node = findRow(row);
        if (node.attribute("hidden").as_bool())
            return 0;
        pugi::xml_attribute ht = node.attribute("ht");
        return ht ? ht.as_double() : defaultRowHeight;
    }

    void shiftDefinedNames(int row);
    void shiftSheetRefs(int row);
    std::optional<CellRange> printArea() const;
};

// Opens the bytes as an in-memory zip without copying them; every member is read fully before
// returning, so the buffer is not needed afterwards.
void TemplateWorkbook::Data::readPackage(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        // Once zip_open_from_source succeeds the archive owns the source; it is freed here only
        // when opening failed.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        throw Failure(QStringLiteral("файл повреждён или не является книгой Excel"));
    }
    // zip_discard closes the read-only archive without writing anything, on every exit path
    // including the Failures below.
    const auto closeArchive = qScopeGuard([archive] { zip_discard(archive); });
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > kMaxEntries)
        throw Failure(QStringLiteral("слишком много частей в файле"));
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            throw Failure(QStringLiteral("оглавление архива повреждено"));
        Entry e;
        e.name = stat.name;
        // Directory entries (names ending in '/') carry no data and are not kept.
        if (e.name.empty() || e.name.back() == '/')
            continue;
        // Sizes come from the zip directory and are checked before allocation, so a member that
        // claims too much fails without memory being taken.
        total += stat.size;
        if (stat.size > kMaxEntrySize || total > kMaxTotalSize)
            throw Failure(QStringLiteral("части файла слишком велики"));
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            throw Failure(
                QStringLiteral("часть %1 не читается").arg(QString::fromUtf8(stat.name)));
        e.data.resize(stat.size);
        zip_int64_t done = 0;
        // zip_fread may return less than asked; it loops until the declared size is read, or stops
        // on 0 or an error.
        while (zip_uint64_t(done) < stat.size) {
            const zip_int64_t got = zip_fread(file, e.data.data() + done, stat.size - done);
            if (got <= 0)
                break;
            done += got;
        }
        char extra = 0;
        // One more read checks that the member holds no more data than its directory entry
        // declared; both a shorter and a longer member count as damaged.
        const bool longer = zip_uint64_t(done) == stat.size && zip_fread(file, &extra, 1) > 0;
        zip_fclose(file);
        if (zip_uint64_t(done) != stat.size || longer)
            throw Failure(QStringLiteral("часть %1 повреждена").arg(QString::fromUtf8(stat.name)));
        entries.push_back(std::move(e));
    }
}

// The order matters: the workbook path comes from the root relationships, its type is checked,
// then the workbook and its relationships are parsed, and only then shared strings, styles and the
// sheet. If several officeDocument relations exist, the last one wins.
void TemplateWorkbook::Data::load()
{
    parsePart(contentTypes, "[Content_Types].xml", true);
    pugi::xml_document rootRels;
    parsePart(rootRels, "_rels/.rels", true);
    for (pugi::xml_node rel : rootRels.child("Relationships").children("Relationship")) {
        if (endsWith(rel.attribute("Type").value(), "/officeDocument"))
            workbookPath = resolvePart("", rel.attribute("Target").value());
    }
    if (workbookPath.empty())
        throw Failure(QStringLiteral("в файле нет книги"));

    // Only a workbook or a workbook template can be filled; a macro template is refused
    // because the result could not be saved as an ordinary workbook.
    bool knownType = false;
    for (pugi::xml_node node : contentTypes.child("Types").children("Override")) {
        // PartName values start with '/', which resolvePart strips so they compare with
        // workbookPath. When no Override names the workbook, knownType stays false and the file is
        // refused.
        if (resolvePart("", node.attribute("PartName").value()) == workbookPath) {
            const std::string_view type = node.attribute("ContentType").value();
            knownType = type == kTemplateType || type == kWorkbookType;
        }
    }
    if (!knownType)
        throw Failure(QStringLiteral("это не книга и не шаблон Excel (xlsx, xltx)"));

    parsePart(workbook, workbookPath, true);
    workbookRelsPath = relsPathOf(workbookPath);
    parsePart(workbookRels, workbookRelsPath, true);
    // Only the first <sheet> in workbook order is loaded; sheetIndex 0 refers to it.
    pugi::xml_node firstSheet = workbook.child("workbook").child("sheets").child("sheet");
    if (!firstSheet)
        throw Failure(QStringLiteral("в книге нет листов"));
    sheetName = QString::fromUtf8(firstSheet.attribute("name").value());
    // The relationship id is read from the literal attribute name "r:id".
    const std::string sheetRel = firstSheet.attribute("r:id").value();
    std::string sharedPath;
    // Targets are resolved against the workbook's folder. A relation matching the sheet's id is
    // taken as the sheet before its type is looked at.
    for (pugi::xml_node rel : workbookRels.child("Relationships").children("Relationship")) {
        const std::string target =
            resolvePart(folderOf(workbookPath), rel.attribute("Target").value());
        const std::string_view type = rel.attribute("Type").value();
        if (rel.attribute("Id").value() == sheetRel)
            sheetPath = target;
        else if (endsWith(type, "/sharedStrings"))
            sharedPath = target;
        else if (endsWith(type, "/styles"))
            stylesPath = target;
    }
    if (sheetPath.empty())
        throw Failure(QStringLiteral("первый лист книги не найден"));

    // The shared strings part is optional; when it is missing, "s" cells read as empty text.
    if (!sharedPath.empty()) {
        pugi::xml_document shared;
        parsePart(shared, sharedPath, false);
        for (pugi::xml_node item : shared.child("sst").children("si")) {
            sharedStrings.push_back(stringItemText(item));
            // sharedUtf8 is kept at the same index as sharedStrings so utf8Of can return a view
            // without converting.
            sharedUtf8.push_back(sharedStrings.back().toStdString());
        }
    }
    loadStyles();
    loadSheet();
}

// Without a styles part, one Calibri 11 font and one style with font 0 and format 0 are added, so
// style 0 always resolves in cellFont and isDateStyle.
void TemplateWorkbook::Data::loadStyles()
{
    if (!stylesPath.empty() && entry(stylesPath)) {
        parsePart(styles, stylesPath, true);
        hasStyles = true;
    }
    pugi::xml_node sheetStyles = styles.child("styleSheet");
    for (pugi::xml_node format : sheetStyles.child("numFmts").children("numFmt")) {
        customDateFormats[format.attribute("numFmtId").as_int()] =
            isDateFormatCode(format.attribute("formatCode").value());
    }
    for (pugi::xml_node font : sheetStyles.child("fonts").children("font")) {
        CellFont f;
        f.name = QString::fromUtf8(font.child("name").attribute("val").value());
        f.size = font.child("sz").attribute("val").as_double(11);
        pugi::xml_node bold = font.child("b");
        // <b/> without val means bold; val="0" or "false" turns it off.
        f.bold = bold && bold.attribute("val").as_bool(true);
        fonts.push_back(f);
    }
    for (pugi::xml_node xf : sheetStyles.child("cellXfs").children("xf")) {
        xfFont.push_back(xf.attribute("fontId").as_int(0));
        xfNumFmt.push_back(xf.attribute("numFmtId").as_int(0));
    }
    if (fonts.empty())
        fonts.push_back(CellFont{QStringLiteral("Calibri"), 11, false});
    if (xfFont.empty()) {
        xfFont.push_back(0);
        xfNumFmt.push_back(0);
    }
}

void TemplateWorkbook::Data::loadSheet()
{
    parsePart(sheet, sheetPath, true);
    pugi::xml_node root = sheet.child("worksheet");
    sheetData = root.child("sheetData");
    if (!root || !sheetData)
        throw Failure(QStringLiteral("лист не содержит таблицы"));

    pugi::xml_node format = root.child("sheetFormatPr");
    // Default column width: defaultColWidth in characters gives width*7 rounded. Otherwise
    // baseColWidth gives a multiple of 8: base 8 gives ceil((56 + 5) / 8) * 8 = 64 px.
    defaultRowHeight = format.attribute("defaultRowHeight").as_double(15);
    if (pugi::xml_attribute width = format.attribute("defaultColWidth"))
        defaultColumnPixels = std::trunc(width.as_double() * 7 + 0.5);
    else if (pugi::xml_attribute base = format.attribute("baseColWidth"))
        defaultColumnPixels = std::ceil((base.as_int() * 7 + 5) / 8.0) * 8;
    for (pugi::xml_node col : root.child("cols").children("col")) {
        columns.push_back({col.attribute("min").as_int(), col.attribute("max").as_int(),
                           col.attribute("width").as_double(), col.attribute("hidden").as_bool()});
    }
    // Any merge reference that does not parse fails the load, since merges are rewritten from the
    // parsed list on save.
    for (pugi::xml_node merge : root.child("mergeCells").children("mergeCell")) {
        if (auto range = parseRange(merge.attribute("ref").value()))
            merges.push_back(*range);
        else
            throw Failure(QStringLiteral("неверная область объединения ячеек"));
    }

    // Row and cell references are optional in the format; give every row and cell its own
    // so that moving rows later only has to rewrite them.
    int previousRow = 0;
    for (pugi::xml_node row : sheetData.children("row")) {
        pugi::xml_attribute r = row.attribute("r");
        // A row without r takes the previous number plus one. Explicit numbers must strictly
        // increase, which is what rowIndex's binary search relies on. After row 3, an unnumbered
        // row becomes 4, and a following r="4" fails.
        const int number = r ? r.as_int() : previousRow + 1;
        if (number <= previousRow || number > kMaxRow)
            throw Failure(QStringLiteral("строки листа перепутаны"));
        if (!r)
            row.append_attribute("r") = number;
        previousRow = number;
        int previousColumn = 0;
        for (pugi::xml_node cell : row.children("c")) {
            int cr = 0, cc = previousColumn + 1;
            pugi::xml_attribute ref = cell.attribute("r");
            // A given cell reference must name this row and a column right of the previous cell; a
            // missing one becomes the next column.
            if (ref && (!parseRef(ref.value(), cr, cc) || cr != number || cc <= previousColumn))
                throw Failure(QStringLiteral("неверная ссылка на ячейку"));
            if (cc > kMaxColumn)
                throw Failure(QStringLiteral("неверная ссылка на ячейку"));
            if (!ref)
                cell.append_attribute("r") = refText(number, cc).c_str();
            previousColumn = cc;
        }
        rows.push_back(row);
    }
}

// Derives a style with the given number format from cell style `style`. The cached result comes
// first; otherwise the xf at that index is copied to the end of cellXfs with numFmtId replaced,
// and the new index is returned.
int TemplateWorkbook::Data::dateStyleFor(int style, int format)
{
    const auto known = dateStyles.find({style, format});
    if (known != dateStyles.end())
        return known->second;
    pugi::xml_node cellXfs = styles.child("styleSheet").child("cellXfs");
    pugi::xml_node source;
    int index = 0;
    for (pugi::xml_node xf : cellXfs.children("xf")) {
        if (index++ == style) {
            source = xf;
            break;
        }
    }
    // Covers a workbook without a styles part, whose cellXfs is empty.
    if (!source)
        return style; // no style sheet to extend: the value stays a plain number
    pugi::xml_node copy = cellXfs.append_copy(source);
    copy.remove_attribute("numFmtId");
    copy.append_attribute("numFmtId") = format;
    copy.remove_attribute("applyNumberFormat");
    copy.append_attribute("applyNumberFormat") = 1;
    // xfFont's size equals the number of xf nodes when a styles part exists, so this is the copy's
    // index. Example: with 5 styles, style 2 and format 14 give 5, and the next call with (2, 14)
    // returns 5 from the cache.
    const int added = int(xfFont.size());
    xfFont.push_back(xfFont[style]);
    xfNumFmt.push_back(format);
    // The count attribute is updated only when present, so it keeps matching the number of xf
    // elements.
    if (pugi::xml_attribute count = cellXfs.attribute("count"))
        count = added + 1;
    dateStyles[{style, format}] = added;
    return added;
}

// Moves, after a row inserted at `row`, the defined names that refer to this sheet; items on other
// sheets and formulas that are not plain references stay unchanged.
void TemplateWorkbook::Data::shiftDefinedNames(int row)
{
    pugi::xml_node names = workbook.child("workbook").child("definedNames");
    for (pugi::xml_node name : names.children("definedName")) {
        const std::string text = name.text().get();
        // Only plain reference lists ('Лист1'!$A$1:$H$40,'Лист1'!$1:$2) on our sheet move;
        // any other formula is left as it is.
        std::string result;
        bool plain = true;
        size_t start = 0;
        // Splits on commas. Each item with a '!' whose unquoted sheet name equals the loaded sheet
        // gets its reference moved. Example with row 5 on sheet Data: "Data!$A$1:$H$40" becomes
        // "Data!$A$1:$H$41", while "Data!$1:$2" stays.
        while (start <= text.size() && plain) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos)
                comma = text.size();
            const std::string item = text.substr(start, comma - start);
            const size_t bang = item.rfind('!');
            const bool ours =
                bang != std::string::npos &&
                QString::fromStdString(unquoteSheet(item.substr(0, bang))) == sheetName;
            std::string moved = item;
            if (ours) {
                const std::string part = item.substr(bang + 1);
                moved = item.substr(0, bang + 1) + shiftRefPart(part, row);
            }
            result += (start ? "," : "") + moved;
            start = comma + 1;
        }
        // The text is rewritten only when something moved, so unrelated names keep their exact
        // form.
        if (result != text)
            name.text().set(result.c_str());
    }
}

// Moves the references in the sheet that are held as attributes or in the merge list after a row
// is inserted at `row`; cell references themselves are renumbered by insertRowCopy.
void TemplateWorkbook::Data::shiftSheetRefs(int row)
{
    pugi::xml_node root = sheet.child("worksheet");
    for (auto &merge : merges) {
        // A merge at or below the row moves down whole, and one that starts above and ends at or
        // below it grows. With row 5, 5..6 becomes 6..7 and 3..5 becomes 3..6.
        if (merge.top >= row) {
            ++merge.top;
            ++merge.bottom;
        } else if (merge.bottom >= row) {
            ++merge.bottom;
        }
    }
    // A break sits above the row it belongs to and moves with that row.
    for (pugi::xml_node brk : root.child("rowBreaks").children("brk")) {
        pugi::xml_attribute id = brk.attribute("id");
        // id is the last row before the break. Example with a row inserted at 11: the break with
        // id 10 starts page at row 11 and becomes id 11, so it still starts at the same row.
        if (id.as_int() + 1 >= row)
            id = id.as_int() + 1;
    }
    // Rewrites a reference-list attribute only when the element has it.
    const auto shiftAttribute = [row](pugi::xml_node node, const char *name) {
        if (pugi::xml_attribute attr = node.attribute(name))
            attr.set_value(shiftRefList(attr.value(), row).c_str());
    };
    for (pugi::xml_node rule : root.children("conditionalFormatting"))
        shiftAttribute(rule, "sqref");
    for (pugi::xml_node rule : root.child("dataValidations").children("dataValidation"))
        shiftAttribute(rule, "sqref");
    for (pugi::xml_node link : root.child("hyperlinks").children("hyperlink"))
        shiftAttribute(link, "ref");
}

// Looks for _xlnm.Print_Area with a localSheetId equal to sheetIndex. A print area of several
// ranges (with a comma) gives nullopt. "Data!$A$1:$H$40" gives {1, 1, 40, 8}.
std::optional<CellRange> TemplateWorkbook::Data::printArea() const
{
    pugi::xml_node names = workbook.child("workbook").child("definedNames");
    for (pugi::xml_node name : names.children("definedName")) {
        pugi::xml_attribute local = name.attribute("localSheetId");
        if (std::string_view(name.attribute("name").value()) != "_xlnm.Print_Area" || !local ||
            local.as_int() != sheetIndex)
            continue;
        const std::string text = name.text().get();
        const size_t bang = text.rfind('!');
        if (bang == std::string::npos || text.find(',') != std::string::npos)
            return std::nullopt;
        return parseRange(text.substr(bang + 1));
    }
    return std::nullopt;
}

TemplateWorkbook::TemplateWorkbook() : d(std::make_unique<Data>()) {}
TemplateWorkbook::~TemplateWorkbook() = default;
TemplateWorkbook::TemplateWorkbook(TemplateWorkbook &&) noexcept = default;
TemplateWorkbook &TemplateWorkbook::operator=(TemplateWorkbook &&) noexcept = default;

void TemplateWorkbook::open(const QString &path)
{
    // Messages use only the file name; the not-found message uses the full path.
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.exists())
        throw VeskError(QStringLiteral("Шаблон \u00AB%1\u00BB не найден").arg(path));
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > kMaxFileSize)
        throw VeskError(QStringLiteral("Шаблон \u00AB%1\u00BB слишком велик").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        throw VeskError(QStringLiteral("Не удалось прочитать шаблон \u00AB%1\u00BB: %2")
                            .arg(name, file.errorString()));
    }
    openData(file.readAll(), name);
}

void TemplateWorkbook::openData(const QByteArray &data, const QString &name)
{
    // Any previous package is dropped first, so a failed open never leaves the old workbook in
    // place.
    d = std::make_unique<Data>();
    d->name = name;
    try {
        // Repeats the size limit for callers that pass bytes directly.
        if (data.size() > kMaxFileSize)
            throw Failure(QStringLiteral("файл слишком велик"));
        d->readPackage(data);
        d->load();
    } catch (const Failure &failure) {
        const QString reason = failure.reason;
        // The half-loaded state is replaced with an empty one before throwing, so the object stays
        // usable but not open; saveData then refuses because sheetPath is empty.
        d = std::make_unique<Data>();
        d->name = name;
        d->fail(reason);
    }
}

// Copies of the content types and workbook relationships are edited here, so the loaded state
// stays unchanged and saving twice gives the same bytes.
QByteArray TemplateWorkbook::saveData() const
{
    if (d->sheetPath.empty())
        throw VeskError(QStringLiteral("Книга не открыта"));
    pugi::xml_document types;
    types.reset(d->contentTypes);
    pugi::xml_document rels;
    rels.reset(d->workbookRels);
    // The calculation chain lists formula cells by address; after rows moved it would be
    // wrong, and the spreadsheet program rebuilds it anyway.
    std::string calcChain;
    // The next sibling is taken before a node is removed, so removing does not end the walk.
    for (pugi::xml_node rel = rels.child("Relationships").first_child(); rel;) {
        pugi::xml_node next = rel.next_sibling();
        if (endsWith(rel.attribute("Type").value(), "/calcChain")) {
            calcChain = resolvePart(folderOf(d->workbookPath), rel.attribute("Target").value());
            rels.child("Relationships").remove_child(rel);
        }
        rel = next;
    }
    for (pugi::xml_node node = types.child("Types").first_child(); node;) {
        pugi::xml_node next = node.next_sibling();
        const std::string part = resolvePart("", node.attribute("PartName").value());
        if (std::string_view(node.name()) == "Override") {
            // The main part is always saved with the workbook content type, so a filled template
            // opens as an ordinary workbook.
            if (part == d->workbookPath)
                node.attribute("ContentType").set_value(kWorkbookType);
            else if (!calcChain.empty() && part == calcChain)
                types.child("Types").remove_child(node);
        }
        node = next;
    }

    // The merged ranges live in a list while filling; they are written back into the sheet
    // here (the same every time, so saving twice gives the same file).
    pugi::xml_document &sheetDoc = d->sheet;
    pugi::xml_node root = sheetDoc.child("worksheet");
    pugi::xml_node mergeCells = root.child("mergeCells");
    if (mergeCells)
        root.remove_child(mergeCells);
    // mergeCells must come after these elements in the sheet's required child order, so it is
    // inserted after the last of them present.
    if (!d->merges.empty()) {
        // mergeCells follows sheetData, sheetCalcPr, sheetProtection, protectedRanges,
        // scenarios, autoFilter, sortState, dataConsolidate and customSheetViews.
        pugi::xml_node after = root.child("sheetData");
        for (const char *name :
             {"sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios", "autoFilter",
              "sortState", "dataConsolidate", "customSheetViews"}) {
            if (pugi::xml_node node = root.child(name))
                after = node;
        }
        mergeCells = root.insert_child_after("mergeCells", after);
        mergeCells.append_attribute("count") = qulonglong(d->merges.size());
        for (const auto &merge : d->merges)
            mergeCells.append_child("mergeCell").append_attribute("ref") =
                rangeText(merge).c_str();
    }
    // Dimension is recomputed from the rows: the highest row number (including rows with no
    // values) and the column of the widest last cell. Rows up to 42 and a widest last cell in H
    // give "A1:H42". The element is updated only when present.
    int lastColumn = 1;
    int lastRowNumber = 1;
    for (pugi::xml_node row : root.child("sheetData").children("row")) {
        lastRowNumber = std::max(lastRowNumber, Data::rowNumber(row));
        if (pugi::xml_node cell = row.last_child(); cell && std::string_view(cell.name()) == "c")
            lastColumn = std::max(lastColumn, Data::columnOf(cell));
    }
    if (pugi::xml_node dimension = root.child("dimension")) {
        dimension.attribute("ref").set_value(("A1:" + refText(lastRowNumber, lastColumn)).c_str());
    }

    // Members keep their original order. The calculation chain is left out, and each edited part
    // is replaced by its serialised tree.
    std::vector<Entry> out;
    for (const auto &e : d->entries) {
        if (e.name == calcChain)
            continue;
        Entry copy{e.name, {}};
        if (e.name == "[Content_Types].xml")
            copy.data = xmlText(types);
        else if (e.name == d->workbookRelsPath)
            copy.data = xmlText(rels);
        else if (e.name == d->workbookPath)
            copy.data = xmlText(d->workbook);
        else if (e.name == d->sheetPath)
            copy.data = xmlText(sheetDoc);
        else if (d->hasStyles && e.name == d->stylesPath)
            copy.data = xmlText(d->styles);
        else
            copy.data = e.data;
        out.push_back(std::move(copy));
    }

    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source receives the new archive. zip_source_keep adds a reference so the
    // buffer survives zip_close, and the guard drops that reference on every exit.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw VeskError(QStringLiteral("Не удалось собрать книгу"));
    zip_source_keep(buffer);
    const auto freeBuffer = qScopeGuard([buffer] { zip_source_free(buffer); });
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        throw VeskError(QStringLiteral("Не удалось собрать книгу"));
    for (const auto &e : out) {
        // The member source points into `out` without copying (no freeing flag), so `out` must
        // stay alive until zip_close, which it does in this scope.
        zip_source_t *part = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        const zip_int64_t index =
            part ? zip_file_add(archive, e.name.c_str(), part, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (part)
                zip_source_free(part);
            zip_discard(archive);
            throw VeskError(QStringLiteral("Не удалось собрать книгу"));
        }
        // The fastest deflate level: a filled sheet is mostly repeated markup, which it
        // still packs well, and the document opens sooner.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // zip_close compresses and writes every member into the buffer.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw VeskError(QStringLiteral("Не удалось собрать книгу"));
    }
    QByteArray result;
    // The buffer is reopened to read back what zip_close wrote; its size is found by seeking to
    // the end. A short read clears the result and becomes the same error.
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        result.resize(qsizetype(std::max<zip_int64_t>(size, 0)));
        const zip_int64_t got =
            zip_source_read(buffer, result.data(), zip_uint64_t(result.size()));
        zip_source_close(buffer);
        if (got != size)
            result.clear();
    }
    if (result.isEmpty())
        throw VeskError(QStringLiteral("Не удалось собрать книгу"));
    return result;
}

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
// leaves an existing file as it was.
void TemplateWorkbook::save(const QString &path) const
{
    const QByteArray data = saveData();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        throw VeskError(QStringLiteral("Не удалось сохранить книгу \u00AB%1\u00BB: %2")
                            .arg(path, file.errorString()));
    }
}

// Finds the first string cell whose whole text equals `text`, ignoring case, in row order and then
// column order, optionally within `range`. Numbers never match. Example: "{total}" finds a cell
// "{TOTAL}" but not "{TOTAL} x".
std::optional<CellPos> TemplateWorkbook::findCell(const QString &text,
                                                  const std::optional<CellRange> &range) const
{
    // Markers are ASCII as a rule; they are compared byte by byte, ignoring ASCII case, and
    // any other text goes through the full Unicode comparison.
    const std::string needle = text.toStdString();
    // For an ASCII marker the check compares bytes, lowering only A to Z. A cell text with
    // non-ASCII bytes cannot equal it, so byte comparison gives the same answer as the Unicode
    // one.
    const bool ascii = std::all_of(needle.begin(), needle.end(),
                                   [](char ch) { return (unsigned char)ch < 0x80; });
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; };
    const auto matches = [&](pugi::xml_node cell) {
        if (!ascii)
            return d->stringOf(cell).compare(text, Qt::CaseInsensitive) == 0;
        std::string scratch;
        const std::string_view hay = d->utf8Of(cell, scratch);
        if (hay.size() != needle.size())
            return false;
        for (size_t k = 0; k < hay.size(); ++k) {
            if (lower(hay[k]) != lower(needle[k]))
                return false;
        }
        return true;
    };
    // With a range the search starts at the first row at or below its top, found by binary search,
    // and stops past its bottom.
    const size_t first = range ? d->rowIndex(range->top) : 0;
    for (size_t i = first; i < d->rows.size(); ++i) {
        const int row = Data::rowNumber(d->rows[i]);
        if (range && row > range->bottom)
            break;
        for (pugi::xml_node cell : d->rows[i].children("c")) {
            if (!Data::isStringCell(cell))
                continue;
            if (range) {
                const int column = Data::columnOf(cell);
                if (column < range->left)
                    continue;
                if (column > range->right)
                    break;
            }
            if (matches(cell))
                return CellPos{row, Data::columnOf(cell)};
        }
    }
    return std::nullopt;
}

// Returns an invalid QVariant for a missing cell or one with only a style. Otherwise it returns
// text for strings and errors, a bool for "b", and for numbers a date when the cell's format is a
// date format, or a double.
QVariant TemplateWorkbook::cellValue(CellPos pos) const
{
    pugi::xml_node cell = d->findCell(pos);
    const std::string_view type = cell.attribute("t").value();
    // Inline strings carry no <v>, so only they pass without one.
    if (!cell || (!cell.child("v") && type != "inlineStr"))
        return {};
    if (Data::isStringCell(cell))
        return d->stringOf(cell);
    if (type == "b")
        return cell.child("v").text().as_bool();
    if (type == "e")
        return QString::fromUtf8(cell.child("v").text().get());
    const double number = cell.child("v").text().as_double();
    if (d->isDateStyle(d->styleOf(cell)))
        return dateFromSerial(number);
    return number;
}

// Doubles go through numberText; other values use QVariant's string form.
QString TemplateWorkbook::cellText(CellPos pos) const
{
    const QVariant value = cellValue(pos);
    if (value.typeId() == QMetaType::Double)
        return numberText(value.toDouble());
    return value.toString();
}

bool TemplateWorkbook::isEmpty(CellPos pos) const
{
    return !cellValue(pos).isValid() || cellText(pos).isEmpty();
}

// A non-finite value leaves the cell present but empty, keeping its style.
void TemplateWorkbook::setNumber(CellPos pos, double value)
{
    pugi::xml_node cell = d->ensureCell(pos);
    Data::clearValue(cell);
    if (!std::isfinite(value))
        return;
    cell.append_child("v").text().set(numberText(value).toUtf8().constData());
}

void TemplateWorkbook::setText(CellPos pos, const QString &text)
{
    pugi::xml_node cell = d->ensureCell(pos);
    Data::clearValue(cell);
    // A leading apostrophe marks text that must not become a number and is dropped, so "'0012" is
    // stored as "0012". Text that is empty after cleaning leaves the cell blank.
    const QString clean = cleanText(text.startsWith(QLatin1Char('\'')) ? text.mid(1) : text);
    if (clean.isEmpty())
        return;
    // Strings are written inline rather than into the shared strings, so the sst part never needs
    // rewriting. xml:space="preserve" keeps leading and trailing spaces.
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child("is").append_child("t");
    t.append_attribute("xml:space") = "preserve";
    t.text().set(clean.toUtf8().constData());
}

void TemplateWorkbook::setDate(CellPos pos, const QDateTime &value)
{
    if (!value.isValid()) {
        setText(pos, QString());
        return;
    }
    pugi::xml_node cell = d->ensureCell(pos);
    const int style = d->styleOf(cell);
    // Only a cell whose style is not already a date format is changed; a template's own date
    // format is kept.
    if (!d->isDateStyle(style)) {
        // A general cell would show the serial number; give it the short date (with the time
        // when there is one), keeping the rest of its style.
        const bool withTime = value.time().isValid() && value.time() != QTime(0, 0);
        const int dateStyle = d->dateStyleFor(style, withTime ? 22 : 14);
        cell.remove_attribute("s");
        // The derived style replaces s; index 0 is the default, so it is written by leaving s off.
        if (dateStyle != 0)
            cell.append_attribute("s") = dateStyle;
    }
    setNumber(pos, dateSerial(value));
}

void TemplateWorkbook::setValue(CellPos pos, const QVariant &value)
{
    // A null or invalid value clears the cell.
    if (!value.isValid() || value.isNull()) {
        setText(pos, QString());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: {
        pugi::xml_node cell = d->ensureCell(pos);
        Data::clearValue(cell);
        cell.append_attribute("t") = "b";
        cell.append_child("v").text().set(value.toBool() ? "1" : "0");
        return;
    }
    case QMetaType::QDateTime:
        setDate(pos, value.toDateTime());
        return;
    case QMetaType::QDate:
        setDate(pos, value.toDate().startOfDay());
        return;
    case QMetaType::QString: {
        const QString text = value.toString();
        // A string that plainNumber accepts is stored as a number unless it starts with an
        // apostrophe: "12.5" becomes a number, and "'12.5" becomes the text "12.5".
        if (!text.startsWith(QLatin1Char('\''))) {
            if (const auto number = plainNumber(text)) {
                setNumber(pos, *number);
                return;
            }
        }
        setText(pos, text);
        return;
    }
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        setNumber(pos, value.value<Decimal>().toDouble());
        return;
    }
    // Any other type that converts to a double is stored as a number; the rest as its string form.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok)
        setNumber(pos, number);
    else
        setText(pos, value.toString());
}

CellFont TemplateWorkbook::cellFont(CellPos pos) const
{
    // A missing cell reads as style 0, and a font id outside the font list falls back to the first
    // font.
    const int font = d->xfFont[size_t(d->styleOf(d->findCell(pos)))];
    return font >= 0 && size_t(font) < d->fonts.size() ? d->fonts[size_t(font)] : d->fonts[0];
}

double TemplateWorkbook::columnWidth(int column) const
{
    // Pixels times 0.75 gives points at 96 pixels per inch: the default 64 px gives 48 points.
    return d->columnPixels(column) * 0.75;
}

std::optional<CellRange> TemplateWorkbook::mergeArea(CellPos pos) const
{
    // The first merge containing the cell; merges do not overlap in a valid sheet.
    for (const auto &merge : d->merges) {
        if (merge.contains(pos))
            return merge;
    }
    return std::nullopt;
}

QList<CellRange> TemplateWorkbook::mergedRanges() const
{
    return QList<CellRange>(d->merges.begin(), d->merges.end());
}

double TemplateWorkbook::rowHeight(int row) const
{
    return d->heightOf(row);
}

void TemplateWorkbook::setRowHeight(int row, double points)
{
    pugi::xml_node node = d->ensureRow(row);
    node.remove_attribute("ht");
    node.remove_attribute("customHeight");
    // The height is clamped to 0..409 points. The attributes are removed and added again so no
    // duplicate appears, and customHeight tells the spreadsheet program to keep this height.
    node.append_attribute("ht") = numberText(std::clamp(points, 0.0, 409.0)).toUtf8().constData();
    node.append_attribute("customHeight") = 1;
}

void TemplateWorkbook::insertRowCopy(int row)
{
    // Refused when the last row is already at the grid limit, since renumbering would push it off
    // the sheet.
    if (row < 1 || (!d->rows.empty() && Data::rowNumber(d->rows.back()) >= kMaxRow))
        throw VeskError(QStringLiteral("Не удалось вставить строку %1: лист заполнен").arg(row));
    const size_t at = d->rowIndex(row);
    pugi::xml_node original = d->findRow(row);
    // Every row from `at` onwards, including the row being copied, moves down one, with each
    // cell's reference renumbered to match.
    for (size_t i = at; i < d->rows.size(); ++i) {
        pugi::xml_node node = d->rows[i];
        const int number = Data::rowNumber(node) + 1;
        node.attribute("r") = number;
        for (pugi::xml_node cell : node.children("c"))
            cell.attribute("r").set_value(refText(number, Data::columnOf(cell)).c_str());
    }
    // The copy of the original row, now numbered row + 1, goes in front of it and takes the old
    // number, so the copy keeps its styles and values. When no row existed at `row`, only a gap
    // opens.
    if (original) {
        pugi::xml_node copy = d->sheetData.insert_copy_before(original, original);
        copy.attribute("r") = row;
        for (pugi::xml_node cell : copy.children("c"))
            cell.attribute("r").set_value(refText(row, Data::columnOf(cell)).c_str());
        d->rows.insert(d->rows.begin() + qsizetype(at), copy);
    }
    // Merges lying wholly in the copied row are collected before shifting and added back
    // afterwards. Example: A7:C7 moves with the original to A8:C8, and a new A7:C7 covers the
    // copy.
    std::vector<CellRange> rowMerges;
    for (const auto &merge : d->merges) {
        if (merge.top == row && merge.bottom == row)
            rowMerges.push_back(merge);
    }
    d->shiftSheetRefs(row);
    d->merges.insert(d->merges.end(), rowMerges.begin(), rowMerges.end());
    d->shiftDefinedNames(row);
}

// Estimates how many horizontal page breaks printing the sheet produces, from the paper, margins,
// scale or fit-to-page settings, the row heights and manual breaks.
int TemplateWorkbook::horizontalPageBreaks() const
{
    pugi::xml_node root = d->sheet.child("worksheet");
    pugi::xml_node setup = root.child("pageSetup");
    pugi::xml_node margins = root.child("pageMargins");
    struct Paper
    {
        int id;
        double width;
        double height;
    };
    constexpr double mm = 72.0 / 25.4;
    // Paper sizes in points by paperSize id, width then height; an id not in the list uses id 9
    // (210 x 297 mm).
    const Paper papers[] = {{1, 612, 792},
                            {5, 612, 1008},
                            {8, 297 * mm, 420 * mm},
                            {9, 210 * mm, 297 * mm},
                            {11, 148 * mm, 210 * mm}};
    const int paperId = setup.attribute("paperSize").as_int(1);
    Paper paper = papers[3];
    for (const auto &p : papers) {
        if (p.id == paperId)
            paper = p;
    }
    if (std::string_view(setup.attribute("orientation").value()) == "landscape")
        std::swap(paper.width, paper.height);
    // Margins are in inches, so multiplying by 72 gives points; 0.75 and 0.7 are used when a
    // margin is missing.
    const double usableHeight = paper.height - 72 * (margins.attribute("top").as_double(0.75) +
                                                     margins.attribute("bottom").as_double(0.75));
    const double usableWidth = paper.width - 72 * (margins.attribute("left").as_double(0.7) +
                                                   margins.attribute("right").as_double(0.7));
    if (usableHeight <= 1 || usableWidth <= 1)
        return 0;

    // Without a print area the printed region runs from row 1 to the last row holding a value and
    // to the widest last cell. A print area replaces it.
    CellRange area{1, 1, lastRow(), 1};
    for (pugi::xml_node row : d->rows) {
        if (pugi::xml_node cell = row.last_child(); cell && std::string_view(cell.name()) == "c")
            area.right = std::max(area.right, Data::columnOf(cell));
    }
    if (const auto print = printArea())
        area = *print;
    // An empty sheet gives lastRow 0, so bottom < top and no breaks.
    if (area.bottom < area.top)
        return 0;

    double totalHeight = 0;
    for (int r = area.top; r <= area.bottom; ++r)
        totalHeight += d->heightOf(r);
    double totalWidth = 0;
    for (int c = area.left; c <= area.right; ++c)
        totalWidth += columnWidth(c);

    // Fit-to-page replaces the scale with the smaller of the width and height ratios. Example:
    // 1200 points of rows, 700 usable and fitToHeight 1 give 700/1200 = 0.583. A fit count of 0
    // means no limit in that direction.
    double factor = setup.attribute("scale").as_int(100) / 100.0;
    if (root.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool()) {
        factor = 1;
        const int wide = setup.attribute("fitToWidth").as_int(1);
        const int tall = setup.attribute("fitToHeight").as_int(1);
        if (wide > 0 && totalWidth > 0)
            factor = std::min(factor, usableWidth * wide / totalWidth);
        if (tall > 0 && totalHeight > 0)
            factor = std::min(factor, usableHeight * tall / totalHeight);
    }
    factor = std::clamp(factor, 0.1, 4.0);

    std::vector<int> manual;
    // Stored as the first row of the new page, which is what the loop below compares against.
    for (pugi::xml_node brk : root.child("rowBreaks").children("brk"))
        manual.push_back(brk.attribute("id").as_int() + 1);
    int breaks = 0;
    double used = 0;
    // Rows are added to the current page until the next one would overflow it. Example: 700 usable
    // points and 20-point rows fit 35 rows, and row 36 starts a new page. A row taller than a page
    // never breaks before itself when the page is empty.
    for (int r = area.top; r <= area.bottom; ++r) {
        const double height = d->heightOf(r) * factor;
        const bool manualBreak =
            r > area.top && std::find(manual.begin(), manual.end(), r) != manual.end();
        // A small tolerance keeps a page that the fit-to-page scale filled exactly whole.
        if (manualBreak || (used > 0 && used + height > usableHeight + 0.01)) {
            ++breaks;
            used = 0;
        }
        used += height;
    }
    return breaks;
}

std::optional<CellRange> TemplateWorkbook::printArea() const
{
    return d->printArea();
}

// The last row with a cell holding a value or an inline string; rows with only styles or heights
// do not count, and an empty sheet gives 0.
int TemplateWorkbook::lastRow() const
{
    for (auto it = d->rows.rbegin(); it != d->rows.rend(); ++it) {
        for (pugi::xml_node cell : it->children("c")) {
            if (cell.child("v") || cell.child("is"))
                return Data::rowNumber(*it);
        }
    }
    return 0;
}

QString TemplateWorkbook::sheetName() const
{
    return d->sheetName;
}

} // namespace vesk::sheet
