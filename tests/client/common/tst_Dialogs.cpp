#include "Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>

using namespace vesk;

// The message boxes of the workstation as a user sees them.
class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A box is at least as wide as its caption with the title bar's buttons, however short
    // its text.
    void boxIsWideEnoughForItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("long caption, short text")
            << "Сначала выберите тип операции" << "Не выбран тип операции";
        QTest::newRow("confirmation") << "Подтвердите резервирование" << "Да?";
        QTest::newRow("short caption") << "Склад" << "Не введен склад";
    }
    void boxIsWideEnoughForItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No);
        Dialogs::fitCaption(box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const int needed =
            QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption)
            + 100;
        QVERIFY2(box.width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(box.width()).arg(needed)));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
