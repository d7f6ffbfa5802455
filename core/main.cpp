#include "Globals.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora软件"));
    g_appDir = QDir::currentPath();

    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Velmora软件"));
    frame.showMaximized();
    return app.exec();
}
