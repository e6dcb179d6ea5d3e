// Writes the nine document templates into the folder given as the only argument. Each is laid
// out as the printed form it stands for, prints on A4 and holds the markers its document puts:
// "^" and a field or marker name in a cell of its own, the table row once, at its anchor.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// The formats one workbook uses; styles() fills every field from the workbook its Form creates,
// since a format belongs to the workbook that added it, so each Form holds a set of its own.
struct Style
{
    lxw_format *text = nullptr;   // plain, wrapped
    lxw_format *bold = nullptr;   // captions
    lxw_format *title = nullptr;  // the document's name
    lxw_format *small = nullptr;  // the hints under a line
    lxw_format *right = nullptr;  // form codes
    lxw_format *line = nullptr;   // a value on an underline
    lxw_format *head = nullptr;   // table titles
    lxw_format *cell = nullptr;   // table texts
    lxw_format *money = nullptr;  // table sums
    lxw_format *qty = nullptr;    // table quantities
    lxw_format *num = nullptr;    // line numbers
    lxw_format *total = nullptr;  // totals under a table
    lxw_format *box = nullptr;    // boxed codes
    lxw_format *date = nullptr;   // dates on an underline
};

// Builds one format: Arial at the given size, vertically centred, wrapped unless wrap is false.
// border draws all four sides, while bottom draws only the lower edge, which is how line and date
// get an underline with no box. numFormat shapes numbers a cell holds; the marker strings written
// here are text and show as they are.
lxw_format *format(lxw_workbook *book, double size, bool bold, uint8_t align, uint8_t border,
                   const char *numFormat = nullptr, bool wrap = true, uint8_t bottom = 0)
{
    lxw_format *f = workbook_add_format(book);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, size);
    if (bold)
        format_set_bold(f);
    // format_set_align sets horizontal or vertical alignment depending on the constant passed, so
    // this second call adds vertical centring without undoing the horizontal one.
    format_set_align(f, align);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (wrap)
        format_set_text_wrap(f);
    if (border)
        format_set_border(f, border);
    if (bottom)
        format_set_bottom(f, bottom);
    if (numFormat)
        format_set_num_format(f, numFormat);
    return f;
}

// Makes the fourteen formats once per workbook. line and date have no box but a thin bottom edge;
// head, cell, money, qty, num and total are boxed with thin lines; box uses a medium line so form
// codes stand out. money and total show two decimals with grouping, qty up to three decimals, num
// a whole number.
Style styles(lxw_workbook *book)
{
    Style s;
    s.text = format(book, 9, false, LXW_ALIGN_LEFT, 0);
    s.bold = format(book, 9, true, LXW_ALIGN_LEFT, 0);
    s.title = format(book, 12, true, LXW_ALIGN_CENTER, 0);
    s.small = format(book, 7, false, LXW_ALIGN_CENTER, 0);
    s.right = format(book, 7, false, LXW_ALIGN_RIGHT, 0);
    s.line = format(book, 9, false, LXW_ALIGN_LEFT, 0, nullptr, true, LXW_BORDER_THIN);
    s.head = format(book, 8, true, LXW_ALIGN_CENTER, LXW_BORDER_THIN);
    s.cell = format(book, 8, false, LXW_ALIGN_LEFT, LXW_BORDER_THIN);
    s.money = format(book, 8, false, LXW_ALIGN_RIGHT, LXW_BORDER_THIN, "#,##0.00");
    s.qty = format(book, 8, false, LXW_ALIGN_RIGHT, LXW_BORDER_THIN, "#,##0.###");
    s.num = format(book, 8, false, LXW_ALIGN_CENTER, LXW_BORDER_THIN, "0");
    s.total = format(book, 8, true, LXW_ALIGN_RIGHT, LXW_BORDER_THIN, "#,##0.00");
    s.box = format(book, 8, false, LXW_ALIGN_CENTER, LXW_BORDER_MEDIUM);
    s.date = format(book, 9, false, LXW_ALIGN_LEFT, 0, "dd.mm.yyyy", true, LXW_BORDER_THIN);
    return s;
}

// A sheet being laid out; rows and columns count from 1 as in the spreadsheet.
class Form
{
public:
    // Opens a new workbook at path with one sheet and its own styles, then sets the page and the
    // column widths; nothing reaches the disk until close(). widths holds one width per column in
    // character units from column 1 on, so {9, 9, 30} makes A and B 9 wide and C 30.
    Form(const std::string &path, bool landscape, const std::vector<double> &widths)
        : m_path(path)
    {
        lxw_workbook_options options{};
        // Constant-memory mode needs rows written top to bottom; several forms write a lower row
        // before an upper one (the goods waybill puts row 13 before row 12), so the whole sheet is
        // kept in memory.
        options.constant_memory = LXW_FALSE;
        m_book = workbook_new_opt(path.c_str(), &options);
        m_sheet = workbook_add_worksheet(m_book, "Лист1");
        s = styles(m_book);
        worksheet_set_paper(m_sheet, 9); // A4
        if (landscape)
            worksheet_set_landscape(m_sheet);
        else
            worksheet_set_portrait(m_sheet);
        // Margins in inches: left and right 0.4, top and bottom 0.5.
        worksheet_set_margins(m_sheet, 0.4, 0.4, 0.5, 0.5);
        // One page wide, as many pages tall as the lines need.
        worksheet_fit_to_pages(m_sheet, 1, 0);
        for (size_t c = 0; c < widths.size(); ++c)
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
        m_columns = int(widths.size());
    }

    // A cell, or the cells c1..c2 of the row merged into one.
    void put(int row, int c1, int c2, const char *text, lxw_format *f)
    {
        // Rows and columns are 1-based here and 0-based in the library, so put(2, 7, 8, ...)
        // merges row index 1, column indexes 6 and 7 (G2:H2). A single cell goes through
        // write_string because a merged range has to span more than one cell; c2 is expected to be
        // no less than c1.
        if (c1 == c2)
            worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(c1 - 1), text, f);
        else
            worksheet_merge_range(m_sheet, lxw_row_t(row - 1), lxw_col_t(c1 - 1),
                                  lxw_row_t(row - 1), lxw_col_t(c2 - 1), text, f);
    }
    void put(int row, int column, const char *text, lxw_format *f) { put(row, column, column, text, f); }
    void height(int row, double points)
    {
        // Sets only the height in points; the null format leaves the row without a format of its
        // own.
        worksheet_set_row(m_sheet, lxw_row_t(row - 1), points, nullptr);
    }
    // A table's titles and its one row of markers; spans give each column's width in cells.
    void table(int row, const std::vector<int> &spans, const std::vector<const char *> &titles,
               const std::vector<const char *> &markers, const std::vector<lxw_format *> &formats,
               double titleHeight = 36)
    {
        // Puts titles on row and markers on row + 1, moving c right by each span; with spans {2,
        // 1} the first column covers cells 1 and 2 and the second cell 3. spans, titles, markers
        // and formats are read by the same index, so they must be equally long. Only the title row
        // gets a height; the marker row keeps the default.
        int c = 1;
        for (size_t i = 0; i < spans.size(); ++i) {
            put(row, c, c + spans[i] - 1, titles[i], s.head);
            put(row + 1, c, c + spans[i] - 1, markers[i], formats[i]);
            c += spans[i];
        }
        height(row, titleHeight);
    }
    int columns() const { return m_columns; }
    void close()
    {
        // workbook_close writes the file and frees the workbook; on failure the message names the
        // path and the process exits with 1. The package has to be complete on disk before
        // markAsTemplate reopens it as a zip.
        if (workbook_close(m_book) != LXW_NO_ERROR) {
            std::fprintf(stderr, "не удалось записать %s\n", m_path.c_str());
            std::exit(1);
        }
        markAsTemplate();
    }

    // Public so each document function can bind it as s; it holds the formats of this form's own
    // workbook.
    Style s;

private:
    // The package of a workbook becomes that of a template: only its content type differs.
    void markAsTemplate()
    {
        // Any libzip failure in this method ends the process with exit code 1 and no message.
        int error = 0;
        zip_t *zip = zip_open(m_path.c_str(), 0, &error);
        if (!zip)
            std::exit(1);
        zip_stat_t stat;
        const char *name = "[Content_Types].xml";
        if (zip_stat(zip, name, 0, &stat) != 0)
            std::exit(1);
        // Sized from the entry's stat so one read fills the whole part; the string starts
        // zero-filled.
        std::string types(stat.size, '\0');
        zip_file_t *file = zip_fopen(zip, name, 0);
        zip_fread(file, types.data(), stat.size);
        zip_fclose(file);
        // A workbook package and a template package differ in the main part's content type; only
        // the first occurrence is replaced, and if none is found the part is written back
        // unchanged.
        const std::string from = "spreadsheetml.sheet.main+xml";
        const size_t at = types.find(from);
        if (at != std::string::npos)
            types.replace(at, from.size(), "spreadsheetml.template.main+xml");
        // zip_source_buffer with freep set to 1 takes the buffer and releases it with free() when
        // done, so the text is copied into malloc'd memory instead of handing over the string's
        // storage, which the string would release again.
        char *copy = static_cast<char *>(std::malloc(types.size()));
        std::memcpy(copy, types.data(), types.size());
        zip_source_t *source = zip_source_buffer(zip, copy, types.size(), 1);
        // ZIP_FL_OVERWRITE replaces the entry of that name; the change reaches the file only when
        // zip_close succeeds.
        zip_file_add(zip, name, source, ZIP_FL_OVERWRITE);
        if (zip_close(zip) != 0)
            std::exit(1);
    }

    std::string m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    int m_columns = 0;
};

// Transport waybill, form 1-Т: parties with their requisites, the goods section, totals in
// words and signatures. Anchor ^Code.
void wayBill(const std::string &dir)
{
    // Landscape with thirteen columns; the goods table gives each column a span of 1, so table
    // column i is sheet column i and the totals below line up by column number.
    Form f(dir + "/WayBill.xltx", true,
           {9, 9, 9, 8, 10, 30, 7, 10, 7, 8, 11, 9, 9});
    auto &s = f.s;
    f.put(1, 9, 13, "Типовая межотраслевая форма № 1-Т\nУтверждена постановлением Госкомстата России от 28.11.97 № 78", s.right);
    f.height(1, 20);
    f.put(2, 1, 6, "ТОВАРНО-ТРАНСПОРТНАЯ НАКЛАДНАЯ №", s.title);
    f.put(2, 7, 8, "^Doc_Num", s.box);
    f.put(2, 11, 12, "Форма по ОКУД", s.right);
    f.put(2, 13, "0345009", s.box);
    f.put(3, 1, 2, "Дата составления", s.text);
    f.put(3, 3, 4, "^Doc_DateAdv1", s.line);
    f.put(3, 5, 8, "^Doc_DateAdv2", s.line);
    f.put(3, 11, 12, "Ставка НДС, %", s.right);
    f.put(3, 13, "^VAT", s.box);
    f.put(4, 1, 2, "Грузоотправитель", s.bold);
    f.put(4, 3, 11, "^OrgNameAdv", s.line);
    f.put(4, 12, "по ОКПО", s.right);
    f.put(4, 13, "^OKPO", s.box);
    f.put(5, 1, 2, "Грузополучатель", s.bold);
    f.put(5, 3, 11, "^RCAdv", s.line);
    f.put(5, 12, "по ОКПО", s.right);
    f.put(5, 13, "^OKPO2", s.box);
    f.put(6, 1, 2, "Плательщик", s.bold);
    f.put(6, 3, 11, "^PayerAdv", s.line);
    f.put(6, 12, "по ОКПО", s.right);
    f.put(6, 13, "^OKPO3", s.box);
    // The three party rows are 24 points tall so a wrapped second line of requisites fits.
    for (int r = 4; r <= 6; ++r)
        f.height(r, 24);
    f.put(8, 1, 13, "ТОВАРНЫЙ РАЗДЕЛ", s.title);
    // Titles on row 9 and the single marker row on row 10, so the totals sit right under it on row
    // 11. Two titles are markers themselves (^PriceCol, ^SummCol), so those captions are put by
    // the document too.
    f.table(9, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
            {"Код продукции", "Номер прейскуранта", "Артикул", "Кол-во", "^PriceCol",
             "Наименование продукции, товара", "Ед. изм.", "Вид упаковки", "Кол-во мест",
             "Масса (т.)", "^SummCol", "в т.ч. НДС", "Номер по складской картотеке"},
            {"^Code", "^PRCNum", "^Articul", "^Amount", "^Price", "^WareName", "^MesName",
             "^PackType", "^PalaceCount", "^Brutto", "^SummWare", "^VatVal", "^CardNum"},
            {s.cell, s.cell, s.cell, s.qty, s.money, s.cell, s.cell, s.cell, s.qty, s.qty,
             s.money, s.money, s.cell});
    // Each total stands in its own column: columns 9, 10 and 11, under ^PalaceCount, ^Brutto and
    // ^SummWare; columns 12 and 13 are merged into one empty boxed cell so the bordered row runs
    // to the edge.
    f.put(11, 1, 8, "Итого", s.total);
    f.put(11, 9, "^PalaceCountSS", s.total);
    f.put(11, 10, "^Brutto1", s.total);
    f.put(11, 11, "^SummOper2TT", s.total);
    f.put(11, 12, 13, "", s.total);
    f.put(13, 1, 4, "Товарная накладная имеет продолжение на", s.text);
    f.put(13, 5, 6, "^PageCount", s.line);
    f.put(13, 7, 8, "листах", s.text);
    f.put(14, 1, 3, "Всего наименований", s.text);
    f.put(14, 4, 6, "^NumCount", s.line);
    f.put(14, 8, 10, "Масса груза (брутто), т/кг", s.text);
    f.put(14, 11, 13, "^BruttoAdv1", s.line);
    f.put(15, 1, 3, "в том числе наименований", s.text);
    f.put(15, 4, 6, "^NameCount", s.line);
    f.put(15, 8, 10, "Масса груза (брутто), т", s.text);
    f.put(15, 11, "^Brutto2", s.line);
    f.put(15, 12, 13, "^BruttoAdv2", s.line);
    // The total in words spans the full width in bold; its row is 24 points so a second line fits.
    f.put(16, 1, 13, "^TotalSummAdv", s.bold);
    f.height(16, 24);
    f.put(18, 1, 2, "Отпуск разрешил", s.text);
    f.put(18, 3, 4, "^Checker_post", s.line);
    f.put(18, 5, 6, "^Checker_Name", s.line);
    f.put(18, 8, 10, "Главный (старший) бухгалтер", s.text);
    f.put(18, 11, 13, "^Buh", s.line);
    // Captions in the small style go on the row under the signature line they describe, in the
    // same columns.
    f.put(19, 3, 4, "должность", s.small);
    f.put(19, 5, 6, "расшифровка подписи", s.small);
    f.put(20, 1, 2, "Отпуск груза произвел", s.text);
    f.put(20, 3, 4, "^Puter_post", s.line);
    f.put(20, 5, 6, "^Puter_Name", s.line);
    f.put(20, 8, 10, "Груз принял", s.text);
    f.put(20, 11, "^Geter_Post", s.line);
    f.put(20, 12, 13, "^Geter_FIO", s.line);
    f.put(21, 3, 4, "должность", s.small);
    f.put(21, 5, 6, "расшифровка подписи", s.small);
    f.put(22, 1, 2, "М.П.", s.text);
    f.close();
}

// Tax invoice: seller, shipper, consignee, buyer, the goods with the tax, totals, signatures.
// Anchor ^WareName.
void taxInvoice(const std::string &dir)
{
    // Landscape with eleven columns, the first widest for the goods names.
    Form f(dir + "/AF.xltx", true, {34, 8, 9, 11, 13, 9, 8, 12, 13, 12, 17});
    auto &s = f.s;
    f.put(1, 7, 11, "Приложение № 1\nк постановлению Правительства Российской Федерации\nот 26 декабря 2011 г. № 1137", s.right);
    f.height(1, 30);
    f.put(2, 1, 11, "^Doc_NumAdv", s.title);
    f.put(3, 1, 11, "Исправление № ---- от ----", s.text);
    // Ten heading markers, each on a row of its own from row 4, merged over all eleven columns;
    // the loop ends with row at 14, which stays empty before the table.
    const char *lines[] = {"^OrgNameAdv", "^AddressAdv", "^INNAdv", "^SenderAdv", "^RCAdv",
                           "^DocAdv", "^BayerAdv", "^BayerAddressAdv", "^BayerINNAdv",
                           "^DocCurNameAdv"};
    int row = 4;
    for (const char *marker : lines)
        f.put(row++, 1, 11, marker, s.text);
    // Title row 48 points high for the long captions. "без акциза" in the sixth column has no "^",
    // so it is fixed text in the marker row rather than a marker.
    f.table(15, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
            {"Наименование товара (описание выполненных работ, оказанных услуг)",
             "Единица измерения", "Количество", "Цена (тариф) за единицу измерения",
             "Стоимость товаров (работ, услуг) без налога", "В том числе сумма акциза",
             "Налоговая ставка, %", "Сумма налога", "Стоимость товаров (работ, услуг) с налогом",
             "Страна происхождения", "Номер таможенной декларации"},
            {"^WareName", "^MesName", "^Amount", "^Price", "^woVAT", "без акциза", "^VAT",
             "^VatVal", "^SummWare", "^Country", "^GTD"},
            {s.cell, s.cell, s.qty, s.money, s.money, s.cell, s.money, s.money, s.money,
             s.cell, s.cell},
            48);
    // ^VATValTT sits under ^VatVal (column 8) and ^SummOper2TT under ^SummWare (column 9); columns
    // 10 and 11 form one empty boxed cell.
    f.put(17, 1, 7, "Всего к оплате", s.total);
    f.put(17, 8, "^VATValTT", s.total);
    f.put(17, 9, "^SummOper2TT", s.total);
    f.put(17, 10, 11, "", s.total);
    f.put(18, 1, 7, "Налог от суммы документа", s.text);
    f.put(18, 8, "^TotalVAT", s.money);
    f.put(20, 1, "Руководитель организации", s.text);
    f.put(20, 2, 4, "^Chif", s.line);
    f.put(20, 6, 8, "Главный бухгалтер", s.text);
    f.put(20, 9, 11, "^Buh", s.line);
    f.put(21, 2, 4, "(ф.и.о.)", s.small);
    f.put(21, 9, 11, "(ф.и.о.)", s.small);
    f.put(22, 1, "Индивидуальный предприниматель", s.text);
    f.put(22, 2, 4, "^PBUL", s.line);
    f.close();
}

// Goods waybill, form ТОРГ-12. Anchor ^Numb.
void goodsWaybill(const std::string &dir)
{
    // Landscape with fifteen columns, a narrow first one for the line numbers.
    Form f(dir + "/Inv.xltx", true, {5, 30, 8, 7, 7, 9, 8, 7, 9, 9, 10, 12, 7, 10, 12});
    auto &s = f.s;
    f.put(1, 10, 15, "Унифицированная форма № ТОРГ-12\nУтверждена постановлением Госкомстата России от 25.12.98 № 132", s.right);
    f.height(1, 20);
    f.put(2, 13, 14, "Форма по ОКУД", s.right);
    f.put(2, 15, "0330212", s.box);
    f.put(3, 1, 12, "^OrgNameAdv", s.line);
    f.put(3, 13, 14, "по ОКПО", s.right);
    f.put(3, 15, "^OKPO", s.box);
    f.put(4, 1, 12, "грузоотправитель, адрес, номер телефона, банковские реквизиты", s.small);
    f.put(5, 1, 12, "^Dept", s.line);
    f.put(5, 13, 14, "Вид деятельности по ОКДП", s.right);
    f.put(5, 15, "^OKPD", s.box);
    f.put(6, 1, 12, "структурное подразделение", s.small);
    f.put(7, 1, 2, "Грузополучатель", s.text);
    f.put(7, 3, 12, "^RCAdv", s.line);
    f.put(7, 13, 14, "по ОКПО", s.right);
    f.put(7, 15, "^OKPO2", s.box);
    f.put(8, 1, 2, "Поставщик", s.text);
    f.put(8, 3, 12, "^OrgNameAdv2", s.line);
    f.put(8, 13, 14, "по ОКПО", s.right);
    f.put(8, 15, "^OKPO3", s.box);
    f.put(9, 1, 2, "Плательщик", s.text);
    f.put(9, 3, 12, "^PayerAdv", s.line);
    f.put(9, 13, 14, "по ОКПО", s.right);
    f.put(9, 15, "^OKPO4", s.box);
    // The party rows are 24 points tall for a wrapped second line.
    for (int r : {3, 5, 7, 8, 9})
        f.height(r, 24);
    f.put(10, 1, 2, "Основание", s.text);
    f.put(10, 3, 8, "^Base", s.line);
    f.put(10, 9, "номер", s.right);
    f.put(10, 10, 11, "^Base_Num", s.line);
    f.put(10, 12, "дата", s.right);
    f.put(10, 13, 14, "^Base_Date", s.date);
    f.put(11, 1, 2, "Транспортная накладная", s.text);
    f.put(11, 9, "номер", s.right);
    f.put(11, 10, 11, "^CBL_Num", s.line);
    f.put(11, 12, "дата", s.right);
    f.put(11, 13, 14, "^CBL_Date", s.date);
    // The title and the document's number and date share row 13, with their headings in the head
    // style on row 12 above; row 13 is written before row 12, which works only because
    // constant-memory mode is off.
    f.put(13, 3, 8, "ТОВАРНАЯ НАКЛАДНАЯ", s.title);
    f.put(12, 9, 10, "Номер документа", s.head);
    f.put(12, 11, 12, "Дата составления", s.head);
    f.put(13, 9, 10, "^Doc_Num", s.box);
    f.put(13, 11, 12, "^Doc_Date", s.date);
    // Fifteen one-cell columns, titles on row 15 at 48 points, markers on row 16; ^PriceCol,
    // ^SummColwoVAT, ^SummVat and ^SummCol are titles the document fills.
    f.table(15, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
            {"Номер по порядку", "Товар: наименование, характеристика, сорт, артикул",
             "Товар: код", "Ед. изм.: наименование", "Ед. изм.: код по ОКЕИ", "Вид упаковки",
             "Количество в одном месте", "Мест, штук", "Масса брутто", "Количество (масса нетто)",
             "^PriceCol", "^SummColwoVAT", "НДС: ставка, %", "^SummVat", "^SummCol"},
            {"^Numb", "^WareName", "^Code", "^MesName", "^MesCode", "^PackType",
             "^AmountInPalace", "^PalaceCount", "^Brutto", "^Amount", "^Price", "^woVAT",
             "^VAT", "^VATVal", "^SummWare"},
            {s.num, s.cell, s.cell, s.cell, s.cell, s.cell, s.qty, s.qty, s.qty, s.qty, s.money,
             s.money, s.money, s.money, s.money},
            48);
    // Итого spans columns 1 to 9; totals stand under ^Amount (10), ^woVAT (12), ^VATVal (14) and
    // ^SummWare (15), while 11 and 13 are empty boxed cells that keep the row's border unbroken.
    f.put(17, 1, 9, "Итого", s.total);
    f.put(17, 10, "^AmountTT", s.total);
    f.put(17, 11, "", s.total);
    f.put(17, 12, "^woVATTT", s.total);
    f.put(17, 13, "", s.total);
    f.put(17, 14, "^TotalVAT", s.total);
    f.put(17, 15, "^SummOper2TT", s.total);
    f.put(19, 1, 3, "Товарная накладная имеет приложение на", s.text);
    f.put(19, 4, 5, "^PageCount", s.line);
    f.put(19, 6, 7, "листах и содержит", s.text);
    f.put(19, 8, 10, "^WareCount", s.line);
    f.put(19, 11, 13, "порядковых номеров записей", s.text);
    f.put(20, 1, 3, "Приложение (паспорта, сертификаты и т.п.) на", s.text);
    f.put(20, 4, 5, "^ExtDoc_Count", s.line);
    f.put(20, 6, 7, "листах", s.text);
    // The total in words runs over all fifteen columns, 24 points tall.
    f.put(21, 1, 15, "^TotalSummAdv", s.bold);
    f.height(21, 24);
    f.put(23, 1, 2, "Отпуск разрешил", s.text);
    f.put(23, 3, 5, "^Chif_Post", s.line);
    f.put(23, 6, 8, "^Chif_FIO", s.line);
    // The details of the power of attorney sit on the right half, rows 23 and 25, beside the
    // signatures on the left.
    f.put(23, 10, 11, "По доверенности №", s.text);
    f.put(23, 12, "^War_Num", s.line);
    f.put(23, 13, "от", s.right);
    f.put(23, 14, 15, "^War_Date", s.date);
    f.put(24, 3, 5, "должность", s.small);
    f.put(24, 6, 8, "расшифровка подписи", s.small);
    f.put(25, 1, 2, "Главный (старший) бухгалтер", s.text);
    f.put(25, 6, 8, "^Buh", s.line);
    f.put(25, 10, 11, "выданной", s.text);
    f.put(25, 12, 13, "^War_Owner", s.line);
    f.put(25, 14, 15, "^War_Name", s.line);
    f.put(26, 1, 2, "Отпуск груза произвел", s.text);
    f.put(26, 3, 5, "^Puter_post", s.line);
    f.put(26, 6, 8, "^Puter_Name", s.line);
    f.put(26, 10, 11, "Груз принял", s.text);
    f.put(26, 12, 13, "^Geter_Post", s.line);
    f.put(26, 14, 15, "^Geter_FIO", s.line);
    f.put(27, 1, 2, "М.П.", s.text);
    f.put(27, 6, 8, "^Puter_Date", s.date);
    f.put(28, 10, 11, "Груз получил грузополучатель", s.text);
    f.put(28, 12, 13, "^RC_Post", s.line);
    f.put(28, 14, 15, "^RC_FIO", s.line);
    f.put(29, 10, 11, "М.П.", s.text);
    f.put(29, 14, 15, "^RC_Date", s.date);
    f.close();
}

// Invoice for payment with the recipient's bank details on top. Anchor ^Numb.
void invoiceForPayment(const std::string &dir)
{
    // Portrait with six columns, the second widest for the goods names.
    Form f(dir + "/DAcc.xltx", false, {5, 36, 9, 8, 12, 14});
    auto &s = f.s;
    // Rows 1 to 5 form the boxed block of the recipient's bank details; labels in small type sit
    // under their values, and the empty merged cell in row 4 closes the box on the right.
    f.put(1, 1, 3, "^Bank", s.cell);
    f.put(1, 4, "БИК", s.cell);
    f.put(1, 5, 6, "^BIK", s.cell);
    f.put(2, 1, 3, "Банк получателя", s.small);
    f.put(2, 4, "Сч. №", s.cell);
    f.put(2, 5, 6, "^Acc2", s.cell);
    f.put(3, 1, "ИНН", s.cell);
    f.put(3, 2, "^INN", s.cell);
    f.put(3, 3, "^KPPAdv", s.cell);
    f.put(3, 4, "Сч. №", s.cell);
    f.put(3, 5, 6, "^Acc1", s.cell);
    f.put(4, 1, 3, "^OrgName", s.cell);
    f.put(4, 4, 6, "", s.cell);
    f.put(5, 1, 3, "Получатель", s.small);
    f.put(7, 1, 6, "^Doc_NumAdv", s.title);
    f.put(9, 1, "Поставщик:", s.text);
    f.put(9, 2, 6, "^OrgName2", s.bold);
    f.put(10, 2, 6, "^AddressAdv", s.text);
    f.put(11, 2, 6, "^customerAdv", s.text);
    f.put(12, 2, 6, "^PayerAdv", s.text);
    // The captions are short, so the title row is only 20 points; the marker row is 15.
    f.table(14, {1, 1, 1, 1, 1, 1}, {"№", "Товары (работы, услуги)", "Кол-во", "Ед.", "Цена", "Сумма"},
            {"^Numb", "^WareName", "^Amount", "^MesName", "^Price", "^SummWare"},
            {s.num, s.cell, s.qty, s.cell, s.money, s.money}, 20);
    // Totals go under ^SummWare in column 6, their labels merged over columns 4 and 5.
    f.put(16, 4, 5, "Итого:", s.bold);
    f.put(16, 6, "^SummOper2TT", s.total);
    f.put(17, 4, 5, "В том числе НДС:", s.bold);
    f.put(17, 6, "^TotalVAT", s.total);
    f.put(19, 1, 6, "^TotalAmount", s.text);
    f.put(20, 1, 6, "^TotalSummAdv", s.bold);
    f.height(20, 24);
    f.put(22, 1, 2, "Руководитель предприятия", s.text);
    // Empty underlined cells leave room for handwritten signatures; the names go in the cells to
    // their right.
    f.put(22, 3, 4, "", s.line);
    f.put(22, 5, 6, "^ChifAdv", s.text);
    f.put(24, 1, 2, "Главный бухгалтер", s.text);
    f.put(24, 3, 4, "", s.line);
    f.put(24, 5, 6, "^BuhAdv", s.text);
    f.close();
}

// Act of work done. Anchor ^Numb.
void finalAct(const std::string &dir)
{
    // Portrait with six columns, the second widest for the work names.
    Form f(dir + "/FinalAct.xltx", false, {5, 40, 9, 9, 12, 14});
    auto &s = f.s;
    f.put(1, 1, 6, "^Doc_NumAdv", s.title);
    f.height(1, 34);
    f.put(3, 1, 2, "Исполнитель:", s.text);
    f.put(3, 2, 6, "^OrgName", s.bold);
    f.put(4, 2, 6, "^AddressAdv", s.text);
    f.put(5, 2, 6, "^customerAdv", s.text);
    f.table(7, {1, 1, 1, 1, 1, 1},
            {"№", "Наименование работы (услуги)", "Ед. изм.", "Количество", "Цена", "Сумма"},
            {"^Numb", "^WareName", "^MesName", "^Amount", "^Price", "^SummWare"},
            {s.num, s.cell, s.cell, s.qty, s.money, s.money}, 24);
    // ^AmSum totals the ^Amount column (4) and ^TotalSumm the ^SummWare column (6); the price
    // column's cell stays empty.
    f.put(9, 1, 3, "Итого:", s.total);
    f.put(9, 4, "^AmSum", s.total);
    f.put(9, 5, "", s.total);
    f.put(9, 6, "^TotalSumm", s.total);
    f.put(10, 4, 5, "В том числе НДС:", s.bold);
    f.put(10, 6, "^TotalVAT", s.total);
    f.put(11, 4, 5, "Всего к оплате:", s.bold);
    f.put(11, 6, "^TotalSumm2", s.total);
    f.put(13, 1, 6, "^TotalSummAdv", s.bold);
    f.height(13, 24);
    // A fixed statement on one merged row, 24 points tall for its second line.
    f.put(14, 1, 6, "Вышеперечисленные услуги выполнены полностью и в срок. Заказчик претензий по объему, качеству и срокам оказания услуг не имеет.", s.text);
    f.height(14, 24);
    f.put(16, 1, 3, "^performerAdv", s.text);
    f.put(16, 4, 6, "^CusPersonAdv", s.text);
    f.put(17, 1, 3, "М.П.", s.text);
    f.put(17, 4, 6, "М.П.", s.text);
    f.close();
}

// Cash receipt order, form КО-1, with its receipt on the right.
void cashReceipt(const std::string &dir)
{
    // Two forms side by side: columns 1 to 7 hold the order, column 8 is a narrow gap of width 3,
    // columns 9 to 11 hold the receipt, so each row carries both parts. Rows are not written top
    // to bottom, e.g. row 10 before row 6.
    Form f(dir + "/PayIn.xltx", true, {9, 9, 9, 9, 12, 9, 12, 3, 12, 12, 12});
    auto &s = f.s;
    f.put(1, 3, 7, "Унифицированная форма № КО-1\nУтверждена постановлением Госкомстата России от 18.08.98 № 88", s.right);
    f.height(1, 20);
    f.put(1, 9, 11, "^OrgName2", s.line);
    f.put(2, 1, 5, "^OrgName", s.line);
    f.put(2, 6, "по ОКПО", s.right);
    f.put(2, 7, "^OKPO", s.box);
    f.put(2, 9, 11, "организация", s.small);
    f.put(3, 1, 5, "организация", s.small);
    f.put(3, 9, 11, "КВИТАНЦИЯ", s.title);
    f.put(4, 1, 4, "ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР", s.title);
    f.put(4, 5, "Номер документа", s.head);
    f.put(4, 6, 7, "Дата составления", s.head);
    f.put(5, 5, "^Doc_Num", s.box);
    f.put(5, 6, 7, "^Doc_Date", s.date);
    f.put(4, 9, 11, "^Doc_NumAdv2", s.text);
    f.height(4, 30);
    // The account table: titles on row 7, values on row 8; columns 3 and 4 form an empty boxed
    // cell.
    f.put(7, 1, 2, "Дебет", s.head);
    f.put(7, 3, 4, "Кредит", s.head);
    f.put(7, 5, "Сумма", s.head);
    f.put(7, 6, "НДС, %", s.head);
    f.put(7, 7, "Сумма НДС", s.head);
    f.put(8, 1, 2, "50", s.cell);
    f.put(8, 3, 4, "", s.cell);
    f.put(8, 5, "^Summ", s.money);
    f.put(8, 6, "^VAT", s.money);
    f.put(8, 7, "^VatVal", s.money);
    f.put(10, 1, 7, "^From", s.text);
    // Row 10 is 80 points so a multi-line ^From fits; the receipt's ^From2 gets row 6 at 60
    // points.
    f.height(10, 80);
    f.put(6, 9, 11, "^From2", s.text);
    f.height(6, 60);
    f.put(8, 9, "Сумма", s.text);
    f.put(8, 10, 11, "^Summ2", s.money);
    f.put(9, 9, 11, "^Doc_DateAdv2", s.line);
    f.put(12, 1, 2, "Главный бухгалтер", s.text);
    f.put(12, 3, 4, "", s.line);
    f.put(12, 5, 7, "^Buh", s.line);
    f.put(13, 1, 2, "Получил кассир", s.text);
    f.put(13, 3, 4, "", s.line);
    f.put(13, 5, 7, "^Casser", s.line);
    // The receipt's signature lines take rows 12 and 13, level with the order's own.
    f.put(11, 9, "М.П.", s.text);
    f.put(12, 9, "Главный бухгалтер", s.text);
    f.put(12, 10, 11, "^Buh2", s.line);
    f.put(13, 9, "Кассир", s.text);
    f.put(13, 10, 11, "^Casser2", s.line);
    f.close();
}

// Mutual offset act.
void offsetAct(const std::string &dir)
{
    // Portrait with four equal columns of width 22 and no table.
    Form f(dir + "/Offset.xltx", false, {22, 22, 22, 22});
    auto &s = f.s;
    f.put(1, 1, 4, "^Doc_Num", s.title);
    f.put(2, 1, 4, "^Doc_DateAdv", s.title);
    f.put(4, 1, 4, "^OrgNameAdv1", s.text);
    // Rows 4 to 7 are 30 points each so each party's text and its document can wrap to a second
    // line.
    f.height(4, 30);
    f.put(5, 1, 4, "^Doc1", s.text);
    f.height(5, 30);
    f.put(6, 1, 4, "^OrgNameAdv2", s.text);
    f.height(6, 30);
    f.put(7, 1, 4, "^Doc2", s.text);
    f.height(7, 30);
    // The statement spans three columns, with the amount in words in bold in the fourth.
    f.put(9, 1, 3, "По взаимному согласию стороны производят зачет взаимных требований на сумму", s.text);
    f.put(9, 4, "^SummAdv", s.bold);
    f.height(9, 24);
    f.put(11, 1, 2, "^OrgName1", s.bold);
    f.put(11, 3, 4, "^OrgName2", s.bold);
    // Each party's position and name sit on row 12, their small captions under them on row 13.
    f.put(12, 1, "^Post1", s.line);
    f.put(12, 2, "^Name1", s.line);
    f.put(12, 3, "^Post2", s.line);
    f.put(12, 4, "^Name2", s.line);
    f.put(13, 1, "должность", s.small);
    f.put(13, 2, "расшифровка подписи", s.small);
    f.put(13, 3, "должность", s.small);
    f.put(13, 4, "расшифровка подписи", s.small);
    f.put(14, 1, "М.П.", s.text);
    f.put(14, 3, "М.П.", s.text);
    f.close();
}

// Power of attorney, form М-2. Anchor ^Numb.
void warrant(const std::string &dir)
{
    // Portrait with four columns, the second widest for the names of the goods.
    Form f(dir + "/Warrant.xltx", false, {6, 40, 12, 28});
    auto &s = f.s;
    f.put(1, 3, 4, "Типовая межотраслевая форма № М-2\nУтверждена постановлением Госкомстата России от 30.10.97 № 71а", s.right);
    f.height(1, 20);
    f.put(2, 1, 2, "^OrgNameAdv", s.line);
    f.put(2, 3, "по ОКПО", s.right);
    f.put(2, 4, "^OKPO", s.box);
    f.put(3, 1, 2, "организация", s.small);
    f.put(4, 1, 4, "^Doc_NumAdv", s.title);
    f.put(5, 1, "Дата выдачи", s.text);
    f.put(5, 2, "^Doc_Date", s.date);
    f.put(6, 1, "Доверенность действительна по", s.text);
    f.put(6, 2, 4, "^DateToAdv", s.line);
    f.put(7, 1, "Потребитель", s.text);
    f.put(7, 2, 4, "^OrgNameAdv2", s.line);
    f.put(8, 1, "Плательщик", s.text);
    f.put(8, 2, 4, "^AccAdv", s.line);
    f.height(8, 24);
    f.put(9, 1, 4, "^FIOAdv2", s.bold);
    f.put(10, 1, "Должность", s.text);
    f.put(10, 2, 4, "^Post", s.line);
    // ^Psp, ^Psp2 and ^Psp3 each get a full-width row of their own.
    f.put(11, 1, 4, "^Psp", s.text);
    f.put(12, 1, 4, "^Psp2", s.text);
    f.put(13, 1, 4, "^Psp3", s.text);
    f.put(14, 1, 4, "^customerAdv", s.text);
    f.put(15, 1, "По документу", s.text);
    f.put(15, 2, "^GarbNum", s.line);
    f.put(15, 3, "от", s.right);
    f.put(15, 4, "^GarbDate", s.date);
    f.put(16, 1, 4, "Перечень товарно-материальных ценностей, подлежащих получению", s.bold);
    // Titles on row 17 and markers on row 18; row 19 stays empty before the signature on row 20.
    f.table(17, {1, 1, 1, 1},
            {"№", "Материальные ценности", "Единица измерения", "Количество (прописью)"},
            {"^Numb", "^WareName", "^MesName", "^Amount"}, {s.num, s.cell, s.cell, s.qty}, 24);
    f.put(20, 1, 2, "Подпись лица, получившего доверенность", s.text);
    f.put(20, 3, 4, "^FIOAdv", s.line);
    f.put(22, 1, "Руководитель", s.text);
    f.put(22, 3, 4, "^ChifAdv", s.text);
    f.put(23, 1, "Главный бухгалтер", s.text);
    f.put(23, 3, 4, "^BuhAdv", s.text);
    f.put(24, 1, "М.П.", s.text);
    f.close();
}

// Warehouse request. Anchor ^Numb.
void warehouseRequest(const std::string &dir)
{
    // Portrait with four columns, the second widest for the names.
    Form f(dir + "/WHOrd.xltx", false, {6, 50, 12, 14});
    auto &s = f.s;
    f.put(1, 1, 4, "^Doc_NumAdv", s.title);
    f.put(3, 1, 4, "^PayerAdv", s.text);
    f.put(4, 1, 4, "^DateAdv", s.text);
    f.put(5, 1, 4, "^ExpeditorAdv", s.text);
    f.put(6, 1, 4, "^User", s.text);
    // Titles on row 8 and markers on row 9; row 10 stays empty before the totals from row 11.
    f.table(8, {1, 1, 1, 1}, {"№", "Наименование", "Ед. изм.", "Количество"},
            {"^Numb", "^WareName", "^MesName", "^Amount"},
            {s.num, s.cell, s.cell, s.qty}, 20);
    f.put(11, 1, 4, "^TotalAmount", s.bold);
    f.put(12, 1, 2, "Упаковок", s.text);
    f.put(12, 3, "^TotalAmount_Pack", s.line);
    f.put(13, 1, 2, "Коробок", s.text);
    f.put(13, 3, "^TotalAmount_Box", s.line);
    // ^OpComment takes the last full-width row.
    f.put(15, 1, 4, "^OpComment", s.text);
    f.close();
}

} // namespace

// Exits with 2 when the folder is not the single argument; write failures exit with 1 from inside
// Form. The templates are written one after another into that folder, and a failure stops the run,
// leaving the ones already written in place.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "укажите папку шаблонов\n");
        return 2;
    }
    const std::string dir = argv[1];
    wayBill(dir);
    taxInvoice(dir);
    goodsWaybill(dir);
    invoiceForPayment(dir);
    finalAct(dir);
    cashReceipt(dir);
    offsetAct(dir);
    warrant(dir);
    warehouseRequest(dir);
    return 0;
}
