#include "CMainFrame.h"
#include "CcorvaneApp.h"

#include <QApplication>
#include <QStringList>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // Chromium, the web panes' browser, ends the process when its sandbox is asked to run for
    // root; for root it runs without one rather than end the program at the first web pane.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web panes' browser shares its OpenGL contexts with the widgets; Qt WebEngine needs
    // to know before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(CMainFrame::APPLICATION_TITLE);

    // The command line as the class library keeps it: the text after the program name.
    const QString commandLine = QCoreApplication::arguments().mid(1).join(u' ');

    CcorvaneApp theApp(commandLine);
    int code = 0;
    if (theApp.InitInstance())
        code = app.exec();
    return theApp.ExitInstance(code);
}
