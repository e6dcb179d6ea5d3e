#pragma once

#include <QString>

namespace vesk {

// Where the connection settings file lives: beside the program, named like the program file
// with the extension "ini" (section "AppServer", a plain ini file).
class IniFile
{
public:
    static QString path();
    // Tests and tools point the program at another file; an empty text restores the default.
    static void setPath(const QString &path);
    // The name for a program file: "VeskMng.exe" gives "VeskMng.ini"; a program file without
    // an extension (as on Linux) gets ".ini" appended instead of losing part of its name.
    static QString pathForProgram(const QString &programFile);
};

} // namespace vesk
