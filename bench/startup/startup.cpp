// startup: the program's start-up up to its main window on screen, in a temporary copy of the
// delivered application folder (appdir/), under the offscreen platform.
//
// The first start in the process is printed apart (fonts, image readers and the style load
// then, as at a real start). Each later run times CcorvaneApp::InitInstance (settings
// folders, main frame, shared objects and report fonts, the maximized main window) and then
// the events up to the main window's first paint. The first start in a fresh copy also copies
// the delivered settings folders; a later start in the same folder does not, so both are
// measured. The login timer is stopped as soon as InitInstance returns, so that no login
// dialog ever opens; a watchdog ends the benchmark if any window blocks the start for longer
// than 20 s.
//
// A breakdown run then goes through the same steps one by one (the public steps of
// CcorvaneApp and CMainFrame, in InitInstance's order).
//
// Usage: startup [runs]     (default 7; run from anywhere, the source appdir/ is built in)

#include "CMainFrame.h"
#include "CcorvaneApp.h"
#include "Globals.h"

#include "registry/Registry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#ifndef CORVANE_SOURCE_DIR
#error "CORVANE_SOURCE_DIR must name the source tree"
#endif

namespace {

// Copies appdir/ with its sub-folders (one level, as the program delivers it) into target.
bool copyAppDir(const QString &target)
{
    const QString appdir = QStringLiteral(CORVANE_SOURCE_DIR "/appdir");
    const QDir src(appdir);
    if (!src.exists())
        return false;
    for (const QString &f : src.entryList(QDir::Files | QDir::Hidden))
        QFile::copy(appdir + u'/' + f, target + u'/' + f);
    for (const QString &folder : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir(target).mkpath(folder);
        for (const QString &f : QDir(appdir + u'/' + folder).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(appdir + u'/' + folder + u'/' + f, target + u'/' + folder + u'/' + f);
    }
    return true;
}

// Notes the first paint of a widget.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The login timer (timer 0, 100 ms) stopped; the idle timer stays. Ends the benchmark when the
// timer cannot be found, since a login dialog would then block the run.
void stopLoginTimer(CMainFrame *frame)
{
    for (QTimer *t : frame->findChildren<QTimer *>()) {
        if (t->isActive() && t->interval() == 100)
            t->stop();
    }
    if (frame->loginTimerActive()) {
        std::fprintf(stderr, "startup: the login timer could not be stopped\n");
        std::exit(2);
    }
}

// Processes events until the widget has painted once (at most 5 s); the time in ms.
double untilPainted(PaintWatch &watch)
{
    QElapsedTimer t;
    t.start();
    while (!watch.painted && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!watch.painted) {
        std::fprintf(stderr, "startup: the main window was not painted within 5 s\n");
        std::exit(2);
    }
    return t.nsecsElapsed() / 1e6;
}

struct Run
{
    double init = 0;  // InitInstance
    double paint = 0; // from there to the first paint
    double total() const { return init + paint; }
};

// One start of the program in folder; false when InitInstance refused.
bool startOnce(const QString &folder, Run &run)
{
    QDir::setCurrent(folder);
    PaintWatch watch;
    CcorvaneApp app{QString()};
    QElapsedTimer t;
    t.start();
    if (!app.InitInstance())
        return false;
    run.init = t.nsecsElapsed() / 1e6;
    CMainFrame *frame = app.mainFrame();
    stopLoginTimer(frame);
    frame->installEventFilter(&watch);
    const QWidget *probe = frame;
    if (!probe->isVisible() || !frame->isMaximized()) {
        std::fprintf(stderr, "startup: the main window is not shown maximized\n");
        std::exit(2);
    }
    QElapsedTimer p;
    p.start();
    untilPainted(watch);
    run.paint = p.nsecsElapsed() / 1e6;
    frame->removeEventFilter(&watch);
    app.ExitInstance(0);
    return true;
}

// The offscreen platform warns at every maximized show that it cannot pass size hints on;
// that line is dropped, everything else goes out as usual.
QtMessageHandler g_defaultHandler = nullptr;
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    g_defaultHandler(type, context, message);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(const char *name, const std::vector<Run> &runs)
{
    std::vector<double> init, paint, total;
    for (const Run &r : runs) {
        init.push_back(r.init);
        paint.push_back(r.paint);
        total.push_back(r.total());
    }
    std::printf("%-34s best %8.1f ms   median %8.1f ms   (InitInstance median %.1f, to first paint %.1f)\n",
                name, *std::min_element(total.begin(), total.end()), median(total), median(init),
                median(paint));
}

} // namespace

int main(int argc, char **argv)
{
    // Private home, configuration, registry and data folders, as the tests have them.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("CORVANE_REGISTRY_ROOT", (home.path() + "/registry").toLocal8Bit());
    qputenv("CORVANE_SQL_DATA", (home.path() + "/sqlserver").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultHandler = qInstallMessageHandler(quietHandler);
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(CMainFrame::APPLICATION_TITLE);
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);

    // Nothing may wait for a person: a window that blocks the start ends the benchmark.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "startup: blocked for 20 s (a modal window?)\n");
        std::_Exit(3);
    });

    // The first start in the process, counted apart: fonts, image readers and the style load
    // once per process, as at a real start of the program; the runs after it show the steps.
    {
        QTemporaryDir dir;
        if (!copyAppDir(dir.path())) {
            std::fprintf(stderr, "startup: %s/appdir not found\n", CORVANE_SOURCE_DIR);
            return 1;
        }
        Run r;
        watchdog.start(20000);
        if (!startOnce(dir.path(), r)) {
            std::fprintf(stderr, "startup: InitInstance refused\n");
            return 1;
        }
        std::printf("first start in the process (as a real start)  %8.1f ms\n", r.total());
    }

    std::vector<Run> first, later;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir dir;
        copyAppDir(dir.path());
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        Run a, b;
        watchdog.start(20000);
        if (!startOnce(dir.path(), a)) // delivered folders copied
            return 1;
        watchdog.start(20000);
        if (!startOnce(dir.path(), b)) // the same folder again: nothing to copy
            return 1;
        first.push_back(a);
        later.push_back(b);
        QDir::setCurrent(home.path());
    }
    std::printf("%d runs each:\n", runs);
    report("first start (folders copied)", first);
    report("later start", later);

    // The breakdown: InitInstance's steps one by one, in a fresh copy.
    {
        QTemporaryDir dir;
        copyAppDir(dir.path());
        registry::deleteTree(CcorvaneApp::REGISTRY_KEY);
        QDir::setCurrent(dir.path());
        watchdog.start(20000);
        QElapsedTimer t;
        t.start();
        CcorvaneApp::LoadStartupSettings(QString());
        const double settings = t.nsecsElapsed() / 1e6;
        t.restart();
        auto frame = std::make_unique<CMainFrame>();
        if (!frame->LoadFrame())
            return 1;
        const double loadFrame = t.nsecsElapsed() / 1e6;
        t.restart();
        frame->InitMainPicture();
        const double picture = t.nsecsElapsed() / 1e6;
        t.restart();
        CcorvaneApp::CreateSharedObjects();
        const double shared = t.nsecsElapsed() / 1e6;
        t.restart();
        frame->showMaximized();
        const double show = t.nsecsElapsed() / 1e6;
        PaintWatch watch;
        frame->installEventFilter(&watch);
        const double paint = untilPainted(watch);
        frame->removeEventFilter(&watch);
        std::printf("breakdown of one first start:\n"
                    "  settings and folders copy   %8.1f ms\n"
                    "  main frame (LoadFrame)      %8.1f ms\n"
                    "  main-screen picture         %8.1f ms\n"
                    "  shared objects, fonts       %8.1f ms\n"
                    "  showMaximized               %8.1f ms\n"
                    "  to first paint              %8.1f ms\n",
                    settings, loadFrame, picture, shared, show, paint);
        frame.reset();
        QDir::setCurrent(home.path());
    }
    watchdog.stop();
    g_recordset.reset();
    g_command.reset();
    g_connection.reset();
    return 0;
}
