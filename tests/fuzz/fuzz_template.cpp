// Document templates as a user may replace them in the templates folder: the parts of the
// package (sheet, shared strings, styles, workbook) are mutated as text and zipped again, then
// the template is filled the way a document fills it (markers, table rows copied, continuation
// sheets) and the result is saved and opened once more.
#include "ExcelMarkers.h"
#include "FuzzDriver.h"
#include "TemplateMaker.h"
#include "TemplateWorkbook.h"

#include <QDateTime>
#include <zip.h>

using namespace vesk;
using namespace vesk::fuzz;

namespace {

// A fuzz input holds the parts of a package, each after a separator line naming it.
const QByteArray PartMark("\n@@part@@ ");

// Reads every entry of a zip held in memory into name and content pairs, in archive order. Bytes
// that cannot be opened as a zip give an empty list.
QList<std::pair<QString, QByteArray>> unpack(const QByteArray &package)
{
    QList<std::pair<QString, QByteArray>> parts;
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source borrows the bytes of package (the free flag is 0), so package must outlive
    // the archive, which is closed before returning.
    zip_source_t *source =
        zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    // On success, zip_open_from_source takes over the source. That is why the source is freed here
    // only when the archive failed to open.
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        // The entry's stated size sizes the buffer, so each part is read whole with one zip_fread.
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        QByteArray content(qsizetype(stat.size), '\0');
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // Names are kept as UTF-8 text so that seedTemplate can write them back into the separator
        // lines.
        parts.append({QString::fromUtf8(stat.name), content});
    }
    zip_close(archive);
    zip_error_fini(&error);
    return parts;
}

// Zips the parts in memory, stored uncompressed: the fuzz run should spend its time in the
// template code, not in deflate or on the disk.
QByteArray pack(const QList<std::pair<QString, QByteArray>> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    // Starts an empty growable buffer source. zip_source_keep adds a reference, so the buffer
    // survives zip_close releasing the archive's own reference, and the written bytes can be read
    // back below.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto &[name, content] : parts) {
        // Each part's source points into content without a copy, so parts must stay alive until
        // zip_close writes the archive.
        zip_source_t *part =
            zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index =
            zip_file_add(archive, name.toUtf8().constData(), part, ZIP_FL_ENC_UTF_8);
        // A failed add leaves the source with the caller, so it is freed here. On success the
        // archive owns it.
        if (index < 0)
            zip_source_free(part);
        else
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    QByteArray bytes;
    // zip_close writes the archive into buffer. If it fails, zip_discard drops the archive without
    // writing and bytes stays empty.
    if (zip_close(archive) != 0)
        zip_discard(archive);
    else if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(qsizetype(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
        zip_source_close(buffer);
    }
    // Releases the reference taken by zip_source_keep.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// Builds a workbook from a layout with markers, merges, row heights, column widths, a print area
// and a page break. It then flattens the package's parts into the text form feed reads: for each
// part, PartMark, the name, a newline, then the raw content.
QByteArray seedTemplate()
{
    testkit::TemplateLayout layout;
    layout.asTemplate = true;
    // Row 4 holds the ^Line, ^Goods and ^Summ markers that feed treats as the table row to copy.
    // Row 1 puts ^Num inside other text as well as alone.
    layout.cells = {{1, 1, QStringLiteral("Счёт № ^Num"), true},
                    {1, 3, QStringLiteral("^Num")},
                    {2, 1, QStringLiteral("^Name")},
                    {2, 4, QStringLiteral("^Date")},
                    {4, 1, QStringLiteral("^Line")},
                    {4, 2, QStringLiteral("^Goods")},
                    {4, 3, QStringLiteral("^Summ")},
                    {6, 1, QStringLiteral("Итого")},
                    {6, 3, QStringLiteral("^Total")},
                    {7, 1, QStringLiteral("^PageCount")}};
    layout.merges = {{2, 1, 2, 3}, {4, 2, 4, 2}, {6, 1, 6, 2}};
    layout.rowHeights = {{2, 30}, {4, 15}};
    layout.columnWidths = {{1, 12}, {2, 40}};
    layout.printArea = {1, 1, 7, 4};
    layout.pageBreaks = {5};
    QByteArray input;
    for (const auto &[name, content] : unpack(testkit::makeWorkbook(layout)))
        input += PartMark + name.toUtf8() + '\n' + content;
    return input;
}

Outcome feed(const QByteArray &input)
{
    QList<std::pair<QString, QByteArray>> parts;
    // Splits the input at each PartMark. A name runs to the next newline, and the content runs up
    // to the next mark or the end. Text before the first mark is ignored, and a mark without a
    // newline after it ends the split. For example, "x\n@@part@@ a\nAB" gives one part named "a"
    // with content "AB".
    qsizetype at = input.indexOf(PartMark);
    while (at >= 0) {
        const qsizetype nameStart = at + PartMark.size();
        const qsizetype nameEnd = input.indexOf('\n', nameStart);
        if (nameEnd < 0)
            break;
        const qsizetype next = input.indexOf(PartMark, nameEnd);
        // A length of -1 takes the rest of the input when no further mark follows.
        parts.append({QString::fromUtf8(input.mid(nameStart, nameEnd - nameStart)),
                      input.mid(nameEnd + 1, next < 0 ? -1 : next - nameEnd - 1)});
        at = next;
    }
    if (parts.isEmpty())
        return Outcome::Refused;
    sheet::TemplateWorkbook book;
    // The parts are zipped again, so mutation works on readable XML text while the template code
    // still opens a real package.
    book.openData(pack(parts), QStringLiteral("шаблон"));
    // Integer, long text with quotes and date values all go through the same marker call.
    ExcelPutMarker(book, std::nullopt, QStringLiteral("^Num"), 17);
    ExcelPutMarker(book, std::nullopt, QStringLiteral("^Name"),
                   QStringLiteral("ООО \"Ромашка\", очень длинное наименование покупателя"));
    ExcelPutMarker(book, std::nullopt, QStringLiteral("^Date"),
                   QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    // Table rows are filled only when the template still has a ^Line cell. Three row copies are
    // inserted, and the loop below fills four consecutive rows starting at the anchor.
    if (const auto anchor = book.findCell(QStringLiteral("^Line"))) {
        for (int i = 0; i < 3; ++i)
            book.insertRowCopy(anchor->row);
        for (int i = 0; i < 4; ++i) {
            // Each range spans one sheet row from column 1 to column 16384, the last column of a
            // sheet, so each call is narrowed to row anchor + i.
            const std::optional<sheet::CellRange> line =
                sheet::CellRange{anchor->row + i, 1, anchor->row + i, 16384};
            ExcelPutMarker(book, line, QStringLiteral("^Line"), i + 1);
            ExcelPutMarker(book, line, QStringLiteral("^Goods"), QStringLiteral("'00123"));
            // Gives 0, 1234.5, 2469 and 3703.5 for i from 0 to 3.
            ExcelPutMarker(book, line, QStringLiteral("^Summ"), 1234.5 * i);
        }
    }
    ExcelPutMarker(book, std::nullopt, QStringLiteral("^Total"), 7406.99);
    ContinuationSheets(book);
    sheet::TemplateWorkbook saved;
    // The filled book is saved and opened again from bytes, so the check below reads what was
    // written rather than the state in memory.
    saved.openData(book.saveData(), QStringLiteral("документ"));
    // ^Name was filled above, so finding it in the reopened workbook means that filled value did
    // not reach the saved file.
    if (saved.findCell(QStringLiteral("^Name")))
        throw InvariantBroken{QStringLiteral("a filled marker is still in the saved workbook")};
    return Outcome::Accepted;
}

} // namespace

int main(int argc, char *argv[])
{
    // The dictionary holds sheet XML fragments such as rows, cells, shared strings and breaks,
    // plus extreme values like a merge over the whole sheet, a large row height, a zero page scale
    // and an out-of-range cell reference.
    const Target target{"template",
                        {seedTemplate()},
                        {"<row r=\"4\">", "<c r=\"A4\" t=\"s\"><v>0</v></c>", "</row>",
                         "<mergeCell ref=\"A1:XFD1048576\"/>", "<v>99999999</v>",
                         "ht=\"409.5\"", "<rowBreaks count=\"1\"><brk id=\"2\"/></rowBreaks>",
                         "<si><t>^Line</t></si>", "&amp;", "<![CDATA[", "r=\"ZZZZ0\"",
                         "<pageSetup scale=\"0\" fitToHeight=\"0\"/>", "\xef\xbb\xbf"},
                        feed};
    return runFuzzer(argc, argv, target);
}
