#pragma once

#include "TemplateWorkbook.h"

#include <QString>
#include <functional>

// One filling of a document template: opens the template, lets the document put its markers,
// stores the workbook under the user's documents folder and opens it in the spreadsheet
// program. A failed filling leaves no file behind.
namespace vesk {

class TemplateFill
{
public:
    using Filler = std::function<void(sheet::TemplateWorkbook &)>;

    // The template of a kind: "docs_templ/<fileName>" beside the program, or under
    // VESK_TEMPLATES_DIR when that is set.
    static QString templatePath(const QString &fileName);

    // Fills the template and returns the path of the stored workbook, named after
    // `documentName`, opened on the desktop when `open` is set. Any failure is raised as
    // VeskError with the failure's own text.
    static QString run(const QString &templateFile, const QString &documentName,
                       const Filler &fill, bool open = true);
};

} // namespace vesk
