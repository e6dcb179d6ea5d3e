/*
 * Tests the contractor contact and comment dialogs under ScriptedDialogs, which records every
 * message box and replaces each modal run with a queued script. The contact dialog is accepted
 * directly, and the test checks its refusal text and which edit got focus. EditContact and
 * EditComment are driven through scripts that fill the dialog and return its result, so the values
 * handed back to the caller can be compared.
 */
#include "CAContact.h"
#include "Comment.h"
#include "client/common/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// The contact and comment dialogs of contractors and representatives.
class TestContactCommentDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contactNeedsPersonAndPhoneOrMail_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("focused");
        // The four values fill the dialog's edits in order. A person that is only a space counts
        // as missing, and focus must go to edit 0.
        QTest::newRow("no person")
            << QStringList{" ", "", "123", ""} << "Не введено контактное лицо" << 0;
        // A single space as the third value and an empty fourth count as no contact, and focus
        // goes to edit 2. Rows with -1 expect acceptance, no message and no focus check.
        QTest::newRow("no phone or mail") << QStringList{"Иванов", "Директор", " ", ""}
                                          << "Не введена контактная информация" << 2;
        QTest::newRow("phone only") << QStringList{"Иванов", "", "123", ""} << QString() << -1;
        QTest::newRow("mail only") << QStringList{"Иванов", "", "", "a@b.c"} << QString() << -1;
    }
    void contactNeedsPersonAndPhoneOrMail()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, refusal);
        QFETCH(int, focused);
        ScriptedDialogs dialogs;
        TCAContact dialog(TContact{values[0], values[1], values[2], values[3]});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // accept() is called without a modal run, so validation happens inside accept; a refusal
        // leaves the result not Accepted.
        dialog.accept();
        QCOMPARE(dialog.result() == QDialog::Accepted, refusal.isEmpty());
        QCOMPARE(dialogs.texts(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        if (focused >= 0) {
            QCOMPARE(dialogs.messages[0].caption, QString("Введены не все данные"));
            QVERIFY(dialog.edit(focused)->hasFocus());
        }
    }

    void editContactHandsBackTheValues()
    {
        ScriptedDialogs dialogs;
        // This script stands in for the modal run: it types a mail into edit 3 and accepts.
        // EditContact must then copy the edits back into contact and return true.
        dialogs.dialogScripts.append([](QDialog &dialog) {
            static_cast<TCAContact &>(dialog).edit(3)->setText("new@mail.example");
            return int(QDialog::Accepted);
        });
        TContact contact{"Иванов", "Директор", "", ""};
        QVERIFY(EditContact(contact));
        QCOMPARE(contact, (TContact{"Иванов", "Директор", "", "new@mail.example"}));
    }

    void commentTypeAndText_data()
    {
        QTest::addColumn<int>("typeIn");
        QTest::addColumn<int>("choose");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("typeOut");
        QTest::newRow("negative") << 0 << -1 << "Задержал оплату" << true << -1;
        QTest::newRow("positive kept") << 1 << 1 << "Платит вовремя" << true << 1;
        // Type -13 hides the type group box. The type stays -13 whichever button the script
        // checks.
        QTest::newRow("type hidden") << -13 << 0 << "Только текст" << true << -13;
        // Whitespace-only text is refused with a message. Type and text keep their input values (0
        // and empty) even though button 1 was checked.
        QTest::newRow("blank text") << 0 << 1 << "   " << false << 0;
    }
    void commentTypeAndText()
    {
        QFETCH(int, typeIn);
        QFETCH(int, choose);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, typeOut);
        ScriptedDialogs dialogs;
        bool typeShown = false;
        dialogs.dialogScripts.append([&](QDialog &dialog) {
            auto &comment = static_cast<TComment &>(dialog);
            // The group box's visibility is read before anything else, recording whether the
            // dialog offered the type choice.
            typeShown = !comment.findChild<QGroupBox *>()->isHidden();
            comment.memo()->setPlainText(text);
            // The group's button ids are type values: checking id -1 gives type -1, and id 1 keeps
            // 1.
            comment.types()->button(choose)->setChecked(true);
            comment.accept();
            return comment.result();
        });
        int type = typeIn;
        QString stored;
        QCOMPARE(EditComment(type, stored, 255), accepted);
        QCOMPARE(typeShown, typeIn != -13);
        QCOMPARE(type, typeOut);
        QCOMPARE(stored, accepted ? text : QString());
        const QStringList refusal{
            "Не введен текст комментария. Пустые комментари добавлять нельзя."};
        QCOMPARE(dialogs.texts(), accepted ? QStringList{} : refusal);
    }

    void commentIsCutToTheMaximum()
    {
        // With a maximum of 10, thirteen typed characters come back as the first ten.
        TComment dialog(0, QString(), 10);
        dialog.memo()->setPlainText("0123456789ABC");
        QCOMPARE(dialog.text(), QString("0123456789"));
    }
};

QTEST_MAIN(TestContactCommentDialogs)
#include "tst_ContactCommentDialogs.moc"
