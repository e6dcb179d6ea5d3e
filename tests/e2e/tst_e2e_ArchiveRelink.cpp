#include "ArcVesk.h"
#include "ClientDataSet.h"
#include "RelinkView.h"
#include "ServerConnection.h"
#include "ShellFixture.h"
#include "VeskGrid.h"
#include "fRelinkView.h"
#include "frArcVesk.h"
#include "uDM.h"
#include "uMainForm.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// The reassignments view and the main window's archive commands, each user on a server of his
// own.
class TestE2eArchiveRelink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each user sees the reassignments of his own businesses, both names read from their
    // tables; a restricted user none of an account or contractor outside his groups.
    void reassignments_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("rows");
        const QStringList north{
            "Счет|Подотчетные суммы|Касса офиса",
            "Склад|Магазин на Ленина|Главный склад",
            "Контрагент|ООО \"Старый партнер\"|ООО \"Ромашка\"",
            "Товар|Бумага офсетная 80 г/м2|Бумага офсетная 65 г/м2",
        };
        const QStringList east{"Склад|Транзитный склад|Склад Алматы",
                               "Контрагент|ИП Ахметов|ТОО \"Жулдыз\""};
        QTest::newRow("every business") << "manager" << north + east;
        QTest::newRow("one business, his groups")
            << "ppp"
            << QStringList{"Склад|Магазин на Ленина|Главный склад",
                           "Товар|Бумага офсетная 80 г/м2|Бумага офсетная 65 г/м2"};
    }
    void reassignments()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, rows);
        LoggedInSession session;
        QVERIFY2(session.start(login), qPrintable(session.failure()));
        TRelinkView window;
        TfRelinkView *frame = window.frame();
        QAbstractItemModelTester tester(frame->grid->model());
        frame->Refresh();
        QStringList shown;
        const QAbstractItemModel *model = frame->grid->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            shown << QStringList{model->index(row, 1).data().toString(),
                                 model->index(row, 2).data().toString(),
                                 model->index(row, 3).data().toString()}
                         .join(u'|');
            // The kind column shows its picture, not the number.
            QVERIFY(model->index(row, 0).data(DataSetModel::RawValueRole).toInt() > 0);
        }
        shown.sort();
        rows.sort();
        QCOMPARE(shown, rows);
        // A title click sorts by the column.
        QTest::mouseClick(frame->grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(frame->grid->horizontalHeader()->sectionViewportPosition(2) + 5,
                                 5));
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Бумага офсетная 80 г/м2"));
    }

    // "Архив" takes the only business of the user without asking; both commands keep one
    // window each and bring it to the front maximised.
    void mainWindowCommands()
    {
        LoggedInSession session;
        QVERIFY2(session.start(QStringLiteral("ppp")), qPrintable(session.failure()));
        ScriptedDialogs dialogs;
        TMainForm form(session.dm());
        form.show();
        for (int i = 0; i < 2; ++i) {
            for (QAction *command : {form.aArc, form.aShowRelinkView}) {
                command->trigger();
                QMdiSubWindow *active = form.mdiArea()->activeSubWindow();
                QCOMPARE(active->widget()->windowTitle(), command->text());
                QVERIFY(active->isMaximized());
            }
        }
        QCOMPARE(dialogs.texts(), QStringList{});
        QStringList titles;
        for (QMdiSubWindow *child : form.mdiArea()->subWindowList())
            titles << child->widget()->windowTitle();
        QCOMPARE(titles, QStringList({"Архив", "Переназначения"}));
        auto *archive = qobject_cast<TArcVesk *>(form.findChildWindow(QStringLiteral("ArcVesk")));
        QCOMPARE(archive->frame()->businessId().toInt(), 1);
        QVERIFY(archive->frame()->cdsVeskList->isActive());

        // An operation saved elsewhere is shown by the open archive.
        QVariantList args{1, true, QVariant(), QVariant(), QStringLiteral("Сверка остатков"), 1,
                          QVariant(), QVariant()};
        const int id = session.dm().connection().call(QStringLiteral("Vesk_OP_EmptyAdd"), args)
                           .toInt();
        QVERIFY(id > 0);
        QMetaObject::invokeMethod(archive, "ArchiveShowOperation", Q_ARG(int, id));
        QCOMPARE(archive->frame()->cdsVeskList->fieldByName(QStringLiteral("id_Vesk_Oper"))
                     ->value()
                     .toInt(),
                 id);
    }
};

QTEST_MAIN(TestE2eArchiveRelink)
#include "tst_e2e_ArchiveRelink.moc"
