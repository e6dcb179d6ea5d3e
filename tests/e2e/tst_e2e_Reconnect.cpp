#include "ClientDataSet.h"
#include "Decimal.h"
#include "ShellFixture.h"
#include "VeskApplication.h"
#include "VeskEnt.h"
#include "WareProp.h"
#include "fObjList.h"
#include "fUnGroup.h"
#include "fWareProp.h"
#include "frVeskEntFrame.h"
#include "uDM.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

using namespace vesk;
using namespace vesk::test;

namespace {

QTreeWidgetItem *topNode(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// What the login dialog showed when it was asked for again.
struct LoginSeen
{
    QString name;
    bool nameReadOnly = false;
};

} // namespace

// The workstation against a real server that stops and comes back: the loss is told apart
// from a missing right, and logging in again carries on in the same windows.
class TestReconnect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<LoggedInSession>();
        QVERIFY2(m_session->start(QStringLiteral("ppp")), qPrintable(m_session->failure()));
        m_frame = std::make_unique<TfVeskEntFrame>();
        m_frame->resize(900, 600);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        m_frame->OpenForBsn({}, TfVeskEntFrame::AllBusinesses, 0, TVeskEnt::WindowKinds, false);
        click(QStringLiteral("Склады"));
        QCOMPARE(page(), QStringLiteral("fWHList1"));
    }
    void cleanup()
    {
        m_frame.reset();
        m_session.reset();
    }

    void lostServerIsNotMissingRights()
    {
        m_session->server().stop();
        ScriptedDialogs dialogs;
        dialogs.answers = {QMessageBox::No};
        click(QStringLiteral("Товар"));

        QCOMPARE(dialogs.messages.size(), 1);
        const auto &box = dialogs.messages.first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.startsWith(QStringLiteral("Нет связи с сервером приложений.")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("Подключиться заново?")), qPrintable(box.text));
        QVERIFY2(!box.text.contains(QStringLiteral("refused"), Qt::CaseInsensitive),
                 qPrintable(box.text));
        QVERIFY(page() != QStringLiteral("tsNoRights"));
        QVERIFY(dialogs.dialogsRun.isEmpty()); // No: no login dialog
    }

    void loginAgainAfterTheServerIsBack()
    {
        const QVariant user = DM->id_User;
        const int businesses = DM->BusinessList.size();
        m_session->server().stop();
        {
            // The first answer comes while the server is still down: the login dialog says
            // so and stays for another try, which the user cancels.
            ScriptedDialogs dialogs;
            dialogs.answers = {QMessageBox::Yes};
            dialogs.dialogScripts = {login(), cancel()};
            click(QStringLiteral("Товар"));
            QCOMPARE(dialogs.dialogsRun,
                     QStringList({QStringLiteral("LogInForm"), QStringLiteral("LogInForm")}));
            QCOMPARE(dialogs.messages.size(), 2);
            QVERIFY2(dialogs.messages.at(1).text.contains(QStringLiteral("отказал в соединении")),
                     qPrintable(dialogs.messages.at(1).text));
        }
        QVERIFY(page() != QStringLiteral("tsNoRights"));

        m_session->server().restart();
        {
            ScriptedDialogs dialogs;
            dialogs.answers = {QMessageBox::Yes};
            dialogs.dialogScripts = {login()};
            click(QStringLiteral("Склады"));
            QCOMPARE(dialogs.dialogsRun, QStringList({QStringLiteral("LogInForm")}));
            QCOMPARE(m_seen.name, QStringLiteral("ppp"));
            QVERIFY(m_seen.nameReadOnly);
            QCOMPARE(dialogs.messages.size(), 1);
        }
        QCOMPARE(DM->id_User, user);
        QCOMPARE(DM->BusinessList.size(), businesses);
        QVERIFY(DM->CheckRight(1, DM->BusinessList.first().ID));

        // The pages that found the server gone load when chosen again.
        ScriptedDialogs quiet;
        click(QStringLiteral("Товар"));
        QCOMPARE(page(), QStringLiteral("fWareGoods"));
        click(QStringLiteral("Склады"));
        QCOMPARE(page(), QStringLiteral("fWHList1"));
        QVERIFY(m_frame->list(KindWarehouses)->groupTree()->tree()->topLevelItemCount() > 0);
        QCOMPARE(quiet.texts(), QStringList());
    }

    // An editor open while the server went away and came back: OK finds the connection
    // lost, the user logs in again, and the typed value is still there to save.
    void editorKeepsItsTextAcrossReconnect()
    {
        TWareProp dialog(3, 5, 1, m_frame.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.frame()->edCountry->setText(QStringLiteral("Финляндия"));
        m_session->server().stop();
        m_session->server().restart();

        ScriptedDialogs dialogs;
        dialogs.answers = {QMessageBox::Yes};
        dialogs.dialogScripts = {login()};
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        QCOMPARE(dialogs.dialogsRun, QStringList({QStringLiteral("LogInForm")}));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.frame()->edCountry->text(), QStringLiteral("Финляндия"));

        dialogs.answers = {QMessageBox::Yes}; // the list of changes confirmed
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        TfWareProp reread;
        reread.Load(3, 5, 1);
        QCOMPARE(reread.edCountry->text(), QStringLiteral("Финляндия"));
    }

private:
    void click(const QString &node)
    {
        QTreeWidget *tree = m_frame->tree();
        QTreeWidgetItem *item = topNode(tree, node);
        QVERIFY2(item, qPrintable(node));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
    }
    QString page() const { return m_frame->pages()->currentWidget()->objectName(); }

    ScriptedDialogs::DialogScript login()
    {
        return [this](QDialog &dialog) {
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edUserID"));
            m_seen = {name->text(), name->isReadOnly()};
            dialog.findChild<QLineEdit *>(QStringLiteral("edPassword"))
                ->setText(m_session->server().password());
            return int(QDialog::Accepted);
        };
    }
    static ScriptedDialogs::DialogScript cancel()
    {
        return [](QDialog &) { return int(QDialog::Rejected); };
    }

    std::unique_ptr<LoggedInSession> m_session;
    std::unique_ptr<TfVeskEntFrame> m_frame;
    LoginSeen m_seen;
};

// Clicks reach the windows through the workstation's own application object, which turns a
// lost connection into the offer to log in again.
int main(int argc, char *argv[])
{
    VeskApplication app(argc, argv);
    registerDecimalType();
    TestReconnect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_Reconnect.moc"
