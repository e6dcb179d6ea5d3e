/*
 * Works out where the connection settings file is written and read. A path set by setPath() wins,
 * else the file beside the program, else one in the user's configuration folder. Reading falls
 * back to the machine-wide file while the user's own is missing.
 */
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vesk {

namespace {
QString g_override;
QString g_systemOverride;
} // namespace

QString IniFile::path()
{
    if (!g_override.isEmpty())
        return g_override;
    const QString beside = pathForProgram(QCoreApplication::applicationFilePath());
    const QFileInfo folder(QFileInfo(beside).absolutePath());
    // An existing file beside the program is used. A new one is placed there only in a writable
    // folder outside /usr/, so /usr/bin/vesk-manager gets <config>/vesk/vesk-manager.ini.
    if (QFileInfo::exists(beside) ||
        (folder.isWritable() && !folder.absoluteFilePath().startsWith(QLatin1String("/usr/"))))
        return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("vesk/") + QFileInfo(beside).fileName());
}

QString IniFile::systemPath()
{
    if (!g_systemOverride.isEmpty())
        return g_systemOverride;
    return QStringLiteral("/etc/vesk/vesk-manager.ini");
}

QString IniFile::readPath()
{
    const QString own = path();
    return QFileInfo::exists(own) ? own : systemPath();
}

void IniFile::setSystemPath(const QString &path)
{
    g_systemOverride = path;
}

void IniFile::setPath(const QString &path)
{
    g_override = path;
}

QString IniFile::pathForProgram(const QString &programFile)
{
    const QString suffix = QFileInfo(programFile).suffix();
    if (suffix.size() == 3)
        return programFile.left(programFile.size() - 3) + QStringLiteral("ini");
    return programFile + QStringLiteral(".ini");
}

} // namespace vesk
