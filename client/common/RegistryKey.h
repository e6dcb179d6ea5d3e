#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

namespace vesk {

// One key of the user's settings store, addressed by registry paths such as
// "\SOFTWARE\Norvel\VeskMng\MainForm". On Windows it is the registry under HKEY_CURRENT_USER;
// elsewhere a JSON file in the user's configuration folder that keeps integers, booleans,
// doubles and strings apart the way the registry does.
// Reading a value of the wrong type throws VeskError, as the registry does.
class RegistryKey
{
public:
    // The root every window key lives under.
    static QString root() { return QStringLiteral("\\SOFTWARE\\Norvel\\VeskMng\\"); }

    // Opens a key. Without create, a key that holds nothing gives no key.
    static std::optional<RegistryKey> open(const QString &path, bool create);
    static bool keyExists(const QString &path);

    // Where the store lives outside Windows; tests point it at a temporary file.
    static QString storeFile();
    static void setStoreFile(const QString &file);

    RegistryKey(RegistryKey &&) noexcept;
    RegistryKey &operator=(RegistryKey &&) noexcept;
    ~RegistryKey();

    const QString &path() const { return m_path; }
    bool valueExists(const QString &name) const;
    QStringList valueNames() const;

    int readInteger(const QString &name) const;
    bool readBool(const QString &name) const; // any non-zero integer reads as true
    double readFloat(const QString &name) const;
    QString readString(const QString &name) const;
    // The stored value with its own type (int, bool, double or QString); invalid when absent.
    QVariant readValue(const QString &name) const;

    void writeInteger(const QString &name, int value);
    void writeBool(const QString &name, bool value);
    void writeFloat(const QString &name, double value);
    void writeString(const QString &name, const QString &value);
    void deleteValue(const QString &name);

private:
    explicit RegistryKey(QString path);
    QVariant raw(const QString &name) const;
    void write(const QString &name, const QVariant &value);

    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace vesk
