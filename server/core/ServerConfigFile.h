#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace vesk::server {

// The server's settings file: one option of the command line per line, "name = value"
// (the option's long name without dashes), '#' or ';' starting a comment line. Only options
// that take a value may be written there; switches such as --init stay on the command line.
class ServerConfigFile
{
public:
    // The options of the file as command-line words ("--db=URL", ...), in file order.
    // Throws VeskError naming the file and line of what is wrong.
    // valueOptions: the long names of the options that take a value.
    static QStringList read(const QString &path, const QSet<QString> &valueOptions);
    // The arguments with the options of the file named by --config put before the command
    // line's own, so that an option given on the command line wins over the file.
    // Answers the arguments unchanged when there is no --config.
    static QStringList merge(const QStringList &arguments, const QSet<QString> &valueOptions);
};

} // namespace vesk::server
