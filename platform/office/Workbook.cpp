/*
 * Opens a workbook by looking at its leading bytes and handing the path to the matching reader,
 * then serves the sheets from memory. open() clears the previous state first, so a failed call
 * leaves no sheets, only the path and an error message. Lookups work on whatever the last
 * successful open() stored.
 */
#include "Workbook.h"

#include "WorkbookFormats.h"

#include <QFile>
#include <QFileInfo>

namespace office {

namespace {

const QByteArray kCompoundMagic = QByteArray::fromHex("d0cf11e0a1b11ae1"); // BIFF 5 and 8
const QByteArray kZipMagic = QByteArrayLiteral("PK\x03\x04");

QString quoted(const QString &s)
{
    return QStringLiteral("“") + s + QStringLiteral("”");
}

} // namespace

bool Workbook::open(const QString &path)
{
    m_path = path;
    m_error.clear();
    m_sheets.clear();

    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("找不到工作簿文件%1。").arg(quoted(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法读取工作簿文件%1：%2").arg(quoted(path), file.errorString());
        return false;
    }
    const QByteArray head = file.read(8);
    file.close();

    // The readers fill this local list, and it reaches m_sheets only on success, so a partial read
    // is never visible.
    QList<Sheet> sheets;
    QString reason;
    bool ok = false;
    bool complete = false; // reason is the whole message
    if (head.startsWith(kCompoundMagic))
        ok = detail::readXlsInReaderProcess(path, sheets, reason, complete);
    else if (head.startsWith(kZipMagic))
        ok = detail::readXlsx(path, sheets, reason);
    else {
        m_error = QStringLiteral("文件%1不是 Excel 工作簿（.xls 或 .xlsx）。").arg(quoted(path));
        return false;
    }
    if (!ok) {
        m_error = complete ? reason
                          : QStringLiteral("工作簿文件%1已损坏或无法识别：%2").arg(quoted(path), reason);
        return false;
    }
    m_sheets = std::move(sheets);
    return true;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names << s.name();
    return names;
}

// The pointer refers into m_sheets and is invalid after the next open(). If names differ only in
// case, the first in workbook order wins.
const Sheet *Workbook::sheet(const QString &name, QString *error) const
{
    for (const Sheet &s : m_sheets) {
        if (s.name().compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    if (error)
        *error = QStringLiteral("工作簿%1中没有工作表%2。").arg(quoted(m_path), quoted(name));
    return nullptr;
}


} // namespace office
