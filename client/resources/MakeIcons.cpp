// Writes the program's icon as PNG files of the sizes a desktop looks for, in the layout of
// the hicolor icon theme: <folder>/<n>x<n>/apps/vesk-manager.png. Run while building.
#include "AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk-make-icons FOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(size));
        if (!QDir().mkpath(folder) || !vesk::ApplicationIconImage(size).save(QDir(folder).filePath(
                                          QStringLiteral("vesk-manager.png")))) {
            std::fprintf(stderr, "cannot write the %dx%d icon into %s\n", size, size, argv[1]);
            return 1;
        }
    }
    return 0;
}
