#include "ClientDataSet.h"
#include "Decimal.h"
#include "MeasureSelector.h"
#include "ShellFixture.h"
#include "VeskApplication.h"
#include "VeskEnt.h"
#include "VeskGrid.h"
#include "WareFinder.h"
#include "WareProp.h"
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
    const QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
        int needed = 0;
        for (const QString &line : title.split(QRegularExpression(QStringLiteral("[|\\n]"))))
            needed = std::max(needed, header->fontMetrics().horizontalAdvance(line) + 12);
        if (header->sectionSize(column) < needed)
            cramped << title + QStringLiteral(": title cut");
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
    }
    void browserPages()
    {
        QFETCH(QString, node);
        m_form->aCat->trigger();
        auto *window = qobject_cast<TVeskEnt *>(m_form->findChildWindow(QStringLiteral("VeskEnt")));
        QVERIFY(window);
        TfVeskEntFrame *frame = window->frame();
        QTreeWidget *tree = frame->tree();
        QTreeWidgetItem *business = tree->topLevelItem(0);
        QTreeWidgetItem *item = nullptr;
        for (int i = 0; i < business->childCount(); ++i) {
            if (business->child(i)->text(0) == node)
                item = business->child(i);
        }
        QVERIFY(item);
        tree->setCurrentItem(item);
        QWidget *page = frame->pages()->currentWidget();
        QTableView *grid = nullptr;
        if (node == QLatin1String("Товар")) {
            TfWare *goods = frame->goods();
            QVERIFY(goods->categoryTree()->LocateCategory(3));
            grid = goods->goodsGrid();
            QVERIFY(goods->goods()->recordCount() > 0);
        } else {
            auto *list = qobject_cast<TfObjList *>(page);
            QVERIFY(list);
            grid = list->grid();
            // The group tree shows its names whole.
            QTreeWidget *groups = list->groupTree()->tree();
            for (QTreeWidgetItemIterator it(groups); *it; ++it) {
                const QRect text = groups->visualItemRect(*it);
                QVERIFY2(text.left() + groups->fontMetrics().horizontalAdvance((*it)->text(0)) +
                                 24 <=
                             groups->viewport()->width(),
                         qPrintable((*it)->text(0)));
            }
        }
        QTest::qWait(50);
        keepShot(m_form.get(), QStringLiteral("browser-") + item->text(0));
        QCOMPARE(crampedColumns(grid), QStringList());
        QCOMPARE(overflowingToolBars(page), QStringList());
    }

    void goodsDialogShowsItsFields()
    {
        TWareProp dialog(3, 5, North, m_form.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        keepShot(&dialog, QStringLiteral("goods-dialog"));
        QCOMPARE(cutEdits(&dialog, {"edName", "edCategory", "edMeasure"}), QStringList());
        QVERIFY2(qAbs(dialog.frameGeometry().center().x() - m_form->frameGeometry().center().x()) < 40,
                 "centred on the main window");
        // A read-only field looks read-only.
        const QLineEdit *category = dialog.findChild<QLineEdit *>(QStringLiteral("edCategory"));
        QCOMPARE(category->palette().color(QPalette::Base),
                 category->palette().color(QPalette::Window));
    }

    void measurePickerShowsItsTitles()
    {
        TMeasureSelector dialog(m_form.get());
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
        finder->goodsName()->setEditText(QStringLiteral("Бумага"));
        QTest::keyClick(finder->goodsName(), Qt::Key_Return);
        keepShot(finder, QStringLiteral("finder"));
        const QPoint offset = finder->frameGeometry().center() - m_form->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() < 80, "centred on the main window");
        QCOMPARE(crampedColumns(finder->goodsGrid()),
                 QStringList());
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
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && screens.open()) {
        screens.write(R"({"screens": [{"name": "1366x768", "x": 0, "y": 0, "width": 1366,
                          "height": 768, "logicalDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    VeskApplication app(argc, argv);
    registerDecimalType();
    TestCatalogueSizes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_CatalogueSizes.moc"
