/*
 * Turns a thirty-slot person record into statements on persontable and reports how each one ended.
 * A save takes two steps: a look-up for a clashing row, then the insert or the update. Both steps
 * go through small helpers that lock the shared connection and turn an ADO error into a flag or a
 * false result, so no exception from a statement reaches the forms. The save functions do not test
 * the record themselves; the caller runs the record check first, which also fills the two decimal
 * slots.
 */
#include "personsave.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "Globals.h"
#include "SqlText.h"

#include "ado/Ado.h"

#include <QStringList>

namespace {

const QString kNoWorkNo = QStringLiteral("工号不可为空.");
const QString kNoName = QStringLiteral("姓名不可为空.");
const QString kNoSex = QStringLiteral("性别不可为空.");
const QString kNoIdNo = QStringLiteral("身份证不可为空.");
const QString kNoWageSort = QStringLiteral("薪制不可为空.");
const QString kNoDepartment = QStringLiteral("未设置所属部门.");

// The N prefix makes the server read the literal as Unicode, so Chinese text does not depend on
// the database's code page.
QString text(const QString &value)
{
    return QStringLiteral("N") + SqlTextLiteral(value);
}

// A date as the picker shows it, or NULL for none.
QString date(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("NULL") : text(value);
}

// True when a row answers the look-up; failed when it could not run.
bool found(const QString &sql, bool *failed)
{
    // Held until the function returns, so the record set tested below is still the one this
    // look-up opened.
    auto lock = LockSharedConnection();
    *failed = false;
    bool any = false;
    try {
        RunSharedLookup(sql);
        // A record set that is open and not at its end has at least one row. A closed one counts
        // as no answer, not as a failure.
        any = g_recordset->State() == ado::adStateOpen && !g_recordset->EndOfFile();
    } catch (const ado::Error &) {
        *failed = true;
    }
    // Reached after an error too, so a failed look-up leaves no shared record set open.
    CloseSharedRecordset();
    return any;
}

// Runs a statement on the shared command; false when it failed.
bool run(const QString &sql, qint64 *affected = nullptr, const QVector<ado::Variant> &values = {})
{
    auto lock = LockSharedConnection();
    CloseSharedRecordset();
    try {
        // Thrown as an ADO error so that a missing command ends in the same catch as a statement
        // the server refuses.
        if (!g_command)
            throw ado::Error::fromAdo(ado::adErrObjectClosed);
        g_workString = sql;
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        // The values are bound to the '?' marks by position, so their order in the list must
        // follow the statement's text.
        g_command->Execute(affected, values);
    } catch (const ado::Error &) {
        return false;
    }
    return true;
}

} // namespace

QString CheckPersonRecord(PersonRecord &record)
{
    // Without this an empty slot would go out as N'', which the server cannot convert to a
    // decimal.
    for (int slot : {SLOT_JUST1, SLOT_JUST2}) {
        if (record[slot].isEmpty())
            record[slot] = QStringLiteral("0");
    }
    // The order of this table decides which message wins: a record with neither name nor sex gives
    // the name message alone.
    const std::pair<int, const QString *> checks[] = {
        {SLOT_WORKNO, &kNoWorkNo},     {SLOT_NAME, &kNoName},
        {SLOT_SEX, &kNoSex},           {SLOT_IDNO, &kNoIdNo},
        {SLOT_WAGESORT, &kNoWageSort}, {SLOT_WHEELCORD, &kNoDepartment},
    };
    for (const auto &[slot, message] : checks) {
        if (record[slot].isEmpty())
            return *message;
    }
    return QString();
}

// One query asks for either number, so a clash of the ID number and one of the work number give
// the same Duplicate. Nothing is written unless the look-up ran and found no row.
PersonSaved InsertPerson(const PersonRecord &r)
{
    bool failed = false;
    // Both texts are put in by a single arg call, so a "%2" typed into the ID number is not taken
    // for the second place mark.
    if (found(QStringLiteral("select workno, idno, card from persontable where idno=%1 or "
                             "workno=%2")
                  .arg(text(r[SLOT_IDNO]), text(r[SLOT_WORKNO])),
              &failed))
        return PersonSaved::Duplicate;
    // found returns false for "no row" and for "could not run" alike; only this flag keeps the
    // insert from following an unanswered look-up.
    if (failed)
        return PersonSaved::LookupFailed;
    QStringList values;
    // The values must come out in the order of the column list below. Slots 1 to 21 without 8 give
    // the 20 values from workno to just22; with the three after the loop and the last three slots
    // that makes 26, one for each column.
    for (int slot = SLOT_WORKNO; slot <= SLOT_JUST22; ++slot) {
        // Slot 8 has no column; a value for it would shift all later ones by one place.
        if (slot == 8)
            continue;
        values << (slot == SLOT_INDAY || slot == SLOT_BIRTHDAY ? date(r[slot]) : text(r[slot]));
    }
    // These fill just23, changname and changtim: the user's name goes in twice, and the time is
    // the server's, not this computer's.
    values << text(g_userName) << text(g_userName) << QStringLiteral("getdate()");
    for (int slot = SLOT_POLITICAL; slot <= SLOT_HEALTH; ++slot)
        values << text(r[slot]);
    const QString sql = QStringLiteral(
                            "insert into persontable (workno, card, name, sex, province, idno, "
                            "address, wagesort, daty, degree, school, safety, tel, wheelcord, "
                            "inday, birthday, just1, just2, just21, just22, just23, changname, "
                            "changtim, political, nation, health) values (")
                        + values.join(QStringLiteral(", ")) + u')';
    return run(sql) ? PersonSaved::Saved : PersonSaved::Failed;
}

// The ID number is the key: it picks the row and is not among the columns set. The look-up wants
// the work number at a different ID number, so an employee who keeps his own work number is no
// duplicate.
PersonSaved UpdatePerson(const PersonRecord &r)
{
    bool failed = false;
    if (found(QStringLiteral("select workno, idno, card from persontable where idno<>%1 and "
                             "workno=%2")
                  .arg(text(r[SLOT_IDNO]), text(r[SLOT_WORKNO])),
              &failed))
        return PersonSaved::Duplicate;
    if (failed)
        return PersonSaved::LookupFailed;
    // Each column stands beside its slot, so the order here is free, unlike in the insert. just23
    // is left out and keeps what the insert stored.
    const std::pair<const char *, int> columns[] = {
        {"workno", SLOT_WORKNO},     {"card", SLOT_CARD},         {"name", SLOT_NAME},
        {"sex", SLOT_SEX},           {"province", SLOT_PROVINCE}, {"address", SLOT_ADDRESS},
        {"wagesort", SLOT_WAGESORT}, {"daty", SLOT_DATY},         {"degree", SLOT_DEGREE},
        {"school", SLOT_SCHOOL},     {"safety", SLOT_SAFETY},     {"tel", SLOT_TEL},
        {"wheelcord", SLOT_WHEELCORD}, {"inday", SLOT_INDAY},     {"birthday", SLOT_BIRTHDAY},
        {"just1", SLOT_JUST1},       {"just2", SLOT_JUST2},       {"just21", SLOT_JUST21},
        {"just22", SLOT_JUST22},
    };
    QStringList sets;
    for (const auto &[column, slot] : columns)
        sets << QLatin1String(column) + u'='
                    + (slot == SLOT_INDAY || slot == SLOT_BIRTHDAY ? date(r[slot]) : text(r[slot]));
    sets << QStringLiteral("checkname=") + text(g_userName)
         << QStringLiteral("changname=") + text(g_userName)
         << QStringLiteral("changtim=getdate()")
         << QStringLiteral("political=") + text(r[SLOT_POLITICAL])
         << QStringLiteral("nation=") + text(r[SLOT_NATION])
         << QStringLiteral("health=") + text(r[SLOT_HEALTH]);
    qint64 affected = 0;
    const bool ok = run(QStringLiteral("update persontable set ") + sets.join(QStringLiteral(", "))
                            + QStringLiteral(" where idno=") + text(r[SLOT_IDNO]),
                        &affected);
    // A statement that ran without matching the ID number leaves affected at 0.
    return ok && affected > 0 ? PersonSaved::Saved : PersonSaved::Failed;
}

bool StorePersonPhoto(const QString &idno, const ado::Variant &photo)
{
    // An empty variant is sent as null, so passing no photo clears the stored one.
    const ado::Variant bytes = photo.isNullOrEmpty() ? ado::Variant::null() : photo;
    return run(QStringLiteral("update persontable set photo=? where idno=?"), nullptr,
               {bytes, ado::Variant(idno)});
}

bool OrganisationExists(bool *failed)
{
    // Any row will do. On false the caller has to read failed to tell an empty table from a
    // look-up that did not run.
    return found(QStringLiteral("select itemcord from strust"), failed);
}

QString LookupDepartmentNames(const QString &code)
{
    QStringList names;
    // Six look-ups of the same row, one for each of cord1 to cord6; each adds a text, so a name
    // keeps its place in the path.
    for (int level = 1; level <= 6; ++level)
        names << SelectValue(QStringLiteral("strust"), QStringLiteral("cord%1").arg(level),
                             QStringLiteral("itemcord=") + text(code));
    return names.join(u' ');
}

const PersonMessages &NewPersonMessages()
{
    // Built at the first call and then kept, so the returned reference stays valid afterwards.
    static const PersonMessages m{QStringLiteral("工号/身份证号已存在"),
                                  QStringLiteral("数据库异常，请稍后再试。"),
                                  QStringLiteral("保存失败。请稍后再试。")};
    return m;
}

const PersonMessages &ChangedPersonMessages()
{
    // The same three messages as for a new employee; only the punctuation of the first and the
    // last differs.
    static const PersonMessages m{QStringLiteral("工号/身份证号已存在。"),
                                  QStringLiteral("数据库异常，请稍后再试。"),
                                  QStringLiteral("保存失败，请稍后再试。")};
    return m;
}
