// firstrun: the first-run database creation (CreateDatabaseIfMissing) on a fresh embedded
// server, for the personnel edition 110 and the materials edition 320.
//
// Every run gets a data folder of its own (no database yet) and an application folder with
// the delivered Contrast.XLS and menue.xls. The module schema is timed through the first run's
// module-builder seam: the builder set here calls the edition's real builder and notes when it
// starts and ends, so the run splits into the base part (CREATE DATABASE, the designed 1 s wait
// after "net start msdtc", the base tables and the workbook imports), the module schema, and
// the two logins. The wait has no seam of its own; the figures without it subtract 1000 ms.
//
// Usage: firstrun [runs]     (default 3 per edition)

#include "ErrorReport.h"
#include "FirstRun.h"
#include "Globals.h"
#include "MaterialSchema.h"
#include "MessageBox.h"
#include "PersonnelSchema.h"

#include "ado/Ado.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef CORVANE_SOURCE_DIR
#error "CORVANE_SOURCE_DIR must name the source tree"
#endif

namespace {

constexpr double kDesignedWaitMs = 1000; // QThread::msleep(1000) after "net start msdtc"

struct Run
{
    double total = 0;
    double base = 0;   // up to the module builder (includes the designed wait)
    double module = 0; // the edition's module schema
    double logins = 0; // after the module schema: the two logins
};

struct ProgramEnded
{
};

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// One first run of edition in a fresh data folder under root; exits on a failure.
Run runOnce(const QString &root, int edition, int n)
{
    const QString appDir = root + QStringLiteral("/app%1_%2").arg(edition).arg(n);
    const QString dataDir = root + QStringLiteral("/data%1_%2").arg(edition).arg(n);
    QDir().mkpath(appDir + QStringLiteral("/inifo"));
    QDir().mkpath(dataDir);
    for (const char *name : {"Contrast.XLS", "menue.xls"}) {
        if (!QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/appdir/") + QLatin1String(name),
                         appDir + u'/' + QLatin1String(name))) {
            std::fprintf(stderr, "firstrun: %s/appdir/%s not found\n", CORVANE_SOURCE_DIR, name);
            std::exit(1);
        }
    }
    qputenv("CORVANE_SQL_DATA", dataDir.toLocal8Bit());

    g_appDir = appDir;
    g_serverName = shell::computerName();
    g_userName = QStringLiteral("admin");
    g_password = QStringLiteral("typed");
    g_databaseName = QStringLiteral("corvane");
    g_editionNo = edition;
    g_uiBusy = false;
    g_recordset = ado::Recordset::create();
    g_connection = ado::Connection::create();
    g_command = ado::Command::create();

    QStringList messages;
    SetMessageBoxHook([&messages](const QString &text) { messages.append(text); });

    QElapsedTimer t;
    Run run;
    double moduleStart = 0, moduleEnd = 0;
    SetModuleSchemaBuilder([&] {
        moduleStart = ms(t);
        const bool ok = IsPersonnelEdition(g_editionNo) ? CreatePersonnelSchema() : CreateMaterialSchema();
        moduleEnd = ms(t);
        return ok;
    });

    t.start();
    const bool ok = CreateDatabaseIfMissing();
    run.total = ms(t);

    SetModuleSchemaBuilder(nullptr);
    SetMessageBoxHook(nullptr);
    if (!ok || !messages.isEmpty() || moduleEnd == 0) {
        std::fprintf(stderr, "firstrun: edition %d failed: %s\n", edition,
                     qPrintable(messages.join(u'\n')));
        std::exit(1);
    }
    run.base = moduleStart;
    run.module = moduleEnd - moduleStart;
    run.logins = run.total - moduleEnd;

    g_recordset.reset();
    g_command.reset();
    g_connection.reset();
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("CORVANE_REGISTRY_ROOT", (home.path() + "/registry").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    // A first run that ends the program would be a failure here.
    SetEndProgramHook([](int) {
        std::fprintf(stderr, "firstrun: the first run ended the program\n");
        std::exit(1);
    });

    std::printf("CreateDatabaseIfMissing on a fresh embedded server, %d runs per edition (median, ms):\n",
                runs);
    std::printf("edition      total   no wait   best no wait  | base (incl. wait)  module schema  logins\n");
    for (int edition : {110, 320}) {
        std::vector<double> total, base, module, logins;
        for (int i = 0; i < runs; ++i) {
            const Run r = runOnce(home.path(), edition, i);
            total.push_back(r.total);
            base.push_back(r.base);
            module.push_back(r.module);
            logins.push_back(r.logins);
        }
        const double best = *std::min_element(total.begin(), total.end());
        std::printf("%7d  %9.1f %9.1f %14.1f  | %17.1f %14.1f %7.1f\n", edition, median(total),
                    median(total) - kDesignedWaitMs, best - kDesignedWaitMs, median(base),
                    median(module), median(logins));
    }
    return 0;
}
