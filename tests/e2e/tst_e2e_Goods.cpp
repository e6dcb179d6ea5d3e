/*
 * End-to-end tests drive the goods catalogue windows against a live server session. The windows
 * covered are the goods frame, the category tree, the goods and category property dialogs, the
 * category selector and the goods finder. initTestCase opens that session once and every case
 * shares it. Data-driven cases pair a _data method that adds rows with a test method that QFETCHes
 * them by column name, so names and types in both must match. Each case creates a ScriptedDialogs
 * that records the message texts shown and supplies queued answers. Several cases add, delete or
 * save records, so they change the shared demo data.
 */
#include "ClientDataSet.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGrid.h"
#include "WareCtgSelector.h"
#include "WareFinder.h"
#include "fWare.h"
#include "VeskError.h"
#include "fWareCtgProp.h"
#include "fWareCtgTree.h"
#include "fWareProp.h"
#include "uDM.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int North = 1; // the demo business whose goods the cases use

// Collects every entry text in index order so a history check can compare the whole list at once;
// an empty combo gives an empty list.
QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The goods catalogue windows against a real server with the demo data.
class TestE2eGoods : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // If the session fails to start, the case fails with the session's own failure text, and Qt
    // Test then skips every later case, all of which need the server.
    void initTestCase() { QVERIFY2(m_session.start(), qPrintable(m_session.failure())); }

    // Categories 1 and 8 have children, so they list those instead of loading goods; leaf 3 loads
    // its 5 goods.
    void onlyLeafCategoriesLoadGoods_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("goodsShown");
        QTest::addColumn<int>("goodsCount");
        QTest::addColumn<QStringList>("subCategories");
        QTest::newRow("top level with sub-categories")
            << 1 << false << 0 << QStringList{"Мелованная бумага", "Офсетная бумага"};
        QTest::newRow("leaf") << 3 << true << 5 << QStringList{};
        QTest::newRow("second top level") << 8 << false << 0 << QStringList{"Буклеты", "Этикетки"};
    }
    void onlyLeafCategoriesLoadGoods()
    {
        QFETCH(int, category);
        QFETCH(bool, goodsShown);
        QFETCH(int, goodsCount);
        QFETCH(QStringList, subCategories);
        TfWare frame;
        // The tester watches the signals and indexes of the grid model while goods load, failing
        // the case if the model is inconsistent.
        QAbstractItemModelTester tester(frame.goodsGrid()->model());
        frame.OpenGoods({}, North, false);
        QVERIFY(frame.categoryTree()->LocateCategory(category));
        // The page, an active dataset and the enabled new-goods action must all follow the row, so
        // a category with children neither loads goods nor allows adding them.
        QCOMPARE(frame.goodsPageShown(), goodsShown);
        QCOMPARE(frame.goods()->isActive(), goodsShown);
        QCOMPARE(frame.aNewWare->isEnabled(), goodsShown);
        if (goodsShown) {
            QCOMPARE(frame.goods()->recordCount(), goodsCount);
            // The code column shows the stored bar code.
            const QModelIndex code = frame.goodsGrid()->model()->index(0, 1);
            QCOMPARE(code.data().toString(),
                     frame.goods()->fieldByName("BarCode")->asString());
            QVERIFY(!code.data().toString().isEmpty());
        }
        QStringList shown;
        for (int i = 0; i < frame.subCategories()->count(); ++i)
            shown << frame.subCategories()->item(i)->text();
        // Only non-leaf rows compare the list; a leaf's list is read but its content is not
        // checked.
        if (!goodsShown)
            QCOMPARE(shown, subCategories);
    }

    // A long unknown code is found through its tail (4607000000042 lands on goods 42). The short
    // code 00042 gets no such fallback and reports nothing found, even though goods 42 exists. A
    // null goodsId means no goods may be focused.
    void searchByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("goodsId");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("known code") << "001-1-00004" << QVariant(4) << QStringList{};
        QTest::newRow("unknown long code, goods in its tail")
            << "4607000000042" << QVariant(42) << QStringList{};
        QTest::newRow("unknown long code, no such goods")
            << "4607000099999" << QVariant() << QStringList{"Ничего не найдено"};
        QTest::newRow("unknown short code")
            << "00042" << QVariant() << QStringList{"Ничего не найдено"};
        QTest::newRow("blank") << "  " << QVariant() << QStringList{"Не введен код"};
    }
    void searchByCode()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, goodsId);
        QFETCH(QStringList, messages);
        TfWare frame;
        frame.OpenGoods({}, North, false);
        ScriptedDialogs dialogs;
        frame.codeCombo()->setEditText(code);
        // The combo holds the focus; its edit only gets keys handed on by it.
        QTest::keyClick(frame.codeCombo(), Qt::Key_Return);
        QCOMPARE(dialogs.texts(), messages);
        // Null-ness is compared first, so a row expecting no match fails if any goods gets
        // focused; only a non-null row also compares the id.
        QCOMPARE(frame.focusedGoodsId().isNull(), goodsId.isNull());
        if (!goodsId.isNull())
            QCOMPARE(frame.focusedGoodsId().toInt(), goodsId.toInt());
    }

    // Repeating 00004 moves it to the front instead of adding a duplicate, giving 00004, 00005.
    // The loop then searches 00001 through 00011, padded to five digits (7 gives 00007), and
    // revisits 00004 and 00005 on the way. Of the 11 distinct codes, the combo must keep only the
    // ten newest, 00011 down to 00002.
    void codeHistoryKeepsTenDistinctCodes()
    {
        TfWare frame;
        frame.OpenGoods({}, North, false);
        ScriptedDialogs dialogs;
        frame.SearchByCode("001-1-00004");
        frame.SearchByCode("001-1-00005");
        frame.SearchByCode("001-1-00004");
        QCOMPARE(comboItems(frame.codeCombo()), (QStringList{"001-1-00004", "001-1-00005"}));
        QStringList expected;
        for (int i = 1; i <= 11; ++i) {
            const QString code = QStringLiteral("001-1-%1").arg(i, 5, 10, QLatin1Char('0'));
            frame.SearchByCode(code);
            expected.prepend(code);
        }
        QCOMPARE(comboItems(frame.codeCombo()), expected.mid(0, 10));
    }

    // Category 1 has sub-categories and category 2 holds goods, so neither may be deleted. A row
    // with 0 makes the case first create an empty leaf under category 8.
    void deletionOnlyForEmptyUnblockedLeaf_data()
    {
        QTest::addColumn<int>("category"); // 0: a fresh empty leaf
        QTest::addColumn<bool>("blocked"); // of the fresh leaf
        QTest::addColumn<bool>("deletable");
        QTest::newRow("with sub-categories") << 1 << false << false;
        QTest::newRow("leaf with goods") << 2 << false << false;
        QTest::newRow("empty blocked leaf") << 0 << true << false;
        QTest::newRow("empty leaf") << 0 << false << true;
    }
    void deletionOnlyForEmptyUnblockedLeaf()
    {
        QFETCH(int, category);
        QFETCH(bool, blocked);
        QFETCH(bool, deletable);
        if (category == 0) {
            // The blocked flag is appended to the name so the two fresh-leaf rows create
            // differently named categories under parent 8.
            QVariantList args{North, 8, QStringLiteral("Пустая %1").arg(blocked), QVariant(),
                              blocked};
            category = m_session.dm().connection().call(QStringLiteral("Ctg_GoodsAdd"), args).toInt();
            // The server call returns the new category id; a non-positive value stops the row
            // before the tree is opened.
            QVERIFY(category > 0);
        }
        TfWareCtgTree tree;
        // Built after the insert so the tree contains the fresh leaf.
        tree.BuildCategoryTree(North, true);
        QVERIFY(tree.LocateCategory(category));
        QCOMPARE(tree.aDelete->isEnabled(), deletable);
        if (!deletable)
            return;
        ScriptedDialogs dialogs;
        // The queued Yes answers the delete confirmation; the text check then proves exactly one
        // question was asked.
        dialogs.answers.append(QMessageBox::Yes);
        tree.aDelete->trigger();
        QCOMPARE(dialogs.texts(), QStringList{"Удалить категорию?"});
        // Locating the id must now fail, showing the category is gone from the tree.
        QVERIFY(!tree.LocateCategory(category));
    }

    // Goods 4 at warehouse 1 has a reserve above what was issued and must be drawn bold; goods 1
    // with no preferred warehouse shows a zero reserve and a plain row.
    void remaindersShowReserveAndDifference_data()
    {
        QTest::addColumn<int>("goods");
        QTest::addColumn<QVariant>("warehouse"); // preferred
        QTest::addColumn<QString>("reserve");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<bool>("bold");
        QTest::newRow("reserve above issued") << 4 << QVariant(1) << "-200.00"
                                              << "680.00" << true;
        QTest::newRow("no reserve") << 1 << QVariant() << "0.00"
                                    << "300.00" << false;
    }
    void remaindersShowReserveAndDifference()
    {
        QFETCH(int, goods);
        QFETCH(QVariant, warehouse);
        QFETCH(QString, reserve);
        QFETCH(QString, difference);
        QFETCH(bool, bold);
        TfWare frame;
        QAbstractItemModelTester tester(frame.remaindersGrid()->model());
        // The remainders dataset may only become active after events are processed, so QTRY_VERIFY
        // polls it instead of checking once.
        frame.OpenGoodsForWarehouse(goods, North, false, warehouse);
        QCOMPARE(frame.focusedGoodsId().toInt(), goods);
        QTRY_VERIFY(frame.remainders()->isActive());
        QAbstractItemModel *model = frame.remaindersGrid()->model();
        // Columns are looked up by field name, not position, so reordering grid columns does not
        // break the checks.
        const int reserveColumn = frame.remaindersGrid()->dataModel()->columnOfField("DeltaRez");
        const int differenceColumn = frame.remaindersGrid()->dataModel()->columnOfField("Delta");
        QCOMPARE(model->index(0, reserveColumn).data().toString(), reserve);
        QCOMPARE(model->index(0, differenceColumn).data().toString(), difference);
        // bold must follow the row's flag, and row 0 must never get a background colour.
        QCOMPARE(frame.remainderLook(0).bold, bold);
        QVERIFY(!frame.remainderLook(0).background.isValid());
        // The reserve total stays in the data model, but its grid column must be hidden.
        QVERIFY(frame.remaindersGrid()->isColumnHidden(
            frame.remaindersGrid()->dataModel()->columnOfField("TotalAmountRez")));
    }

    // goods -1 loads a blank new item whose name may be typed. Positive ids load an existing item
    // whose name is read-only, so those rows change only the code. An item keeping its own code is
    // accepted, while another item's code is refused.
    void goodsDialogChecks_data()
    {
        QTest::addColumn<int>("goods"); // -1: a new item of category 2
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("blank name") << -1 << "  "
                                    << ""
                                    << "Не выбрано наименование";
        QTest::newRow("name taken") << -1 << "Бумага мелованная 150 г/м2"
                                    << ""
                                    << "Такое название уже существует. Измените его";
        QTest::newRow("no measure") << -1 << "Бумага новая"
                                    << ""
                                    << "Не выбрана единица измерения";
        QTest::newRow("code of another item")
            << 1 << ""
            << "001-1-00004"
            << "Код 001-1-00004 уже используется! Введите уникальный код.";
        QTest::newRow("own code") << 1 << ""
                                  << "001-1-00001"
                                  << "";
    }
    void goodsDialogChecks()
    {
        QFETCH(int, goods);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, message);
        TfWareProp frame;
        frame.Load(2, goods, North);
        QCOMPARE(frame.edName->isReadOnly(), goods > 0);
        if (goods < 0)
            frame.edName->setText(name);
        frame.edBarCode->setText(code);
        ScriptedDialogs dialogs;
        // Validate must return true exactly when no message is expected, and at most that one
        // message may appear.
        QCOMPARE(frame.Validate(), message.isEmpty());
        QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    }

    // Changes one field of goods 5 and checks that the confirmation lists it with its old and new
    // value. It then saves and rereads through a fresh dialog to prove the value reached the
    // server.
    void goodsChangesAreConfirmedAndSaved()
    {
        TfWareProp frame;
        frame.Load(3, 5, North);
        QCOMPARE(frame.caption(), QStringLiteral("Товар: Бумага офсетная 80 г/м2"));
        frame.edCountry->setText(QStringLiteral("Финляндия"));
        ScriptedDialogs dialogs;
        // The queued Yes answers the single change-summary question that ConfirmChanges shows.
        dialogs.answers.append(QMessageBox::Yes);
        QVERIFY(frame.Validate());
        QVERIFY(frame.ConfirmChanges());
        QCOMPARE(dialogs.texts(), QStringList{"Были изменены следующие данные:\n"
                                              "изменено Страна: \"Россия\" -> \"Финляндия\""});
        QVERIFY(frame.Save());
        TfWareProp reread;
        reread.Load(3, 5, North);
        QCOMPARE(reread.edCountry->text(), QStringLiteral("Финляндия"));
    }

    void changeSavedMeanwhileIsNotOverwritten()
    {
        // Two managers open the same goods item and the same category; the second save of
        // each is refused, and the first dialog saves again with what it saved last.
        TfWareProp goods, goodsTwin;
        // Both copies of goods 6 and of category 5 are loaded before either saves, so each twin
        // holds the record as it was before the first save.
        goods.Load(3, 6, North);
        goodsTwin.Load(3, 6, North);
        TfWareCtgProp category, categoryTwin;
        category.Load(5, North, QVariant());
        categoryTwin.Load(5, North, QVariant());
        ScriptedDialogs dialogs;
        goods.edCountry->setText(QStringLiteral("Китай"));
        goodsTwin.edCountry->setText(QStringLiteral("Вьетнам"));
        category.edShortName->setText(QStringLiteral("Первая"));
        categoryTwin.edShortName->setText(QStringLiteral("Вторая"));
        QVERIFY(goods.Save());
        QVERIFY(category.Save());
        // Runs a save and returns the message of the VeskError it throws, or an empty string if it
        // succeeds, so a refusal is checked by its text.
        const auto refusal = [](auto &&save) {
            try {
                save();
            } catch (const VeskError &error) {
                return error.message();
            }
            return QString();
        };
        QCOMPARE(refusal([&] { goodsTwin.Save(); }),
                 QStringLiteral("Запись изменена другим пользователем"));
        QCOMPARE(refusal([&] { categoryTwin.Save(); }),
                 QStringLiteral("Запись изменена другим пользователем"));
        // This save must succeed because the record on the server still matches what this dialog
        // saved last.
        goods.edCountry->setText(QStringLiteral("Китай, Гуанчжоу"));
        QVERIFY(goods.Save());
        TfWareProp reread;
        reread.Load(3, 6, North);
        QCOMPARE(reread.edCountry->text(), QStringLiteral("Китай, Гуанчжоу"));
        TfWareCtgProp rereadCategory;
        rereadCategory.Load(5, North, QVariant());
        // The category keeps the first dialog's name, since the twin's save was refused.
        QCOMPARE(rereadCategory.edShortName->text(), QStringLiteral("Первая"));
    }

    // Load(-1, North, 8) opens a new category under parent 8. After saving, categoryId() holds the
    // server's new id, and a reread by that id must show the new name and the parent.
    void newCategoryIsSavedUnderItsParent()
    {
        TfWareCtgProp frame;
        frame.Load(-1, North, 8);
        QCOMPARE(frame.caption(),
                 QStringLiteral("Новая категория товаров - бизнес \"ООО \"Север\"\""));
        frame.edName->setText(QStringLiteral("Календари"));
        ScriptedDialogs dialogs;
        QVERIFY(frame.Validate());
        QVERIFY(frame.Save());
        const QVariant id = frame.categoryId();
        QVERIFY(id.toInt() > 0);
        TfWareCtgProp reread;
        reread.Load(id, North, QVariant());
        QCOMPARE(reread.caption(),
                 QStringLiteral("Категория товаров: Календари (%1)").arg(id.toInt()));
        QCOMPARE(reread.edParent->text(), QStringLiteral("Готовая продукция"));
        // A second new category with the same name under the same parent must fail Validate. Its
        // message is the only one shown in the whole case.
        TfWareCtgProp twin;
        twin.Load(-1, North, 8);
        twin.edName->setText(QStringLiteral("Календари"));
        QVERIFY(!twin.Validate());
        QCOMPARE(dialogs.texts(),
                 QStringList{"Такое название категории уже существует. Измените его"});
    }

    void codeButtonMakesTheGoodsCode()
    {
        TfWareProp frame;
        frame.Load(3, 4, North);
        // Clearing the field first ensures the compared text comes from MakeCode alone; the
        // expected value is the code the search cases find for goods 4.
        frame.edBarCode->clear();
        frame.MakeCode();
        QCOMPARE(frame.edBarCode->text(), QStringLiteral("001-1-00004"));
    }

    // Covers both ways a slash can enter a category name: typed keys are filtered as they arrive,
    // while pasted text is caught by Validate.
    void slashRefusedInCategoryName_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("pasted") << false;
    }
    void slashRefusedInCategoryName()
    {
        QFETCH(bool, typed);
        TfWareCtgProp frame;
        frame.Load(-1, North, 1);
        QCOMPARE(frame.edParent->text(), QStringLiteral("Бумага"));
        ScriptedDialogs dialogs;
        if (typed) {
            // Typing A/B drops the slash, keeps AB and beeps once.
            QTest::keyClicks(frame.edName, "A/B");
            QCOMPARE(frame.edName->text(), QStringLiteral("AB"));
            QCOMPARE(dialogs.beeps, 1);
        } else {
            frame.edName->setText("A/B");
            QVERIFY(!frame.Validate());
            // Validate selects the offending slash so it can be seen and removed.
            QCOMPARE(frame.edName->selectedText(), QStringLiteral("/"));
        }
        // Either way, the same slash message is shown exactly once.
        QCOMPARE(dialogs.texts(), QStringList{TfWareCtgProp::slashMessage()});
    }

    void selectorRefusesCategoriesWithSubCategories()
    {
        TWareCtgSelector selector(North, QVariant(), {false, true, {}, true});
        QTreeWidget *tree = selector.tree()->tree();
        // Category 1 has sub-categories, so OK stays disabled on it; leaf 2 enables OK, and the
        // tree keeps a current item.
        QVERIFY(selector.tree()->LocateCategory(1));
        QVERIFY(!selector.btnOk->isEnabled());
        QVERIFY(selector.tree()->LocateCategory(2));
        QVERIFY(selector.btnOk->isEnabled());
        QVERIFY(tree->currentItem());
    }

    void finderHandsTheChoiceBack_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        // A blank name is refused with a message before any search, so neither the status nor
        // Choose changes.
        QTest::addColumn<QVariantList>("chosen"); // goods id, category id; empty: nothing
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("goods") << 0 << "белила"
                               << "Всего найдено 1" << QVariantList{42, -13} << QStringList{};
        QTest::newRow("category") << 1 << "ОФСЕТНЫЕ"
                                  << "Всего найдено 1" << QVariantList{-13, 5} << QStringList{};
        QTest::newRow("nothing found") << 0 << "нет такого"
                                       << "Всего найдено 0" << QVariantList{} << QStringList{};
        QTest::newRow("blank goods name")
            << 0 << " "
            << "" << QVariantList{} << QStringList{"Не задано название"};
        QTest::newRow("blank category name")
            << 1 << ""
            << "" << QVariantList{} << QStringList{"Не задано название категории"};
    }
    void finderHandsTheChoiceBack()
    {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QVariantList, chosen);
        QFETCH(QStringList, messages);
        QVariantList received;
        // The first call creates the finder with a callback that stores the goods and category
        // handed back.
        TWareFinder *finder = OpenGoodsFinder({}, North, nullptr, true,
                                              [&](const QVariant &goods, const QVariant &ctg) {
                                                  received = {goods, ctg};
                                              });
        QPointer<TWareFinder> alive(finder);
        // A second call must return the same window, so only one finder exists at a time.
        QCOMPARE(OpenGoodsFinder({}, North, nullptr, true, {}), finder); // one window
        // The second open passed an empty callback, so the storing callback is supplied again
        // before any choice is made.
        finder->init({}, North, true, [&](const QVariant &goods, const QVariant &ctg) {
            received = {goods, ctg};
        });
        finder->tabs()->setCurrentIndex(tab);
        QComboBox *combo = tab == 0 ? finder->goodsName() : finder->categoryName();
        combo->setEditText(name);
        ScriptedDialogs dialogs;
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(dialogs.texts(), messages);
        QCOMPARE(finder->statusBar->text(), status);
        // Choose is enabled only when the search found something to hand back.
        QCOMPARE(finder->btnChoose->isEnabled(), !chosen.isEmpty());
        if (chosen.isEmpty()) {
            // Closed by hand here, since without a choice nothing else closes it.
            finder->close();
            return;
        }
        finder->btnChoose->click();
        QCOMPARE(received, chosen);
        // QPointer becomes null once the finder is deleted, so polling it proves the window goes
        // away after handing back the choice.
        QTRY_VERIFY(alive.isNull()); // closed after the choice
    }

private:
    // Started in initTestCase and shared by every case; its data module provides the direct server
    // connection that adds categories.
    LoggedInSession m_session;
};

// Generates the test binary's main, which runs the private slots above in declaration order.
QTEST_MAIN(TestE2eGoods)
#include "tst_e2e_Goods.moc"
