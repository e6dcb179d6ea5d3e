/*
 * Turns a settings file into command-line words and splices them into the program's arguments.
 * configPath finds the file named by --config in the real arguments, read parses the file line by
 * line into "--name=value" words, and merge places those words between the program name and the
 * command line's own words. Every malformed, unknown, empty or config line stops the start with a
 * VeskError naming the file and the line number.
 */
#include "ServerConfigFile.h"

#include "VeskError.h"

#include <QFile>
#include <QRegularExpression>

namespace vesk::server {

namespace {

const QString kConfigOption = QStringLiteral("--config");

// The path given to --config, or an empty text. Words after "--" are not options.
QString configPath(const QStringList &arguments)
{
    // Starts at 1 because arguments[0] is the program name; scanning stops at "--", so a later
    // "--config" is left to the program.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (word == QLatin1String("--"))
            break;
        // The two-word forms take the next word as the path; a trailing option with no word after
        // it throws instead of being read as "no file".
        if (word == kConfigOption || word == QLatin1String("-config")) {
            if (i + 1 >= arguments.size())
                throw VeskError(QStringLiteral("--config: не указан файл настроек"));
            return arguments[i + 1];
        }
        // The "--config=PATH" form: mid drops the eight characters of "--config" plus the '='.
        if (word.startsWith(kConfigOption + QLatin1Char('=')))
            return word.mid(kConfigOption.size() + 1);
    }
    return {};
}

QString unquoted(QString value)
{
    // Strips one pair of enclosing double quotes, so "\"a b \"" becomes "a b " with its inner
    // space kept; a lone quote character (size 1) is left as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QStringList ServerConfigFile::read(const QString &path, const QSet<QString> &valueOptions)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw VeskError(QStringLiteral("Не удалось прочитать файл настроек %1: %2")
                            .arg(path, file.errorString()));
    // A name is a lowercase letter followed by lowercase letters, digits or dashes; spaces around
    // '=' are allowed and the value is the rest of the line. Static, so it is compiled once.
    static const QRegularExpression line(QStringLiteral(R"(^([a-z][a-z0-9-]*)\s*=\s*(.*)$)"));
    QStringList words;
    // Counts every physical line, blank and comment lines included, so the number in an error is
    // the line an editor shows.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        // trimmed() also removes the line end that readLine keeps, so the empty and comment tests
        // see only the text.
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')) ||
            text.startsWith(QLatin1Char(';')))
            continue;
        const auto where = [&](const QString &what) {
            return VeskError(
                QStringLiteral("Файл настроек %1, строка %2: %3").arg(path).arg(number).arg(what));
        };
        const auto match = line.match(text);
        if (!match.hasMatch())
            throw where(QStringLiteral("ожидается «параметр = значение», получено «%1»").arg(text));
        const QString name = match.captured(1);
        // Trimmed before unquoting, so quotes are the only way to keep leading or trailing spaces
        // in a value.
        const QString value = unquoted(match.captured(2).trimmed());
        // merge looks for --config only in the real command line, so a config entry inside a file
        // would never be followed; it is refused instead.
        if (name == QLatin1String("config"))
            throw where(QStringLiteral("параметр config задаётся только в командной строке"));
        if (!valueOptions.contains(name))
            throw where(QStringLiteral("неизвестный параметр %1 (в файле задаются только "
                                       "параметры со значением)")
                            .arg(name));
        // Checked after unquoting, so name = "" is refused as well.
        if (value.isEmpty())
            throw where(QStringLiteral("у параметра %1 нет значения").arg(name));
        // The joined --name=value form keeps a value that starts with a dash or contains spaces as
        // one word.
        words.append(QStringLiteral("--%1=%2").arg(name, value));
    }
    return words;
}

QStringList ServerConfigFile::merge(const QStringList &arguments, const QSet<QString> &valueOptions)
{
    const QString path = configPath(arguments);
    if (path.isEmpty())
        return arguments;
    // The path is not empty here, so arguments has at least two words and value(0) is the program
    // name.
    QStringList merged{arguments.value(0)};
    merged += read(path, valueOptions);
    // The command line's words, --config included, come after the file's words, so an option given
    // in both places is read last from the command line.
    merged += arguments.mid(1);
    return merged;
}

} // namespace vesk::server
