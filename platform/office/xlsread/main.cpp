// corvane-xlsread <file>: reads an .xls workbook with libfreexl and writes the sheets, or the
// reason it could not, to standard output for the program (XlsReaderProcess.cpp). It lives
// for one file, so that a crash inside the library ends only this process.

#include "office/WorkbookFormats.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QList<office::Sheet> sheets;
    QString error;
    const bool ok = office::detail::readXls(QString::fromLocal8Bit(argv[1]), sheets, error);
    const QByteArray answer = office::detail::encodeAnswer(ok, sheets, error);
    if (std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout) != size_t(answer.size()))
        return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
