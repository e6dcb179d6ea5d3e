/*
 * Tests the spreadsheet service's unique file names, its search for a program registered for xlsx,
 * its switch for opening files, and publishing into the documents folder. Each test sets the
 * environment variables the service reads (PATH, the XDG folders, VESK_NO_OPEN,
 * VESK_DOCUMENTS_DIR) directly on the process. Only PATH, and VESK_NO_OPEN in openingSwitchedOff,
 * are put back, so the other values stay set for the tests that follow.
 */
#include "SpreadsheetService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using vesk::sheet::SpreadsheetService;

class TestSpreadsheetService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uniqueNamesNeverOverwrite_data();
    void uniqueNamesNeverOverwrite();
    void findsRegisteredProgram_data();
    void findsRegisteredProgram();
    void openingSwitchedOff();
    void publishMovesIntoOutputFolder();
};

void TestSpreadsheetService::uniqueNamesNeverOverwrite_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("prefix");

    // The expected prefix is the cleaned base plus a space; the date-and-time stamp comes after
    // it.
    QTest::newRow("plain") << "Накладная"
                           << "Накладная ";
    // Each /, : and " becomes _, so Счет №5/7: "A" gives Счет №5_7_ _A_, and spaces are kept.
    QTest::newRow("forbidden characters") << "Счет №5/7: \"A\""
                                          << "Счет №5_7_ _A_ ";
    // A base of only spaces falls back to the name Книга.
    QTest::newRow("empty") << "  "
                           << "Книга ";
}

void TestSpreadsheetService::uniqueNamesNeverOverwrite()
{
    QFETCH(QString, base);
    QFETCH(QString, prefix);

    QTemporaryDir dir;
    QStringList names;
    // Each path is created as a file before the next call, so the later calls must find a free
    // name even within the same second of the stamp.
    for (int i = 0; i < 3; ++i) {
        const QString path = SpreadsheetService::uniquePath(dir.path(), base);
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        names << QFileInfo(path).fileName();
    }
    names.removeDuplicates();
    QCOMPARE(names.size(), 3);
    // Two digits, two digits and four digits separated by dots, a time with dashes, an optional
    // (n) for a name already taken, then .xlsx.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d-\\d\\d-\\d\\d( \\(\\d\\))?\\.xlsx$"));
    for (const QString &name : names) {
        QVERIFY2(name.startsWith(prefix), qPrintable(name));
        QVERIFY2(stamp.match(name.mid(prefix.size())).hasMatch(), qPrintable(name));
    }
}

void TestSpreadsheetService::findsRegisteredProgram_data()
{
    QTest::addColumn<QByteArray>("mimeapps");
    QTest::addColumn<bool>("available");

    QTest::newRow("default application")
        << QByteArray("[Default Applications]\napplication/vnd.openxmlformats-officedocument."
                      "spreadsheetml.sheet=libreoffice-calc.desktop\n")
        << true;
    QTest::newRow("other types only")
        << QByteArray("[Default Applications]\ntext/plain=gedit.desktop\n") << false;
    // An association listed under Removed Associations does not count as a registered program.
    QTest::newRow("removed association")
        << QByteArray("[Removed Associations]\napplication/vnd.openxmlformats-officedocument."
                      "spreadsheetml.sheet=libreoffice-calc.desktop\n")
        << false;
    // An empty list means no file is written, so the config folder has no mimeapps.list at all.
    QTest::newRow("no list") << QByteArray() << false;
}

void TestSpreadsheetService::findsRegisteredProgram()
{
    QFETCH(QByteArray, mimeapps);
    QFETCH(bool, available);

    // An empty PATH hides the system's xdg-mime, so only the lists of this test count.
    QTemporaryDir config;
    QTemporaryDir empty;
    if (!mimeapps.isEmpty()) {
        QFile list(QDir(config.path()).filePath(QStringLiteral("mimeapps.list")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(mimeapps);
    }
    // PATH is saved and restored after the check so that later tests can find programs again; the
    // XDG values stay as set.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", empty.path().toUtf8());
    qputenv("XDG_DATA_HOME", empty.path().toUtf8());
    qputenv("XDG_DATA_DIRS", empty.path().toUtf8());
    const bool found = SpreadsheetService::spreadsheetProgramAvailable();
    qputenv("PATH", path);
    QCOMPARE(found, available);
}

void TestSpreadsheetService::openingSwitchedOff()
{
    // VESK_NO_OPEN switches opening off, and open then reports success even for a file that does
    // not exist.
    qputenv("VESK_NO_OPEN", "1");
    QVERIFY(!SpreadsheetService::openingEnabled());
    QVERIFY(SpreadsheetService::open(QStringLiteral("/nonexistent/book.xlsx")));
    qunsetenv("VESK_NO_OPEN");
    // Once the variable is unset, the setter alone decides whether opening is enabled.
    SpreadsheetService::setOpeningEnabled(false);
    QVERIFY(!SpreadsheetService::openingEnabled());
    SpreadsheetService::setOpeningEnabled(true);
    QVERIFY(SpreadsheetService::openingEnabled());
}

void TestSpreadsheetService::publishMovesIntoOutputFolder()
{
    QTemporaryDir work;
    QTemporaryDir documents;
    // The documents folder points at a subfolder АРМ that does not exist yet, so publish has to
    // create it under its non-ASCII name.
    qputenv("VESK_DOCUMENTS_DIR", QDir(documents.path()).filePath("АРМ").toUtf8());
    qputenv("VESK_NO_OPEN", "1");
    const QString written = QDir(work.path()).filePath(QStringLiteral("tmp.xlsx"));
    QFile file(written);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("book");
    file.close();
    const QString stored = SpreadsheetService::publish(written, QStringLiteral("Отчет"));
    // publish moves the file rather than copying it: the written file is gone and its four bytes
    // appear under the stored name.
    QVERIFY(!QFileInfo::exists(written));
    QCOMPARE(QFileInfo(stored).absolutePath(),
             QDir(documents.path()).filePath(QStringLiteral("АРМ")));
    QFile result(stored);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("book"));
}

QTEST_MAIN(TestSpreadsheetService)
#include "tst_SpreadsheetService.moc"
