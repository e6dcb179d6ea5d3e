/*
 * Implements RegistryKey on top of QSettings. On Windows, when no store file has been set, values
 * go to the native registry under HKEY_CURRENT_USER; otherwise they go to a JSON file through a
 * QSettings format registered here. Each key opens its own QSettings and enters the group derived
 * from its backslash path, so every read and write is relative to that key. In the file, each
 * value is a one-member object naming its type, which lets the reader rebuild an int, bool, double
 * or string. The typed readers return zero or empty for an absent value and throw VeskError for a
 * value of another type.
 */
#include "RegistryKey.h"

#include "VeskError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace vesk {

namespace {

// Empty means the default file location and, on Windows, the native registry.
QString g_storeFile;

// Values are stored tagged with their registry type so that 1, 1.0, true and "1" stay
// different things after a round trip through JSON.
const QString kInt = QStringLiteral("dword");
const QString kBool = QStringLiteral("bool");
const QString kFloat = QStringLiteral("double");
const QString kString = QStringLiteral("sz");

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    // An empty or whitespace-only file reads as an empty store rather than a failure, so a freshly
    // created file opens.
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    // Anything other than a JSON object at the top level fails the read.
    if (!doc.isObject())
        return false;
    const QJsonObject values = doc.object();
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonObject tagged = it.value().toObject();
        // Entries that are not a single tag are dropped, and so are unknown tags and tags whose
        // JSON value does not match them (the chain below has no else).
        if (tagged.size() != 1)
            continue;
        const QString type = tagged.begin().key();
        const QJsonValue value = tagged.begin().value();
        if (type == kInt && value.isDouble())
            map.insert(it.key(), value.toInt());
        else if (type == kBool && value.isBool())
            map.insert(it.key(), value.toBool());
        else if (type == kFloat && value.isDouble())
            map.insert(it.key(), value.toDouble());
        else if (type == kString && value.isString())
            map.insert(it.key(), value.toString());
    }
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject values;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &value = it.value();
        QJsonObject tagged;
        // LongLong and UInt are narrowed through toInt. Any type that is not a bool or a number, a
        // date for instance, is stored as its string form and reads back as a string.
        switch (value.typeId()) {
        case QMetaType::Bool:
            tagged.insert(kBool, value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            tagged.insert(kInt, value.toInt());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            tagged.insert(kFloat, value.toDouble());
            break;
        default:
            tagged.insert(kString, value.toString());
        }
        values.insert(it.key(), tagged);
    }
    // The write counts as failed only when the device reports an error.
    return device.write(QJsonDocument(values).toJson()) >= 0;
}

QSettings::Format jsonFormat()
{
    // The function-local static registers the format once per process; later calls reuse the same
    // format id.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// "\SOFTWARE\Norvel\VeskMng\MainForm" -> "SOFTWARE/Norvel/VeskMng/MainForm"
QString groupOf(const QString &path)
{
    // Empty parts are skipped, so leading, trailing and doubled backslashes vanish: "\A\\B\"
    // becomes "A/B".
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

std::unique_ptr<QSettings> openStore()
{
#ifdef Q_OS_WIN
    // A store file set through setStoreFile moves Windows to the JSON file as well.
    if (g_storeFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER"),
                                           QSettings::NativeFormat);
#endif
    const QString file = RegistryKey::storeFile();
    // Creates the folder first, so QSettings can write the file there.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return std::make_unique<QSettings>(file, jsonFormat());
}

bool groupHoldsAnything(QSettings &settings, const QString &group)
{
    settings.beginGroup(group);
    // allKeys includes subgroups, so a key that holds only subkeys still counts as existing.
    const bool any = !settings.allKeys().isEmpty();
    settings.endGroup();
    return any;
}

} // namespace

QString RegistryKey::storeFile()
{
    if (!g_storeFile.isEmpty())
        return g_storeFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Norvel/VeskMng.json");
}

void RegistryKey::setStoreFile(const QString &file)
{
    g_storeFile = file;
}

RegistryKey::RegistryKey(QString path) : m_path(std::move(path)), m_settings(openStore())
{
    // From here on, every name is looked up inside the key's own group.
    m_settings->beginGroup(groupOf(m_path));
}

RegistryKey::RegistryKey(RegistryKey &&) noexcept = default;
RegistryKey &RegistryKey::operator=(RegistryKey &&) noexcept = default;
RegistryKey::~RegistryKey() = default;

bool RegistryKey::keyExists(const QString &path)
{
    auto settings = openStore();
    // A separate store is opened just for this check and is discarded afterwards.
    return groupHoldsAnything(*settings, groupOf(path));
}

std::optional<RegistryKey> RegistryKey::open(const QString &path, bool create)
{
    // With create set, a key is returned even when it holds nothing.
    if (!create && !keyExists(path))
        return std::nullopt;
    return RegistryKey(path);
}

bool RegistryKey::valueExists(const QString &name) const
{
    return m_settings->contains(name);
}

QStringList RegistryKey::valueNames() const
{
    // childKeys lists only the values directly in this key, not those of subkeys.
    return m_settings->childKeys();
}

QVariant RegistryKey::raw(const QString &name) const
{
    return m_settings->value(name);
}

QVariant RegistryKey::readValue(const QString &name) const
{
    return raw(name);
}

static VeskError wrongType(const QString &name)
{
    return VeskError(QStringLiteral("Неверный тип значения реестра \"%1\"").arg(name));
}

int RegistryKey::readInteger(const QString &name) const
{
    const QVariant value = raw(name);
    if (!value.isValid())
        return 0;
    // A bool is accepted as an integer and reads as 1 or 0; a double or a string such as "1" falls
    // through to the throw.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::Bool)
        return value.toInt();
    throw wrongType(name);
}

bool RegistryKey::readBool(const QString &name) const
{
    return readInteger(name) != 0;
}

double RegistryKey::readFloat(const QString &name) const
{
    const QVariant value = raw(name);
    if (!value.isValid())
        return 0;
    // Only a stored double qualifies: a value written with writeInteger makes readFloat throw.
    if (value.typeId() == QMetaType::Double)
        return value.toDouble();
    throw wrongType(name);
}

QString RegistryKey::readString(const QString &name) const
{
    const QVariant value = raw(name);
    if (!value.isValid())
        return {};
    // No conversion is done here, so a stored number throws rather than reading as its text.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    throw wrongType(name);
}

// Other keys of this process see the value at once; the store is written once, when the key
// is closed, so that a layout of many values is not written value by value.
void RegistryKey::write(const QString &name, const QVariant &value)
{
    m_settings->setValue(name, value);
}

void RegistryKey::writeInteger(const QString &name, int value)
{
    write(name, value);
}

void RegistryKey::writeBool(const QString &name, bool value)
{
    write(name, value);
}

void RegistryKey::writeFloat(const QString &name, double value)
{
    write(name, value);
}

void RegistryKey::writeString(const QString &name, const QString &value)
{
    write(name, value);
}

void RegistryKey::deleteValue(const QString &name)
{
    m_settings->remove(name);
}

} // namespace vesk
