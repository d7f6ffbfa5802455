// OPENROWSET over workbooks: the Jet provider's view of a sheet as a table. The sheet is read
// with platform/office and copied into a work table of the session that lives until the batch
// ends.

#include "Engine.h"
#include "Values.h"
#include "office/Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace sqlserver {

namespace {

const int kTextLength = 255; // the provider's text columns; longer texts make a memo column

// A sheet column's type as the provider guesses it: the kind most of its cells hold (text
// wins a tie; an empty column is text). Cells of another kind are converted where they can
// be (a number in a text column becomes its text, a numeric text in a number column its
// number) and are null otherwise, as the provider returns them.
enum class Kind { Text, Number, Date, Boolean };

// Whole values below 1e15 print as integers, so 3.0 gives "3", and the bound keeps the cast to
// qint64 in range. Other values print with 15 significant digits, which hides binary noise: 0.1 +
// 0.2 gives "0.3", and 1e15 itself gives "1e+15".
QString numberText(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// The workbook's file: '\' separates folders as on the designed system, and a file name
// that differs only in case is found as there.
QString workbookFile(const QString &given)
{
    QString path = given.trimmed();
    path.replace(u'\\', u'/');
    // An exact match wins, so the folder is scanned just for a name that isn't there as written.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo fi(path);
    // The scan ignores case in the file name alone; the folder part is used as given.
    const QDir dir = fi.dir();
    for (const QString &f : dir.entryList(QDir::Files))
        if (f.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    // With no match the path goes back unchanged, and the open in openRowset reports the failure.
    return path;
}

} // namespace

// The arguments are provider, connection string and query; a missing one reads as an empty string
// and fails its own check. The work table is created after the option, provider, connection
// string, workbook, query and sheet have been checked, so a refused call leaves no table behind.
// One pass over the cells then settles the columns, and a second copies the rows.
TableMetaP Session::Impl::openRowset(const QStringList &args)
{
    const QString provider = args.value(0).trimmed();
    readSystemTable = true; // the workbook's rows are of the moment: the statement is not kept compiled
    if (server->impl()->logins->runValue(QStringLiteral("Ad Hoc Distributed Queries")) != 1)
        raise(15281, QStringLiteral("SQL Server 阻止了对组件“Ad Hoc Distributed Queries”的 语句“OpenRowset/OpenDatasource”的访问，"
                                    "因为此组件已作为此服务器安全配置的一部分而被关闭。系统管理员可以通过使用 sp_configure "
                                    "启用“Ad Hoc Distributed Queries”。"));
    if (provider.compare(QLatin1String("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) != 0 &&
        provider.compare(QLatin1String("Microsoft.ACE.OLEDB.12.0"), Qt::CaseInsensitive) != 0)
        raise(7403, QStringLiteral("尚未注册 OLE DB 访问接口 \"%1\"。").arg(provider));
    // The code after each call relies on raise() throwing, since it goes on as if the check had
    // passed.
    auto failed = [&](const QString &why) {
        raise(7303, QStringLiteral("无法初始化链接服务器 \"(null)\" 的 OLE DB 访问接口 \"%1\" 的数据源对象。%2")
                        .arg(provider, why));
    };
    // Excel 5.0;HDR=no;IMEX=1;Database=path
    bool header = true; // the provider's default
    bool mixedAsText = false;
    QString path;
    bool excel = false;
    // Parts may come in any order, and a repeated key takes its last value. "Excel 5.0" is
    // recognised by having no '='. Cutting at the first '=' keeps a further one inside a path.
    for (const QString &part : args.value(1).split(u';')) {
        const int eq = part.indexOf(u'=');
        const QString key = (eq < 0 ? part : part.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : part.mid(eq + 1).trimmed();
        if (eq < 0 && key.startsWith(QLatin1String("excel")))
            excel = true;
        else if (key == QLatin1String("hdr"))
            header = value.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
        else if (key == QLatin1String("imex"))
            mixedAsText = value == QLatin1String("1");
        else if (key == QLatin1String("database") || key == QLatin1String("data source"))
            path = value;
    }
    if (!excel)
        failed(QStringLiteral("找不到可安装的 ISAM。"));
    if (path.isEmpty())
        failed(QStringLiteral("未指定工作簿文件 (Database=)。"));
    office::Workbook wb;
    if (!wb.open(workbookFile(path)))
        failed(wb.errorText());
    // select * from [Sheet1$]
    static const QRegularExpression queryForm(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+(?:\\[([^\\]]+)\\]|`([^`]+)`|([^\\s;]+))\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString query = args.value(2);
    const QRegularExpressionMatch m = queryForm.match(query);
    if (!m.hasMatch())
        raise(7321, QStringLiteral("准备对 OLE DB 访问接口 \"%1\" 执行查询\"%2\"时出错。此访问接口只读取整个工作表: select * from [工作表$]。")
                        .arg(provider, query));
    QString object = m.captured(1) + m.captured(2) + m.captured(3);
    // "Sheet1$" splits into sheet "Sheet1" and an empty range, while "Sheet1$A1:B2" leaves the
    // range "A1:B2", which is refused below. Without a '$' the whole text is the sheet name.
    const int dollar = object.lastIndexOf(u'$');
    const QString range = dollar < 0 ? QString() : object.mid(dollar + 1);
    const QString sheetName = dollar < 0 ? object : object.left(dollar);
    QString why;
    const office::Sheet *sheet = wb.sheet(sheetName, &why);
    if (!sheet || !range.isEmpty())
        raise(7357, QStringLiteral("无法处理对象“%1”。链接服务器“(null)”的 OLE DB 访问接口“%2”指示该对象中没有任何列，或当前用户对该对象没有权限。")
                        .arg(object, provider));

    // An empty sheet still gives one column, F1, because the table needs at least one.
    const int columns = qMax(1, sheet->columnCount());
    const int firstRow = header ? 1 : 0;
    auto t = std::make_shared<TableMeta>();
    t->name = QStringLiteral("openrowset");
    t->schema = QStringLiteral("dbo");
    t->db = QStringLiteral("temp");
    // The running number keeps the tables of several OPENROWSET calls in one session apart.
    t->sqlName = QStringLiteral("__rowset_%1").arg(++rowsetCount);
    QVector<Kind> kinds;
    QSet<QString> names;
    for (int c = 0; c < columns; ++c) {
        // Indexed by Kind, so the order of that enum matters here and in the cast from i below.
        int counts[4] = {0, 0, 0, 0};
        int longest = 0;
        for (int r = firstRow; r < sheet->rowCount(); ++r) {
            const office::Cell &cell = sheet->cell(r, c);
            switch (cell.type) {
            case office::Cell::Type::Text:
                // Blank texts don't vote, or they could turn a number column into text.
                if (!cell.text.isEmpty())
                    ++counts[int(Kind::Text)];
                longest = qMax(longest, int(cell.text.size()));
                break;
            case office::Cell::Type::Number: ++counts[int(Kind::Number)]; break;
            case office::Cell::Type::Date: ++counts[int(Kind::Date)]; break;
            case office::Cell::Type::Boolean: ++counts[int(Kind::Boolean)]; break;
            case office::Cell::Type::Empty: break;
            }
        }
        Kind k = Kind::Text;
        int best = counts[0];
        int kindsSeen = counts[0] > 0 ? 1 : 0;
        for (int i = 1; i < 4; ++i) {
            if (counts[i] > 0)
                ++kindsSeen;
            // The strict comparison lets the earlier kind win a tie: 3 texts and 3 numbers give
            // Text, 2 numbers and 2 dates give Number.
            if (counts[i] > best) {
                best = counts[i];
                k = Kind(i);
            }
        }
        // With IMEX=1 a column of 9 numbers and 1 text becomes text; without it the column is
        // Number and the text survives if it reads as a number.
        if (mixedAsText && kindsSeen > 1)
            k = Kind::Text;
        kinds << k;
        ColumnMeta col;
        if (header) {
            const office::Cell &h = sheet->cell(0, c);
            col.name = h.type == office::Cell::Type::Number ? numberText(h.number) : h.text.trimmed();
        }
        // Blank and repeated headings take their position instead, ignoring case: if columns 1 and
        // 3 are "Name" and "NAME", the third becomes F3. Without a header row this names the
        // columns F1, F2 and so on.
        if (col.name.isEmpty() || names.contains(col.name.toLower()))
            col.name = QStringLiteral("F%1").arg(c + 1);
        names.insert(col.name.toLower());
        switch (k) {
        case Kind::Text: col.type = nvarcharType(longest > kTextLength ? -1 : kTextLength); break;
        case Kind::Number: col.type = makeType(SqlType::Float); break;
        case Kind::Date: col.type = makeType(SqlType::DateTime); break;
        case Kind::Boolean: col.type = makeType(SqlType::Bit); break;
        }
        t->columns << col;
    }
    execSql(db, tableDdl(*t, t->sqlName));
    // Listed before the rows go in, so a table whose fill fails is still on the list.
    rowsetTables << t->sqlName;
    QStringList marks;
    for (int c = 0; c < columns; ++c)
        marks << QStringLiteral("?%1").arg(c + 1);
    // A savepoint makes the fill one unit and, unlike BEGIN, also works inside a transaction that
    // is already open.
    execSql(db, QStringLiteral("SAVEPOINT rowset"));
    try {
        SqlStmt ins(db, QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(quoteId(t->sqlName), marks.join(u',')));
        for (int r = firstRow; r < sheet->rowCount(); ++r) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset. Old
            // bindings survive a reset, which does no harm as the loop binds each column again,
            // nulls included.
            ins.reset();
            for (int c = 0; c < columns; ++c) {
                const office::Cell &cell = sheet->cell(r, c);
                Value v;
                switch (kinds[c]) {
                case Kind::Text:
                    if (cell.type == office::Cell::Type::Text && !cell.text.isEmpty())
                        v.data = cell.text;
                    else if (cell.type == office::Cell::Type::Number)
                        v.data = numberText(cell.number);
                    else if (cell.type == office::Cell::Type::Boolean)
                        v.data = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    else if (cell.type == office::Cell::Type::Date)
                        v.data = DateTime::fromQDateTime(cell.dateTime).toString();
                    break;
                case Kind::Number: {
                    bool ok = false;
                    // " 12 " becomes 12 and "n/a" leaves ok false, hence null. For other cell
                    // types ok stays false too, so the test below admits numbers and booleans by
                    // type and turns dates and empty cells into null.
                    const double d = cell.type == office::Cell::Type::Text ? cell.text.trimmed().toDouble(&ok) : cell.number;
                    if (cell.type == office::Cell::Type::Number || cell.type == office::Cell::Type::Boolean || ok)
                        v.data = d;
                    break;
                }
                case Kind::Date:
                    if (cell.type == office::Cell::Type::Date)
                        v.data = DateTime::fromQDateTime(cell.dateTime);
                    break;
                case Kind::Boolean:
                    if (cell.type == office::Cell::Type::Boolean)
                        v.data = qint64(cell.number != 0);
                    break;
                }
                ins.bind(c + 1, toStored(v, t->columns[c].type));
            }
            ins.step();
        }
        execSql(db, QStringLiteral("RELEASE rowset"));
    } catch (...) {
        // The insert statement has already been destroyed by unwinding. ROLLBACK TO undoes the
        // rows but keeps the savepoint, so RELEASE must follow. The result is ignored so that the
        // exception being rethrown stays the one reported.
        sqlite3_exec(db, "ROLLBACK TO rowset; RELEASE rowset", nullptr, nullptr, nullptr);
        throw;
    }
    return t;
}

} // namespace sqlserver
