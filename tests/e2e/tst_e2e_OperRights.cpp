/*
 * End-to-end checks that a logged-in user who lacks the right for offset operations can only view
 * them. One existing offset opens read-only, and creating or copying one is refused before any
 * dialog shows. Dialogs are driven by ScriptedDialogs scripts that record what the editor shows.
 * The single LoggedInSession started in initTestCase serves every case.
 */
#include "OperFixture.h"
#include "OperLaunch.h"
#include "VeskError.h"
#include "frOperVeskOffset.h"

#include <QPushButton>
#include <QToolButton>

using namespace vesk;
using namespace vesk::test;

// What a user without the right of a kind may do with its operations: look at them through the
// archive's right, nothing more.
class TestE2eOperRights : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The clerk works with everything but offsets, and has the archive.
    void initTestCase()
    {
        QVERIFY2(m_session.start(QStringLiteral("clerk")), qPrintable(m_session.failure()));
        // Both rights are checked up front, so a fixture user with other rights fails here rather
        // than in a later, misleading assertion.
        QVERIFY(!m_session.dm().CheckRight(4, QVariant()));
        QVERIFY(m_session.dm().CheckRight(7, QVariant()));
    }

    void existingOffsetOpensReadOnly()
    {
        ScriptedDialogs dialogs;
        QString title;
        // The flags start true, so if the script never runs, the three checks below fail.
        bool okShown = true;
        bool visaEnabled = true;
        bool inputsEnabled = true;
        dialogs.dialogScripts << [&](QDialog &dialog) {
            auto &editor = static_cast<TOperVeskDialog &>(dialog);
            title = dialog.windowTitle();
            okShown = editor.okButton()->isVisibleTo(&dialog);
            visaEnabled = editor.visaButton()->isEnabled();
            inputsEnabled = static_cast<TfOperVeskOffset *>(editor.frame())->btnRepr->isEnabled();
            editor.cancelButton()->click();
            return dialog.result();
        };
        int id = demo::OpenOffset;
        // Cancelling the editor makes the launch return false.
        QVERIFY(!EditOffsetOperation(id, false, false, false));
        QCOMPARE(title, QStringLiteral("Взаимозачет №%1, только чтение").arg(demo::OpenOffset));
        QVERIFY(!okShown);
        QVERIFY(!visaEnabled);
        QVERIFY(!inputsEnabled);
        QVERIFY(dialogs.messages.isEmpty()); // closing asks nothing
    }

    void newOrCopiedOffsetRefused_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("copy");
        QTest::newRow("new") << -1 << false;
        QTest::newRow("copy") << demo::OpenOffset << true;
    }
    void newOrCopiedOffsetRefused()
    {
        QFETCH(int, id);
        QFETCH(bool, copy);
        ScriptedDialogs dialogs;
        // The id is passed by reference, so it is kept apart to check that a refusal leaves it as
        // it was.
        int asked = id;
        QString error;
        try {
            EditOffsetOperation(asked, false, false, copy);
        } catch (const VeskError &e) {
            error = e.message();
        }
        // If nothing is thrown, error stays empty and this check fails, so it covers both a
        // missing refusal and a wrong message.
        QVERIFY2(error.startsWith(QStringLiteral("У вас нет прав на операцию")), qPrintable(error));
        // The refusal comes before any editor opens.
        QVERIFY(dialogs.dialogsRun.isEmpty());
        QCOMPARE(asked, id);
    }

private:
    LoggedInSession m_session;
};

QTEST_MAIN(TestE2eOperRights)
#include "tst_e2e_OperRights.moc"
