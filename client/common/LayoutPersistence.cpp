/*
 * Keeps window placement, splitter positions, short string lists, combo history and single typed
 * values in the settings store, and converts date-times to day serials for it. Form placement
 * works on the MDI frame when the form sits in one. Enhanced-grid layout keys get a host suffix
 * set once through SetLayoutHostName(), so one named machine keeps its layouts apart from the
 * others.
 */
#include "LayoutPersistence.h"

#include "Decimal.h"
#include "RegistryKey.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QSplitter>

namespace vesk {

namespace {

// The host whose enhanced grids keep layouts of their own (a demonstration notebook that is
// carried between offices and has a differently sized screen).
const QString kOwnLayoutHost = QStringLiteral("NOTEBOOK");
// Set by SetLayoutHostName(); GridEhLayoutKey() compares it in upper case.
QString g_hostName;

QWidget *frameOf(QWidget *window)
{
    // A form shown in an MDI area is placed through its subwindow frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

const QDateTime &serialEpoch()
{
    // Day zero of the serials: 1900-01-01 00:00 is 2.0, and noon adds 0.5.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

} // namespace

void SaveFormPlacement(QWidget *window, const QString &key)
{
    QWidget *frame = frameOf(window);
    auto reg = RegistryKey::open(key, true);
    // 0 is normal, 1 minimized, 2 maximized.
    const int state = frame->isMaximized() ? 2 : frame->isMinimized() ? 1 : 0;
    reg->writeInteger(QStringLiteral("WindowState"), state);
    // A maximized window stores only its state, so the last normal rectangle stays in the store.
    if (state == 2)
        return;
    // Top-level windows give their normal rectangle, so a minimized one still stores the place it
    // comes back to; subwindows give their plain geometry.
    const QRect rect = frame->isWindow() ? frame->normalGeometry() : frame->geometry();
    reg->writeInteger(QStringLiteral("Top"), rect.top());
    reg->writeInteger(QStringLiteral("Left"), rect.left());
    reg->writeInteger(QStringLiteral("Height"), rect.height());
    reg->writeInteger(QStringLiteral("Width"), rect.width());
}

void RestoreFormPlacement(QWidget *window, const QString &key)
{
    QWidget *frame = frameOf(window);
    auto reg = RegistryKey::open(key, false);
    if (!reg)
        return;
    // Starts from the current geometry, so each missing value keeps that part as it is.
    QRect rect = frame->geometry();
    if (reg->valueExists(QStringLiteral("Top")))
        rect.moveTop(reg->readInteger(QStringLiteral("Top")));
    if (reg->valueExists(QStringLiteral("Left")))
        rect.moveLeft(reg->readInteger(QStringLiteral("Left")));
    if (reg->valueExists(QStringLiteral("Height")))
        rect.setHeight(reg->readInteger(QStringLiteral("Height")));
    if (reg->valueExists(QStringLiteral("Width")))
        rect.setWidth(reg->readInteger(QStringLiteral("Width")));
    frame->setGeometry(rect);
    if (!reg->valueExists(QStringLiteral("WindowState")))
        return;
    // Other state flags stay; any stored number but 1 or 2 gives a normal window.
    Qt::WindowStates states = frame->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    switch (reg->readInteger(QStringLiteral("WindowState"))) {
    case 1:
        states |= Qt::WindowMinimized;
        break;
    case 2:
        states |= Qt::WindowMaximized;
        break;
    default:
        break;
    }
    frame->setWindowState(states);
}

void SaveSplitter(QSplitter *splitter, const QString &key)
{
    try {
        const QList<int> sizes = splitter->sizes();
        if (sizes.isEmpty())
            return;
        auto reg = RegistryKey::open(key, true);
        // Only the first pane's size is stored, under the splitter's object name.
        reg->writeInteger(splitter->objectName() + QStringLiteral("_Val2"), sizes.first());
    } catch (...) {
    }
}

void RestoreSplitter(QSplitter *splitter, const QString &key)
{
    try {
        auto reg = RegistryKey::open(key, false);
        const QString name = splitter->objectName() + QStringLiteral("_Val2");
        if (!reg || !reg->valueExists(name))
            return;
        QList<int> sizes = splitter->sizes();
        if (sizes.size() < 2)
            return;
        // The second pane gives or takes what the first one changes, the rest stay as they are.
        const int first = reg->readInteger(name);
        // Sizes 200, 300, 100 with 250 stored give 250, 250, 100; with 600 stored the second pane
        // gets 0.
        sizes[1] = std::max(0, sizes[0] + sizes[1] - first);
        sizes[0] = first;
        splitter->setSizes(sizes);
    } catch (...) {
    }
}

void ReadStringList(const RegistryKey &key, QStringList &list, const QString &prefix)
{
    // At most nine entries, 0 to 8, read until the first gap and appended to what the list already
    // holds.
    for (int i = 0; i <= 8; ++i) {
        const QString name = prefix + QString::number(i);
        if (!key.valueExists(name))
            break;
        list.append(key.readString(name));
    }
}

void WriteStringList(RegistryKey &key, const QStringList &list, const QString &prefix)
{
    for (int i = 0; i < list.size(); ++i)
        key.writeString(prefix + QString::number(i), list.at(i));
}

void AddComboHistory(QComboBox *combo, const QString &text)
{
    if (text.isEmpty())
        return;
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->removeItem(found);
    // With ten items the last one is dropped before the new one goes in, so the history stays at
    // ten. A text already there is moved to the top rather than added twice.
    if (combo->count() >= 10)
        combo->removeItem(9);
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
}

double DateTimeToSerial(const QDateTime &dateTime)
{
    // Days as a fraction: six hours is 0.25.
    return double(serialEpoch().msecsTo(dateTime)) / 86400000.0;
}

QDateTime SerialToDateTime(double serial)
{
    // Rounded to whole milliseconds.
    return serialEpoch().addMSecs(qint64(std::llround(serial * 86400000.0)));
}

void WriteRegVariant(const QVariant &value, const QString &key, const QString &valueName)
{
    try {
        auto reg = RegistryKey::open(key, true);
        // Null, invalid and empty-text values delete the stored value instead of writing it.
        if (!value.isValid() || value.isNull() ||
            (value.typeId() == QMetaType::QString && value.toString().isEmpty())) {
            reg->deleteValue(valueName);
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UShort:
        case QMetaType::UInt:
            // Every integer type is written through toInt().
            reg->writeInteger(valueName, value.toInt());
            return;
        case QMetaType::Float:
        case QMetaType::Double:
            reg->writeFloat(valueName, value.toDouble());
            return;
        case QMetaType::QDate:
            reg->writeFloat(valueName, DateTimeToSerial(value.toDate().startOfDay()));
            return;
        case QMetaType::QDateTime:
            reg->writeFloat(valueName, DateTimeToSerial(value.toDateTime()));
            return;
        default:
            break;
        }
        // Decimals are stored as floating numbers; everything else, bools included, is stored as
        // its text.
        if (value.userType() == qMetaTypeId<Decimal>()) {
            reg->writeFloat(valueName, value.value<Decimal>().toDouble());
            return;
        }
        reg->writeString(valueName, value.toString());
    } catch (...) {
    }
}

QVariant ReadRegVariant(const QString &key, const QString &valueName)
{
    try {
        auto reg = RegistryKey::open(key, false);
        if (!reg || !reg->valueExists(valueName))
            return {};
        const QVariant raw = reg->readValue(valueName);
        // Text and integers come back as such and bools as 0 or 1. Anything else comes back as a
        // double, so a stored date needs SerialToDateTime.
        if (raw.typeId() == QMetaType::QString)
            return raw.toString();
        if (raw.typeId() == QMetaType::Int || raw.typeId() == QMetaType::Bool)
            return raw.toInt();
        return raw.toDouble();
    } catch (...) {
        return {};
    }
}

void SetLayoutHostName(const QString &hostName)
{
    g_hostName = hostName;
}

QString GridEhLayoutKey(const QString &key)
{
    // Only the host named by kOwnLayoutHost gets keys with its own suffix.
    if (g_hostName.toUpper() == kOwnLayoutHost)
        return key + kOwnLayoutHost;
    return key;
}

} // namespace vesk
