/*
 * Checks one piece-work entry and stores it as a row of prodamount. SaveRecord settles the date
 * and the worker, then the isscreen setting sends the entry to saveBarcode, which cuts a scanned
 * code into its parts, or to saveKeyboard, which takes the typed fields. Both leave their results
 * in the members, and InsertRow binds the row from those, so the checks must have filled them
 * before it runs. The selects go through lookup; it and InsertRow hold the shared connection's
 * lock for the statement, not while a message is open.
 */
#include "inrecordsave.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"

#include "ado/Ado.h"

#include <QDateTime>
#include <QVector>

namespace {

const QString kSection = QStringLiteral("inrecord");
const QString kDateEmpty = QStringLiteral("日期不能为空");
const QString kDateBad = QStringLiteral("日期格式不对,请按 2013/05/06 格式录入日期");
const QString kDateFailed = QStringLiteral("日期格式不对,请按 2013/05/06  格式录入日期");
const QString kWorkerEmpty = QStringLiteral("工号不能为空");
const QString kWorkerBad = QStringLiteral("无效工号，请重新输入");
const QString kDatabase = QStringLiteral("数据库异常，请稍后再试。");
const QString kDuplicate = QStringLiteral("此条码已存在，请勿重复扫描。");
const QString kEmptySuffix = QStringLiteral("不能为空");
const QString kProcessEmpty = QStringLiteral("工序不能为空");
const QString kQuantityEmpty = QStringLiteral("数量不能为空");
const QString kQuantityBad = QStringLiteral("数据不合规");
const QString kNoProduction = QStringLiteral("产品/工序 信息无效，请检查后重试。");
const QString kOver = QStringLiteral("糟糕，超数了 !");
const QString kInsertFailed = QStringLiteral("保存失败，可能是条码重复/网络中断...请检查后重试");

// The first row of a look-up, its fields as text.
struct Lookup
{
    // Set when the statement raised an error, as against finding no row. An error after the first
    // row was read leaves found true as well, so callers test failed first or together with found.
    bool failed = false;
    bool found = false;
    QStringList values;
};

// Runs a select with its values bound to the '?' in order. On the shared command the result
// is g_recordset, closed before and after, as every user of the shared objects leaves it.
Lookup lookup(const std::shared_ptr<ado::Command> &command, const QString &sql,
              const QVector<ado::Variant> &values)
{
    Lookup result;
    // g_recordset and g_workString are shared, so the lock covers the whole run from the first
    // close to the last. It ends with the return, before a caller shows its message.
    auto lock = LockSharedConnection();
    const bool shared = command == g_command;
    if (shared)
        CloseSharedRecordset();
    try {
        // A missing command goes the way of a failing statement: the throw lands in the catch
        // below and the caller sees failed.
        if (!command)
            throw ado::Error::fromAdo(ado::adErrObjectClosed);
        command->setCommandText(sql);
        command->setCommandType(ado::adCmdText);
        g_workString = sql;
        auto rs = command->Execute(nullptr, values);
        if (shared)
            g_recordset = rs;
        if (rs->State() == ado::adStateOpen && !rs->EndOfFile()) {
            result.found = true;
            const ado::Fields fields = rs->Fields();
            for (int i = 0; i < fields.Count(); ++i)
                result.values << VariantToText(fields.Item(i).Value());
        }
        rs->Close();
    } catch (const ado::Error &) {
        result.failed = true;
    }
    if (shared)
        CloseSharedRecordset();
    return result;
}

ado::Variant text(const QString &value)
{
    return ado::Variant(value, ado::adVarWChar);
}

// The whole-number part of a value as VariantToText gives it ("10.80" -> 10, "-4.50" -> -4).
qint64 wholePart(const QString &value)
{
    // The cut drops the fraction without rounding, so "-0.50" gives 0; a text with no number
    // before the point gives 0 too.
    return value.section(u'.', 0, 0).toLongLong();
}

} // namespace

// g_command may still be null here; SaveRecord then fetches it again. The seed serves the number
// that ends a keyboard entry's m_cord.
inrecordsave::inrecordsave(const QString &screenIni)
    : m_screenIni(screenIni),
      m_command(g_command),
      m_random(quint32(QDateTime::currentMSecsSinceEpoch()))
{
}

bool inrecordsave::IsQuantity(const QString &text)
{
    int digits = 0;
    int points = 0;
    // "12.5", ".5" and "7." pass; "." has no digit and "1.2.3" has two points. A sign, a blank or
    // a full-width digit ends the loop with false.
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

inrecordsave::Outcome inrecordsave::SaveRecord(const EntryTexts &fields, int arrangement)
{
    if (!m_command)
        m_command = g_command;
    Outcome out;
    m_entryDate = fields.date.trimmed();
    if (m_entryDate.isEmpty()) {
        AfxMessageBox(kDateEmpty);
        out.focus = EntryField::Date;
        return out;
    }
    // The server judges the date, since it is also the server that must read this text in the
    // insert. An error and a plain 0 from isdate differ in their message but both send the focus
    // back to the date.
    const Lookup date =
        lookup(m_command, QStringLiteral("select isdate(?)"), {text(m_entryDate)});
    if (date.failed || !date.found || date.values.value(0).toInt() < 1) {
        AfxMessageBox(date.failed ? kDateFailed : kDateBad);
        out.focus = EntryField::Date;
        return out;
    }
    if (!CheckWorker(fields.worker)) {
        out.focus = EntryField::Worker;
        return out;
    }
    // Only the exact text "yes" selects the barcode way; any other value, or none, means typed
    // fields. The arrangement is not passed on there, because after a scan the focus returns to
    // the quantity field.
    if (GetIniString(m_screenIni, kSection, QStringLiteral("isscreen"), QString())
        == QLatin1String("yes"))
        return saveBarcode(fields);
    return saveKeyboard(fields, arrangement);
}

// Looks for a worker with no outday and, when the user has a branch code, with a wheelcord that
// begins with it. The first row found supplies m_idno. On a failure m_idno keeps its earlier
// value, so InsertRow may follow only a true result.
bool inrecordsave::CheckWorker(const QString &worker)
{
    const QString number = worker.trimmed();
    if (number.isEmpty()) {
        AfxMessageBox(kWorkerEmpty);
        return false;
    }
    QString sql = QStringLiteral("select workno, wagesort, inday, wheelcord, idno from personview "
                                 "where outday is null and workno = ?");
    QVector<ado::Variant> values{text(number)};
    if (!g_branchCode.isEmpty()) {
        // The length is written into the statement and the code itself is bound: a two-character
        // code gives substring(wheelcord, 1, 2) = ?.
        sql += QStringLiteral(" and substring(wheelcord, 1, %1) = ?").arg(g_branchCode.size());
        values << text(g_branchCode);
    }
    const Lookup found = lookup(m_command, sql, values);
    if (found.failed) {
        AfxMessageBox(kDatabase);
        return false;
    }
    if (!found.found) {
        AfxMessageBox(kWorkerBad);
        return false;
    }
    // Position 4 is idno in the select above; a change to the column list must keep the two in
    // step.
    m_idno = found.values.value(4);
    return true;
}

// The quantity field holds the scanned code here. The typed order, job sheet and process are not
// read; they come from the code and the production row it leads to.
inrecordsave::Outcome inrecordsave::saveBarcode(const EntryTexts &fields)
{
    Outcome out;
    const QString code = fields.quantity.trimmed();
    if (code.isEmpty()) {
        out.focus = EntryField::Quantity;
        return out;
    }
    // This early look-up spares the rest of the work for a known code. It does not replace the
    // condition in InsertRow, as another station may store the code in between.
    const Lookup seen = lookup(m_command, QStringLiteral("select cord from prodamount where cord = ?"),
                               {text(code)});
    if (seen.failed) {
        AfxMessageBox(kDatabase);
        return out;
    }
    if (seen.found) {
        AfxMessageBox(kDuplicate);
        out.focus = EntryField::Quantity;
        out.emptyField = true;
        return out;
    }
    // From the right: serial (2), quantity (2), process (3), then order and job sheet joined.
    m_cord = code;
    // For "AB12010053007" the quantity is "30", the process "005" and the key "AB1201"; the serial
    // "07" stays in m_cord. The qMax calls keep positions from going negative: "1234" gives
    // quantity "12", an empty process and an empty key.
    const qsizetype n = code.size();
    auto part = [&](qsizetype fromRight, qsizetype length) {
        const qsizetype end = qMax<qsizetype>(0, n - fromRight);
        const qsizetype start = qMax<qsizetype>(0, end - length);
        return code.mid(start, end - start);
    };
    m_quantity = part(2, 2);
    m_process = part(4, 3);
    const QString key = code.left(qMax<qsizetype>(0, n - 7));
    // The key does not show where the order ends and the job sheet begins, so the joined columns
    // are compared and the two values are then taken from the row found.
    const Lookup production = lookup(
        m_command,
        QStringLiteral("select proamountpr1, gustorder, nuber, processnuber from precprudview "
                       "where finish is null and processnuber = ? "
                       "and ltrim(rtrim(gustorder)) + ltrim(rtrim(nuber)) = ?"),
        {text(m_process), text(key)});
    if (production.failed || !production.found) {
        AfxMessageBox(kDatabase);
        out.focus = EntryField::Quantity;
        return out;
    }
    m_order = production.values.value(1);
    m_jobSheet = production.values.value(2);
    // A duplicate empties the field for the next scan, while a failed insert leaves field and
    // focus as they are. InsertRow has shown the message in both cases.
    switch (InsertRow(true)) {
    case Inserted::Row:
        break;
    case Inserted::Duplicate:
        out.focus = EntryField::Quantity;
        out.emptyField = true;
        return out;
    case Inserted::Failed:
        return out;
    }
    return saved(true, 0);
}

inrecordsave::Outcome inrecordsave::saveKeyboard(const EntryTexts &fields, int arrangement)
{
    Outcome out;
    m_order = fields.order.trimmed();
    if (m_order.isEmpty()) {
        AfxMessageBox(GetIniString(m_screenIni, kSection, QStringLiteral("gustorder"),
                                   QStringLiteral("订单"))
                      + kEmptySuffix);
        out.focus = EntryField::Order;
        return out;
    }
    m_jobSheet = fields.jobSheet.trimmed();
    // The job sheet may be left blank; one space then stands for it in the look-ups, in m_cord and
    // in the stored row.
    if (m_jobSheet.isEmpty())
        m_jobSheet = QStringLiteral(" ");
    m_process = fields.process.trimmed();
    if (m_process.isEmpty()) {
        AfxMessageBox(kProcessEmpty);
        out.focus = EntryField::Process;
        return out;
    }
    m_quantity = fields.quantity.trimmed();
    if (m_quantity.isEmpty()) {
        AfxMessageBox(kQuantityEmpty);
        return out;
    }
    if (!IsQuantity(m_quantity)) {
        AfxMessageBox(kQuantityBad);
        out.focus = EntryField::Quantity;
        return out;
    }

    QString sql = QStringLiteral("select proamountpr1 from precprudview where finish is null "
                                 "and processnuber = ? and gustorder = ? and nuber = ?");
    QVector<ado::Variant> values{text(m_process), text(m_order), text(m_jobSheet)};
    // All users but admin see just the rows of their own branch filter and those with no potext1.
    // The value is appended after the other three because the '?' are bound in order.
    if (g_userName != ADMIN_ACCOUNT) {
        sql += QStringLiteral(" and (potext1 = ? or potext1 is null)");
        values << text(g_branchFilter);
    }
    const Lookup planned = lookup(m_command, sql, values);
    if (planned.failed || !planned.found) {
        AfxMessageBox(planned.failed ? kDatabase : kNoProduction);
        out.focus = EntryField::Order;
        return out;
    }
    const qint64 plannedWhole = wholePart(planned.values.value(0));

    // The next entry's first field, where an over-quantity stop leaves the operator.
    const EntryField next = arrangement == 1 ? EntryField::Date : EntryField::Worker;
    // "无" skips the over-quantity test, "提示" (the default) shows the message and saves, "禁止" shows
    // it and stops. Any other value runs the look-up without a message for an excess, though a
    // failed look-up still stops the save.
    const QString warning = GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("system"),
                                         QStringLiteral("warning"), QStringLiteral("提示"));
    if (warning != QStringLiteral("无")) {
        const Lookup over = lookup(m_command,
                                   QStringLiteral("select overdata from prover where pronuber = ? "
                                                  "and gustorder = ? and nuber = ?"),
                                   {text(m_process), text(m_order), text(m_jobSheet)});
        if (over.failed) {
            AfxMessageBox(kDatabase);
            out.focus = next;
            out.selectText = true;
            return out;
        }
        // overdata counts as negative while quantity is still open; with no row in prover the
        // whole planned quantity is open. Planned "100.00" gives -100: an entry of 100 makes 0 and
        // passes, 100.5 makes 0.5 and is over.
        const qint64 overWhole = over.found ? wholePart(over.values.value(0)) : -plannedWhole;
        if (m_quantity.toDouble() + double(overWhole) > 0) {
            if (warning == QStringLiteral("禁止")) {
                AfxMessageBox(kOver);
                out.focus = next;
                out.selectText = true;
                return out;
            }
            if (warning == QStringLiteral("提示"))
                AfxMessageBox(kOver);
        }
    }
    // bounded(100) gives 0 to 99 without a leading zero: order "AB12", job sheet "01", process "5"
    // and number 7 make "AB120157".
    m_cord = m_order + m_jobSheet + m_process + QString::number(m_random.bounded(100));
    if (InsertRow(false) != Inserted::Row)
        return out;
    return saved(false, arrangement);
}

inrecordsave::Inserted inrecordsave::InsertRow(bool barcode)
{
    const QString columns = QStringLiteral(
        "insert into prodamount (idno, proddate, amdate, cord, nuber, pronuber, amount, pay, "
        "gustorder, mark, changname, changtim) ");
    // Matches the column list place by place: amdate, pay and mark stay null, changtim is the
    // server's clock, and the eight '?' take the values below in their order. A new column needs
    // its place in all three.
    const QString row = QStringLiteral("?, ?, null, ?, ?, ?, ?, null, ?, null, ?, getdate()");
    QVector<ado::Variant> values{text(m_idno),     text(m_entryDate), text(m_cord),
                                 text(m_jobSheet), text(m_process),   text(m_quantity),
                                 text(m_order),    text(g_userName)};
    QString sql;
    if (barcode) {
        // One statement: a second station scanning the same code between the look-up and
        // here inserts nothing.
        sql = columns + QStringLiteral("select ") + row
              + QStringLiteral(" where not exists (select 1 from prodamount where cord = ?)");
        // The ninth value belongs to the '?' of the not exists condition, so it must come last.
        values << text(m_cord);
    } else {
        sql = columns + QStringLiteral("values (") + row + u')';
    }
    qint64 inserted = 0;
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        if (m_command == g_command)
            CloseSharedRecordset();
        try {
            if (!m_command)
                throw ado::Error::fromAdo(ado::adErrObjectClosed);
            m_command->setCommandText(sql);
            m_command->setCommandType(ado::adCmdText);
            g_workString = sql;
            m_command->Execute(&inserted, values);
        } catch (const ado::Error &) {
            failed = true;
        }
    }
    if (failed) {
        AfxMessageBox(kInsertFailed);
        return Inserted::Failed;
    }
    // When the barcode condition finds the code already stored, the statement succeeds with no row
    // inserted; the count is what tells this from a save.
    if (inserted < 1) {
        AfxMessageBox(kDuplicate);
        return Inserted::Duplicate;
    }
    return Inserted::Row;
}

// The selected text lets the next scan or typing replace the old value. A keyboard entry starts
// again at the date in arrangement 1, otherwise at the worker.
inrecordsave::Outcome inrecordsave::saved(bool barcode, int arrangement)
{
    Outcome out;
    out.saved = true;
    out.selectText = true;
    out.focus = barcode ? EntryField::Quantity
                        : (arrangement == 1 ? EntryField::Date : EntryField::Worker);
    return out;
}
