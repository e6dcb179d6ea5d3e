/*
 * End-to-end tests for the documents of an operation listed from the archive frame, the documents
 * journal window in the main form, and opening a document when no spreadsheet program is set up,
 * all against the server the session starts. ScriptedDialogs answers dialogs and records messages,
 * so nothing waits on a user, and SpreadsheetDesk catches the workbooks that are published. Qt
 * Test runs the private slots in declaration order, and openingFailureSaysWhy relies on it: it
 * renames a table in the server's SQLite file, so it must come last.
 */
#include "ClientDataSet.h"
#include "DocFramework.h"
#include "RegistryKey.h"
#include "ShellFixture.h"
#include "SpreadsheetDesk.h"
#include "VeskGridEh.h"
#include "frArcVesk.h"
#include "uDM.h"
#include "uDocList.h"
#include "uMainForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr int North = 1; // the demo business of the operations below

// Lists the Doc_Num of every row in the set's order, then returns the cursor to its saved
// bookmark, so the dialog's current row is unchanged for the script's next steps.
QStringList numbers(ClientDataSet &ds)
{
    QStringList list;
    const auto saved = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next())
        list << ds.fieldByName("Doc_Num")->asString();
    ds.gotoBookmark(saved);
    return list;
}

// Runs a statement on the server's SQLite file behind its back.
bool alterDatabase(LoggedInSession &session, const QString &sql)
{
    // Only a sqlite: URL is handled; any other store returns false, which fails the caller's
    // QVERIFY.
    const QString url = session.server().database().url();
    if (!url.startsWith(QStringLiteral("sqlite:")))
        return false;
    bool done = false;
    {
        // A named connection keeps this apart from the default one. The inner scope destroys the
        // QSqlDatabase copy before removeDatabase, which Qt needs in order to drop the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "alter");
        // Drops the 7-character "sqlite:" prefix, leaving the file path.
        db.setDatabaseName(url.mid(7));
        // True only when the file opens and the statement succeeds.
        done = db.open() && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase("alter");
    return done;
}

} // namespace

// The documents of an operation opened from the archive, the journal's kept placement, and
// the two failures the user must be told about: a journal that cannot open and a desktop
// without a spreadsheet program.
class TestE2eOperDocuments : public QObject
{
    Q_OBJECT

    LoggedInSession m_session;

private Q_SLOTS:
    void initTestCase()
    {
        // Points document templates at docs_templ beside the test binary, before the session
        // starts.
        qputenv("VESK_TEMPLATES_DIR",
                QDir(QCoreApplication::applicationDirPath()).filePath("docs_templ").toUtf8());
        QVERIFY2(m_session.start(), qPrintable(m_session.failure()));
    }

    // "Документы операции" on the focused operation lists its documents of every day and
    // opens the chosen one; an operation without documents gives an empty list.
    void fromTheArchive_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QStringList>("numbers");
        // Operation 7's documents in the list's order; the empty string is a document with no
        // number.
        QTest::newRow("waybills and a tax invoice on two days")
            << 7 << QStringList{"15", "ТТН-15", "", "16"};
        // Operation 4 has no documents, so nothing is opened and nothing is published.
        QTest::newRow("no documents") << 4 << QStringList{};
    }
    void fromTheArchive()
    {
        QFETCH(int, operation);
        QFETCH(QStringList, numbers);
        testkit::SpreadsheetDesk desk;
        TfArcVesk frame;
        // The archive range covers a whole year, so the demo operations fall inside it.
        frame.dtFrom->setDate(QDate(2026, 1, 1));
        frame.dtTo->setDate(QDate(2026, 12, 31));
        frame.SetBusiness(North);
        frame.resize(1200, 600);
        frame.show();
        // Makes the operation the archive's current row, which is the one the action works on.
        QVERIFY(frame.cdsVeskList->locate(QStringLiteral("id_Vesk_Oper"), operation));
        auto *action = frame.findChild<QAction *>(QStringLiteral("aOperDocs"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Документы операции"));
        // The command must be among the grid's context actions, not only exist on the frame.
        QVERIFY(frame.RxDBGrid1->actions().contains(action));
        QVERIFY(action->isEnabled());

        ScriptedDialogs dialogs;
        QStringList shown;
        QString status, title;
        bool datesHidden = false;
        // Reads the list while the dialog is open, opens ТТН-15 through the edit action when it is
        // present, then rejects. In the empty case the locate fails and nothing opens.
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            title = dialog.windowTitle();
            auto *list = dialog.findChild<TDocList *>();
            if (!list)
                return int(QDialog::Rejected);
            // The date filter is hidden because the list shows documents of every day.
            datesHidden = !list->dtFrom->isVisibleTo(&dialog);
            shown = ::numbers(*list->cdsDocByOper);
            status = list->stCount->text();
            if (list->cdsDocByOper->locate("Doc_Num", "ТТН-15"))
                list->aEdit->trigger();
            return int(QDialog::Rejected);
        });
        action->trigger();
        // Only the OperDocuments dialog ran; the opened document publishes a workbook instead of
        // showing a dialog.
        QCOMPARE(dialogs.dialogsRun, QStringList{QStringLiteral("OperDocuments")});
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.texts().join('|')));
        QCOMPARE(title, QStringLiteral("Документы операции"));
        QVERIFY(datesHidden);
        QCOMPARE(shown, numbers);
        QCOMPARE(status, QStringLiteral("Всего документов: %1").arg(numbers.size()));
        const QStringList published = desk.published();
        // One workbook when ТТН-15 was opened, none otherwise.
        QCOMPARE(published.size(), numbers.isEmpty() ? 0 : 1);
        if (!published.isEmpty())
            QVERIFY2(published.first().startsWith(QStringLiteral("ТТН № ТТН-15")),
                     qPrintable(published.first()));
    }

    // The journal's window keeps its placement under "TDocList" between openings.
    void placementKept()
    {
        TMainForm form(m_session.dm());
        form.resize(1200, 800);
        form.show();
        const QRect placed(20, 30, 700, 400);
        form.aDocuments->trigger();
        QMdiSubWindow *sub = form.mdiArea()->activeSubWindow();
        QVERIFY(sub && qobject_cast<TDocList *>(sub->widget()));
        // Made normal before the geometry is set, so the stored state checked below is 0.
        sub->showNormal();
        sub->setGeometry(placed);
        sub->close();
        // Delivers the deferred deletion, so the closed window is gone and the area is empty.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.mdiArea()->subWindowList().isEmpty());

        // The placement is read back from the settings key named TDocList.
        const auto stored = RegistryKey::open(RegistryKey::root() + "TDocList", false);
        QVERIFY(stored);
        // 0 is stored for a window closed normal and 2 for one closed maximised, as the two checks
        // here expect.
        QCOMPARE(stored->readInteger(QStringLiteral("WindowState")), 0);
        QCOMPARE(QRect(stored->readInteger(QStringLiteral("Left")),
                       stored->readInteger(QStringLiteral("Top")),
                       stored->readInteger(QStringLiteral("Width")),
                       stored->readInteger(QStringLiteral("Height"))),
                 placed);

        form.aDocuments->trigger();
        sub = form.mdiArea()->activeSubWindow();
        QVERIFY(sub);
        // QTRY waits while the reopened window settles into the stored normal state.
        QTRY_VERIFY(!sub->isMaximized());
        QCOMPARE(sub->geometry(), placed);

        // Closed maximised, it opens maximised.
        sub->showMaximized();
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(RegistryKey::open(RegistryKey::root() + "TDocList", false)
                     ->readInteger(QStringLiteral("WindowState")),
                 2);
        form.aDocuments->trigger();
        // Lets pending events apply the stored maximised state before it is checked.
        QCoreApplication::processEvents();
        QVERIFY(form.mdiArea()->activeSubWindow()->isMaximized());
    }

    // Without a spreadsheet program the workbook is still made and the user is told where.
    void noSpreadsheetProgram()
    {
        testkit::SpreadsheetDesk desk;
        QTemporaryDir noPrograms;
        // Points desktop configuration at an empty folder, so no program is set up to open
        // workbooks; VESK_NO_OPEN set to 0 lets the opening be tried.
        qputenv("XDG_CONFIG_HOME", noPrograms.path().toUtf8());
        qputenv("VESK_NO_OPEN", "0");
        ScriptedDialogs dialogs;
        TDocOpenParams params;
        params.DocId = 1;
        // The returned path must exist even though no program opened it.
        const QString stored = OpenDocument(8, nullptr, params);
        QVERIFY(QFileInfo::exists(stored));
        QCOMPARE(desk.published().size(), 1);
        // Exactly one information box; its text ends with the file's native path.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().icon, QMessageBox::Information);
        QCOMPARE(dialogs.messages.first().text,
                 QStringLiteral("Программа для просмотра книг не найдена. Документ сохранён в "
                                "файле\n") +
                     QDir::toNativeSeparators(stored));
    }

    // A journal whose list the server cannot read is not shown, and the user reads why.
    // Last: it breaks the server's journal.
    void openingFailureSaysWhy()
    {
        TMainForm form(m_session.dm());
        form.show();
        // The renamed table breaks the journal's list query for the rest of the run; a non-SQLite
        // server fails here.
        QVERIFY(alterDatabase(m_session, "ALTER TABLE doc_wh_ord RENAME TO doc_wh_ord_gone"));
        ScriptedDialogs dialogs;
        form.aDocuments->trigger();
        // When opening fails, no sub-window is left behind.
        QVERIFY(form.mdiArea()->subWindowList().isEmpty());
        QVERIFY2(dialogs.messages.size() == 1, qPrintable(dialogs.texts().join('|')));
        QCOMPARE(dialogs.messages.first().icon, QMessageBox::Critical);
        // The critical box must carry some text; its exact wording is not pinned.
        QVERIFY2(!dialogs.messages.first().text.trimmed().isEmpty(),
                 qPrintable(dialogs.texts().join('|')));
    }
};

QTEST_MAIN(TestE2eOperDocuments)
#include "tst_e2e_OperDocuments.moc"
