/*
 * Builds xlsx packages for tests with libxlsxwriter and libzip, and checks files with python's
 * openpyxl. makeWorkbook writes a layout to a file in a temporary folder and reads the bytes back.
 * For a template it then rewrites the content type in [Content_Types].xml through replaceEntry,
 * which round-trips the package through a file because the archive is edited on disk. makePackage
 * zips arbitrary parts, and workbookContentType reads the declared type back from bytes in memory.
 * openpyxlPython finds the interpreter that openpyxlRun takes as its first argument.
 */
#include "TemplateMaker.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>
#include <xlsxwriter.h>
#include <zip.h>

namespace vesk::testkit {

namespace {

// Sizes the buffer from the entry's stat before reading. A missing entry throws with its name
// instead of giving an empty text.
std::string readEntry(zip_t *archive, const char *name)
{
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) != 0)
        throw std::runtime_error(std::string("no entry ") + name);
    std::string data(stat.size, '\0');
    zip_file_t *file = zip_fopen(archive, name, 0);
    zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    return data;
}

// Rewrites one entry of a package in place.
QByteArray replaceEntry(const QByteArray &package, const char *name,
                        const std::function<std::string(std::string)> &change)
{
    // The temporary folder, and the copy of the package in it, is removed when the function
    // returns, after readAll has taken the rewritten bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(package);
    out.close();
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    // zip_source_buffer with freep 0 does not copy the data, so changed has to stay alive until
    // zip_close writes the archive; it is held as a local across both calls.
    const std::string changed = change(readEntry(archive, name));
    zip_source_t *source = zip_source_buffer(archive, changed.data(), changed.size(), 0);
    // ZIP_FL_OVERWRITE replaces the existing entry of the same name instead of failing on the
    // duplicate.
    zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
    zip_close(archive);
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

} // namespace

QByteArray makeWorkbook(const TemplateLayout &layout)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("t.xlsx")));
    lxw_workbook_options options{};
    // Constant-memory mode makes libxlsxwriter store texts inline in the cells rather than in the
    // shared string table, which is what inlineStrings asks for.
    options.constant_memory = layout.inlineStrings ? 1 : 0;
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Лист1");
    const QByteArray fontName = layout.fontName.toUtf8();
    // Two formats share the layout's font name and size and differ only in bold; every written
    // cell takes one of them.
    const auto makeFormat = [&](bool bold) {
        lxw_format *format = workbook_add_format(book);
        format_set_font_name(format, fontName.constData());
        format_set_font_size(format, layout.fontSize);
        if (bold)
            format_set_bold(format);
        return format;
    };
    lxw_format *plain = makeFormat(false);
    lxw_format *bold = makeFormat(true);
    // Layout rows and columns are 1-based and libxlsxwriter counts from 0, hence each - 1; for
    // example, layout column 3 becomes index 2.
    for (auto it = layout.columnWidths.begin(); it != layout.columnWidths.end(); ++it)
        worksheet_set_column(sheet, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(),
                             nullptr);
    // Merged areas first: merging blanks the covered cells, and the cells written after it
    // keep their texts.
    for (const auto &merge : layout.merges) {
        worksheet_merge_range(sheet, lxw_row_t(merge.top - 1), lxw_col_t(merge.left - 1),
                              lxw_row_t(merge.bottom - 1), lxw_col_t(merge.right - 1), "", plain);
    }
    // Cells are sorted by row, then column, so rows reach libxlsxwriter in ascending order, as its
    // constant-memory mode needs.
    QList<TemplateCell> cells = layout.cells;
    std::sort(cells.begin(), cells.end(), [](const TemplateCell &a, const TemplateCell &b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
    int lastRow = 0;
    // Sets the height of every row up to and including the given 1-based row, advancing lastRow so
    // that each height is set once and before that row's cells. Example: with heights at rows 2
    // and 5 and a first cell in row 4, rowsUpTo(4) sets index 1 and leaves lastRow at 4, so row 5
    // is handled later.
    const auto rowsUpTo = [&](int row) {
        for (; lastRow < row; ++lastRow) {
            if (layout.rowHeights.contains(lastRow + 1))
                worksheet_set_row(sheet, lxw_row_t(lastRow), layout.rowHeights[lastRow + 1],
                                  nullptr);
        }
    };
    for (const auto &cell : cells) {
        rowsUpTo(cell.row);
        const auto r = lxw_row_t(cell.row - 1);
        const auto c = lxw_col_t(cell.column - 1);
        lxw_format *format = cell.bold ? bold : plain;
        if (cell.value.typeId() == QMetaType::QString)
            worksheet_write_string(sheet, r, c, cell.value.toString().toUtf8().constData(),
                                   format);
        else if (cell.value.isValid())
            worksheet_write_number(sheet, r, c, cell.value.toDouble(), format);
        else
            worksheet_write_blank(sheet, r, c, format);
    }
    // Covers heights for rows below the last cell, up to the highest key; QMap keeps its keys
    // sorted, so lastKey is the largest row.
    rowsUpTo(layout.rowHeights.isEmpty() ? 0 : layout.rowHeights.lastKey());
    // A top of 0 is the layout's default and means no print area.
    if (layout.printArea.top > 0) {
        worksheet_print_area(
            sheet, lxw_row_t(layout.printArea.top - 1), lxw_col_t(layout.printArea.left - 1),
            lxw_row_t(layout.printArea.bottom - 1), lxw_col_t(layout.printArea.right - 1));
    }
    worksheet_set_paper(sheet, uint8_t(layout.paper));
    if (layout.scale != 100)
        worksheet_set_print_scale(sheet, uint16_t(layout.scale));
    // -1 skips fitting; otherwise the sheet is fitted to one page wide and fitToHeight pages high.
    if (layout.fitToHeight >= 0)
        worksheet_fit_to_pages(sheet, 1, uint16_t(layout.fitToHeight));
    std::vector<lxw_row_t> breaks;
    for (int row : layout.pageBreaks)
        breaks.push_back(lxw_row_t(row - 1));
    // The break list is read up to a terminating 0, so a list holding only that 0 means there are
    // no breaks, and it is not passed on.
    breaks.push_back(0);
    if (breaks.size() > 1)
        worksheet_set_h_pagebreaks(sheet, breaks.data());
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter failed");
    QFile file(QFile::decodeName(path));
    file.open(QIODevice::ReadOnly);
    QByteArray package = file.readAll();
    // A template differs from a workbook here only in the content type of its workbook part. The
    // first occurrence of the sheet type is swapped, and a package without it passes through
    // unchanged.
    if (layout.asTemplate) {
        package = replaceEntry(package, "[Content_Types].xml", [](std::string types) {
            const std::string from = "spreadsheetml.sheet.main+xml";
            const size_t at = types.find(from);
            if (at != std::string::npos)
                types.replace(at, from.size(), "spreadsheetml.template.main+xml");
            return types;
        });
    }
    return package;
}

QByteArray makePackage(const QList<std::pair<QString, QByteArray>> &parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &error);
    for (const auto &[name, data] : parts) {
        zip_source_t *source =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // Names are flagged as UTF-8 so that non-ASCII part names survive. The buffers are not
        // copied, so parts must outlive zip_close.
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

QString workbookContentType(const QByteArray &package)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    // Opens the bytes in memory without writing a file; bytes that are not a readable zip give an
    // empty string.
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive)
        return {};
    const std::string types = readEntry(archive, "[Content_Types].xml");
    zip_discard(archive);
    // If the workbook's PartName is missing, part is npos, the second search from npos is also
    // npos, and the result is empty.
    const size_t part = types.find("PartName=\"/xl/workbook.xml\"");
    const size_t type = types.find("ContentType=\"", part);
    if (part == std::string::npos || type == std::string::npos)
        return {};
    // 13 is the length of ContentType=" so start points at the first character of the value; for
    // ContentType="a/b" the substring runs up to the next quote and gives a/b.
    const size_t start = type + 13;
    return QString::fromStdString(types.substr(start, types.find('"', start) - start));
}

QString openpyxlPython()
{
    // The absolute system interpreter is tried first, then python3 found on PATH. A candidate
    // counts only if importing openpyxl exits normally with code 0 within 30 seconds.
    for (const QString &candidate :
         {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const QString program = candidate.startsWith(QLatin1Char('/'))
                                    ? candidate
                                    : QStandardPaths::findExecutable(candidate);
        if (program.isEmpty())
            continue;
        QProcess probe;
        probe.start(program, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return program;
    }
    return {};
}

QString openpyxlRun(const QString &python, const QString &path, const QString &snippet)
{
    // simplefilter('error') turns any warning raised while loading into an exception, so a file
    // openpyxl only tolerates fails the run.
    const QString script = QStringLiteral("import sys, warnings, openpyxl\n"
                                          "warnings.simplefilter('error')\n"
                                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                          "book = wb.active\n") +
                           snippet;
    QProcess run;
    // The script goes in through -c and the workbook path arrives as sys.argv[1]. A timeout, a
    // crash or a nonzero exit throws with python's standard error.
    run.start(python, {QStringLiteral("-c"), script, path});
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit ||
        run.exitCode() != 0)
        throw std::runtime_error(run.readAllStandardError().toStdString());
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

} // namespace vesk::testkit
