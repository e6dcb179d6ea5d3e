#include "IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vesk {

namespace {
QString g_override;
}

QString IniFile::path()
{
    if (!g_override.isEmpty())
        return g_override;
    return pathForProgram(QCoreApplication::applicationFilePath());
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
