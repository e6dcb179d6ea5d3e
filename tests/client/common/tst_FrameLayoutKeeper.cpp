/*
 * Tests how frames find the registry key for their layout, when FrameLayoutKeeper calls its
 * restore and save callbacks, and how pane widths are stored. Before every case, init points
 * RegistryKey at a store file in a fresh temporary folder, so values written in one case never
 * reach the next. The keeper cases use callbacks that record or throw, so no real layout is
 * stored.
 */
#include "FrameLayoutKeeper.h"
#include "RegistryKey.h"
#include "VeskError.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

// Where frames find their layout key, and when the keeper restores and saves.
class TestFrameLayoutKeeper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder and
        // the previous store file.
        m_dir = std::make_unique<QTemporaryDir>();
        RegistryKey::setStoreFile(m_dir->filePath(QStringLiteral("store.json")));
    }

    void ownerFormKey_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("key");
        // The key is the root, the object name of the form holding the frame at any depth, then
        // the given class name. Inside an MDI child, the child's name is used, not the main
        // window's. A frame with no parent gives an empty key.
        QTest::newRow("on a form") << "form"
                                   << "\\SOFTWARE\\Norvel\\VeskMng\\Form\\TfList";
        QTest::newRow("deep in a form") << "nested"
                                        << "\\SOFTWARE\\Norvel\\VeskMng\\Form\\TfList";
        QTest::newRow("in an MDI child") << "mdi"
                                         << "\\SOFTWARE\\Norvel\\VeskMng\\ChildForm\\TfList";
        QTest::newRow("a window of its own") << "none"
                                             << "";
    }
    void ownerFormKey()
    {
        QFETCH(QString, host);
        QFETCH(QString, key);
        QMainWindow main;
        main.setObjectName(QStringLiteral("MainForm"));
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        QWidget form;
        form.setObjectName(QStringLiteral("Form"));
        auto *child = new QWidget;
        child->setObjectName(QStringLiteral("ChildForm"));
        area->addSubWindow(child);
        QWidget *parent = nullptr;
        if (host == QLatin1String("form"))
            parent = &form;
        else if (host == QLatin1String("nested"))
            parent = new QWidget(new QWidget(&form));
        else if (host == QLatin1String("mdi"))
            parent = new QWidget(child);
        // With host "none" the parent stays null, so the frame is a window of its own.
        QWidget frame(parent);
        QCOMPARE(OwnerFormKey(&frame, QStringLiteral("TfList")), key);
    }

    void keeperRestoresOnFirstShowAndSavesWhenGone_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("calls");
        // Show, hide and show restore only once, on the first show. Save runs once when the keeper
        // goes at the end of the block. A widget never shown gets neither call.
        QTest::newRow("shown twice") << true << QStringList{"restore K", "save K"};
        QTest::newRow("never shown") << false << QStringList{};
    }
    void keeperRestoresOnFirstShowAndSavesWhenGone()
    {
        QFETCH(bool, shown);
        QFETCH(QStringList, calls);
        QStringList seen;
        {
            QWidget widget;
            FrameLayoutKeeper keeper(
                &widget, [] { return QStringLiteral("K"); },
                [&seen](const QString &key) { seen << QStringLiteral("restore ") + key; },
                [&seen](const QString &key) { seen << QStringLiteral("save ") + key; });
            if (shown) {
                widget.show();
                widget.hide();
                widget.show();
            }
        }
        QCOMPARE(seen, calls);
    }

    void storeErrorsNeverReachTheWindow()
    {
        QWidget widget;
        auto keeper = std::make_unique<FrameLayoutKeeper>(
            &widget, [] { return QStringLiteral("K"); },
            [](const QString &) { throw VeskError(QStringLiteral("damaged")); },
            [](const QString &) { throw VeskError(QStringLiteral("unwritable")); });
        widget.show();
        // Restore already threw on show and the test went on. Save throws now, and the test passes
        // only if reset returns normally.
        keeper.reset(); // saving throws inside: the keeper swallows it
        QVERIFY(widget.isVisible());
    }

    void paneWidth_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("width");
        // 180 is the default given to ReadPaneWidth and is used when nothing is stored or the
        // value is text. A stored 1000000 is cut to 4000.
        QTest::newRow("none") << QVariant() << 180;
        QTest::newRow("kept") << QVariant(240) << 240;
        QTest::newRow("text") << QVariant(QStringLiteral("широко")) << 180;
        QTest::newRow("absurd") << QVariant(1000000) << 4000;
    }
    void paneWidth()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, width);
        const QString key = RegistryKey::root() + QStringLiteral("TfList");
        // Text is written directly with writeString because WritePaneWidth takes only an int. A
        // null QVariant writes nothing.
        if (stored.typeId() == QMetaType::QString)
            RegistryKey::open(key, true)->writeString(QStringLiteral("Panel2Width"),
                                                      stored.toString());
        else if (stored.isValid())
            WritePaneWidth(key, QStringLiteral("Panel2Width"), stored.toInt());
        QCOMPARE(ReadPaneWidth(key, QStringLiteral("Panel2Width"), 180), width);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestFrameLayoutKeeper)
#include "tst_FrameLayoutKeeper.moc"
