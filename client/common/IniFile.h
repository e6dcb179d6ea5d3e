#pragma once

#include <QString>

namespace vesk {

// Where the connection settings file lives: beside the program, named like the program file
// with the extension "ini" (section "AppServer", a plain ini file). An installed program sits
// in a folder its users cannot write to; their file is then in their own configuration folder,
// and until they have one the machine's default (systemPath) names the server.
class IniFile
{
public:
    static QString path();
    // The machine-wide default, read when path() does not exist: /etc/vesk/vesk-manager.ini.
    static QString systemPath();
    // The file the settings are read from: path() when it exists, else systemPath().
    static QString readPath();
    // Tests point the machine-wide default elsewhere; an empty text restores it.
    static void setSystemPath(const QString &path);
    // Tests and tools point the program at another file; an empty text restores the default.
    static void setPath(const QString &path);
    // The name for a program file: "VeskMng.exe" gives "VeskMng.ini"; a program file without
    // an extension (as on Linux) gets ".ini" appended instead of losing part of its name.
    static QString pathForProgram(const QString &programFile);
};

} // namespace vesk
