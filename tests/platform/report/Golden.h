#pragma once
// Reference files for layout tests: the dump of the laid-out pages is compared with
// tests/platform/report/golden/<name>.txt. With CORVANE_UPDATE_GOLDEN=1 the reference is
// written instead (look at the diff before committing it).

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

inline void expectGolden(const QString &name, const QString &actual)
{
    const QString path = qEnvironmentVariable("CORVANE_TEST_SOURCE_DIR")
        + "/tests/platform/report/golden/" + name + ".txt";
    if (qEnvironmentVariableIsSet("CORVANE_UPDATE_GOLDEN")) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(actual.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing reference " << path.toStdString();
    const QString expected = QString::fromUtf8(f.readAll());
    if (expected != actual) {
        QFile out("/tmp/" + name + ".actual.txt");
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        ADD_FAILURE() << "layout differs from " << path.toStdString() << "; actual in "
                      << out.fileName().toStdString();
    }
}
