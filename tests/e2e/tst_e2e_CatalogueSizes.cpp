/*
 * Opens the catalogue browser pages, the goods, category and contractor dialogs, the measure
 * picker and the goods finder at their first-run size on a 1366x768 screen. Font metrics then show
 * whether anything is cut: grid titles, row numbers, columns past the right edge, tree item names,
 * line edit texts, and tool bars that overflow. initTestCase creates one maximized main form that
 * every case shares. Under the offscreen platform, main() writes a single-screen config and points
 * QT_QPA_PLATFORM at it before the application exists, and initTestCase fails on any other screen
 * size.
 */
#include "ClientDataSet.h"
#include "CntrAgentProp.h"
#include "Decimal.h"
#include "MeasureSelector.h"
#include "ShellFixture.h"
#include "VeskApplication.h"
#include "VeskEnt.h"
#include "VeskGrid.h"
#include "WareCtgProp.h"
#include "WareFinder.h"
#include "WareProp.h"
#include "fCntrAgentProp.h"
#include "fObjList.h"
#include "fUnGroup.h"
#include "fWare.h"
#include "fWareCtgTree.h"
#include "fWareProp.h"
#include "frVeskEntFrame.h"
#include "uMainForm.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int North = 1; // the demo business the cases use

// What of a grid a user cannot read at once: titles cut short, columns beyond the right edge.
QStringList crampedColumns(const QTableView *grid)
{
    QStringList cramped;
    const QHeaderView *rows = grid->verticalHeader();
    const QString lastRow = QString::number(grid->model()->rowCount());
    if (rows->isVisible() && rows->fontMetrics().horizontalAdvance(lastRow) + 4 > rows->width())
        cramped << QStringLiteral("row numbers cut");
    const QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        // A hidden column neither shows a title nor takes space, so it is not measured.
        if (header->isSectionHidden(column))
            continue;
        const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
        int needed = 0;
        for (const QString &line : title.split(QRegularExpression(QStringLiteral("[|\\n]"))))
            needed = std::max(needed, header->fontMetrics().horizontalAdvance(line) + 12);
        if (header->sectionSize(column) < needed)
            cramped << title + QStringLiteral(": title cut");
        // A column is out of view when its right edge passes the viewport. For example, position
        // 600 plus size 120 in a 700-wide viewport is reported.
        if (header->sectionViewportPosition(column) + header->sectionSize(column) >
            grid->viewport()->width())
            cramped << title + QStringLiteral(": out of view");
    }
    return cramped;
}

// Edits whose text does not show whole.
QStringList cutEdits(const QWidget *window, const QStringList &names)
{
    QStringList cut;
    for (const QString &name : names) {
        const auto *edit = window->findChild<QLineEdit *>(name);
        if (!edit) {
            cut << name + QStringLiteral(": missing");
            continue;
        }
        if (edit->fontMetrics().horizontalAdvance(edit->text()) + 12 > edit->width())
            cut << name + QStringLiteral(": ") + edit->text();
    }
    return cut;
}

// Tool bars that hide commands behind their extension button.
QStringList overflowingToolBars(const QWidget *window)
{
    QStringList overflowing;
    for (const QToolBar *bar : window->findChildren<QToolBar *>()) {
        // qt_toolbar_ext_button is the extension button Qt gives a tool bar; it is visible only
        // when some actions do not fit. A bar is reported by its parent widget's object name.
        const auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (bar->isVisible() && more && more->isVisible())
            overflowing << bar->parentWidget()->objectName();
    }
    return overflowing;
}

// With VESK_SHOTS naming a folder, each window is saved there as the user would see it.
void keepShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VESK_SHOTS");
    // With VESK_SHOTS unset or empty nothing is saved, and the result of save is not checked.
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// The catalogue windows at their first-run size on a 1366x768 screen: every grid shows its
// columns and titles, every dialog its fields, every tool bar its commands.
class TestCatalogueSizes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Checked before anything else, so a wrong screen fails before any window is built.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
        QVERIFY2(m_session.start(), qPrintable(m_session.failure()));
        m_form = std::make_unique<TMainForm>(m_session.dm());
        m_form->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanupTestCase() { m_form.reset(); }

    void browserPages_data()
    {
        QTest::addColumn<QString>("node");
        QTest::newRow("goods of a category") << "Товар";
        QTest::newRow("warehouses") << "Склады";
        QTest::newRow("accounts") << "Счета";
        QTest::newRow("manufacturing") << "Производство";
        QTest::newRow("representatives") << "Представители";
    }
    void browserPages()
    {
        QFETCH(QString, node);
        // aCat opens the catalogue browser, which is then found among the main form's child
        // windows by the name VeskEnt.
        m_form->aCat->trigger();
        auto *window = qobject_cast<TVeskEnt *>(m_form->findChildWindow(QStringLiteral("VeskEnt")));
        QVERIFY(window);
        TfVeskEntFrame *frame = window->frame();
        QTreeWidget *tree = frame->tree();
        QTreeWidgetItem *business = tree->topLevelItem(0);
        QTreeWidgetItem *item = nullptr;
        // Nodes are matched by text among the children of the first top-level item; if a text
        // repeats, the last match wins.
        for (int i = 0; i < business->childCount(); ++i) {
            if (business->child(i)->text(0) == node)
                item = business->child(i);
        }
        QVERIFY(item);
        tree->setCurrentItem(item);
        QWidget *page = frame->pages()->currentWidget();
        // On the goods page a category is located so the goods grid has rows and columns to
        // measure.
        if (node == QStringLiteral("Товар"))
            QVERIFY(frame->goods()->categoryTree()->LocateCategory(3));
        // The wait lets pending events run before any sizes are read.
        QTest::qWait(50);
        // Every grid of the page shows its columns; every tree its names.
        const QList<VeskGrid *> grids = page->findChildren<VeskGrid *>();
        QVERIFY(!grids.isEmpty());
        for (const VeskGrid *grid : grids) {
            if (grid->isVisible())
                QCOMPARE(crampedColumns(grid), QStringList());
        }
        for (QTreeWidget *groups : page->findChildren<QTreeWidget *>()) {
            // Every item, nested ones included, must end its text 24 pixels inside the viewport.
            // The measure starts at the left of its visual rect, which already includes its
            // indentation.
            for (QTreeWidgetItemIterator it(groups); *it; ++it) {
                const QRect text = groups->visualItemRect(*it);
                QVERIFY2(text.left() + groups->fontMetrics().horizontalAdvance((*it)->text(0)) +
                                 24 <=
                             groups->viewport()->width(),
                         qPrintable((*it)->text(0)));
            }
        }
        keepShot(m_form.get(), QStringLiteral("browser-") + item->text(0));
        QCOMPARE(overflowingToolBars(page), QStringList());
    }

    void dialogsShowTheirFields_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("readOnly");
        QTest::newRow("goods") << "goods" << QStringList{"edName", "edCategory", "edMeasure"}
                               << "edCategory";
        QTest::newRow("category") << "category" << QStringList{"edName", "edParent"} << "edParent";
        QTest::newRow("contractor") << "contractor" << QStringList{"edName"} << "";
    }
    void dialogsShowTheirFields()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, fields);
        QFETCH(QString, readOnly);
        std::unique_ptr<QDialog> window;
        if (dialog == QLatin1String("goods")) {
            // The dialogs are parented to the main form, and the centring check below compares
            // against that form.
            window = std::make_unique<TWareProp>(3, 5, North, m_form.get());
        } else if (dialog == QLatin1String("category")) {
            window = std::make_unique<TWareCtgProp>(3, North, QVariant(), m_form.get());
        } else {
            auto contractor = std::make_unique<TCntrAgentProp>(m_form.get());
            QVariant id = 1;
            contractor->frame()->load(id, North, false, QVariant());
            window = std::move(contractor);
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        keepShot(window.get(), dialog + QStringLiteral("-dialog"));
        QCOMPARE(cutEdits(window.get(), fields), QStringList());
        // The two centres must lie within 80 pixels summed over x and y. For example, 50 right and
        // 20 down gives 70 and passes.
        const QPoint offset = window->frameGeometry().center() - m_form->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() < 80, "centred on the main window");
        if (!readOnly.isEmpty()) {
            // A read-only field looks read-only.
            const auto *edit = window->findChild<QLineEdit *>(readOnly);
            // A read-only edit must paint its base in the window colour, so it does not look
            // editable.
            QCOMPARE(edit->palette().color(QPalette::Base),
                     edit->palette().color(QPalette::Window));
        }
    }

    void measurePickerShowsItsTitles()
    {
        TMeasureSelector dialog(m_form.get());
        // The business parameter is added before openOn, which opens the list on id_Measure 1.
        dialog.dataSet()->addParam(QStringLiteral("@id_Business"), FieldType::Integer, North);
        dialog.openOn(QStringLiteral("id_Measure"), 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        keepShot(&dialog, QStringLiteral("measure-picker"));
        QCOMPARE(crampedColumns(dialog.grid()), QStringList());
    }

    void finderOpensOverItsOwner()
    {
        TWareFinder *finder = OpenGoodsFinder({}, North, m_form.get(), false, {});
        QVERIFY(QTest::qWaitForWindowExposed(finder));
        // A name and Return are sent so the finder's grid is filled before its columns are
        // checked.
        finder->goodsName()->setEditText(QStringLiteral("Бумага"));
        QTest::keyClick(finder->goodsName(), Qt::Key_Return);
        keepShot(finder, QStringLiteral("finder"));
        const QPoint offset = finder->frameGeometry().center() - m_form->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() < 80, "centred on the main window");
        QCOMPARE(crampedColumns(finder->goodsGrid()), QStringList());
        finder->close();
    }

private:
    LoggedInSession m_session;
    std::unique_ptr<TMainForm> m_form;
};

// The screen is the one the windows are made for: 1366x768.
int main(int argc, char *argv[])
{
    QTemporaryFile screens;
    // Only the offscreen platform gets the written screen, passed as configfile. The
    // QTemporaryFile stays alive until main returns, so the file exists for the whole run.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && screens.open()) {
        screens.write(R"({"screens": [{"name": "1366x768", "x": 0, "y": 0, "width": 1366,
                          "height": 768, "logicalDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    // The environment variable must be set before the application object is constructed, because
    // that is when the platform is loaded.
    VeskApplication app(argc, argv);
    registerDecimalType();
    TestCatalogueSizes test;
    // A custom main replaces QTEST_MAIN so the screen is set up before the application exists.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_CatalogueSizes.moc"
