#pragma once

#include "TemplateWorkbook.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// Builds small workbooks and templates for tests, written by another library than the one
// under test, and checks produced files with an independent reader when one is installed.
namespace vesk::testkit {

struct TemplateCell
{
    int row = 1; // 1-based, as in the spreadsheet
    int column = 1;
    QVariant value;
    bool bold = false;
};

struct TemplateLayout
{
    QList<TemplateCell> cells;
    QList<sheet::CellRange> merges;
    QMap<int, double> rowHeights;   // points
    QMap<int, double> columnWidths; // characters
    bool inlineStrings = false;     // texts stored in the cells instead of the shared table
    bool asTemplate = false;        // an xltx template instead of a workbook
    QString fontName = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    sheet::CellRange printArea; // top 0: none
    int paper = 9;              // A4
    int scale = 100;
    int fitToHeight = -1;  // -1: no fit to pages
    QList<int> pageBreaks; // rows (1-based) that start a new page
};

QByteArray makeWorkbook(const TemplateLayout &layout);

// A zip package of the given parts (name, content), for foreign and broken files.
QByteArray makePackage(const QList<std::pair<QString, QByteArray>> &parts);

// The content type the package declares for its workbook part.
QString workbookContentType(const QByteArray &package);

// A python interpreter with openpyxl, or empty when there is none.
QString openpyxlPython();

// Runs a python snippet with `book` bound to openpyxl.load_workbook(path).active and returns
// what it prints (trimmed); throws std::runtime_error with python's error output on failure.
QString openpyxlRun(const QString &python, const QString &path, const QString &snippet);

} // namespace vesk::testkit
