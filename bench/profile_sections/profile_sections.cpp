// Listing the sections of a settings file of many sections, and a write into it.
//
//   build/bench/profile_sections [sections]   (default 100,000)

#include "profile/PrivateProfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const int sections = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.ini"));
    QByteArray bytes;
    for (int i = 0; i < sections; ++i)
        bytes += "[s" + QByteArray::number(i) + "]\r\nk=v\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return 1;
    // Closing writes out what is still buffered, so the listing reads the complete file.
    f.close();
    QElapsedTimer t;
    t.start();
    const QStringList names = profile::sectionNames(path);
    // restart returns the listing's time and begins again at zero, so the write is timed alone.
    const qint64 list = t.restart();
    // The target is the last section, behind all the others, and its key k already exists with the
    // value v.
    profile::writeString(path, QStringLiteral("s%1").arg(sections - 1), QStringLiteral("k"), QStringLiteral("w"));
    const qint64 write = t.elapsed();
    std::printf("%d sections: listed %lld in %lld ms, one write at the end %lld ms\n", sections,
                qint64(names.size()), list, write);
    // The exit code is 0 only if the listing found as many sections as were written.
    return names.size() == sections ? 0 : 1;
}
