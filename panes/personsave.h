#pragma once
// What the personnel forms (personin, perchang) do with persontable, free of widgets: the
// record of thirty texts, its checks in their fixed order, the duplicate look-ups, the insert
// and the update, the photo's store and the department path of a code.
//
// Typed values and the department code go into the statements as N'...' literals with their
// quotes doubled, the two decimal columns too (the server converts them); an empty birth date
// goes in as NULL, so it is not stored as the empty literal's 1900-01-01. The photo's bytes
// are bound to a '?' of the statement.

#include <QString>

#include <array>

namespace ado {
class Variant;
}

// Slots 0, 8 and 25 to 29 stay empty.
using PersonRecord = std::array<QString, 30>;

enum PersonSlot {
    SLOT_WORKNO = 1,
    SLOT_CARD = 2,
    SLOT_NAME = 3,
    SLOT_SEX = 4,
    SLOT_PROVINCE = 5,
    SLOT_IDNO = 6,
    SLOT_ADDRESS = 7,
    SLOT_WAGESORT = 9,
    SLOT_DATY = 10,
    SLOT_DEGREE = 11,
    SLOT_SCHOOL = 12,
    SLOT_SAFETY = 13,
    SLOT_TEL = 14,
    SLOT_WHEELCORD = 15,
    SLOT_INDAY = 16,
    SLOT_BIRTHDAY = 17,
    SLOT_JUST1 = 18,
    SLOT_JUST2 = 19,
    SLOT_JUST21 = 20,
    SLOT_JUST22 = 21,
    SLOT_POLITICAL = 22,
    SLOT_NATION = 23,
    SLOT_HEALTH = 24,
};

// The message of the first failing check (work number, name, sex, ID number, wage system,
// department, in this order); empty when the record passes. The empty decimal slots 18 and
// 19 become "0" either way.
QString CheckPersonRecord(PersonRecord &record);

// The outcome of a save step.
enum class PersonSaved { Saved, Duplicate, LookupFailed, Failed };

// The new employee: the look-up for the ID number or the work number, then the insert. The
// caller shows the message of a result other than Saved.
PersonSaved InsertPerson(const PersonRecord &record);

// The change of the employee with the record's ID number: the look-up for the work number
// at another employee, then the update. An update that changes no row is Failed.
PersonSaved UpdatePerson(const PersonRecord &record);

// Sets the photo (a byte array, or null) of the employee with the ID number. False when the
// statement failed; an ID number without a row stores nothing and is no failure.
bool StorePersonPhoto(const QString &idno, const ado::Variant &photo);

// True when strust holds a row; failed when the look-up could not run.
bool OrganisationExists(bool *failed);

// The department path of a code: cord1 to cord6 of its strust row joined by single blanks
// (six texts, five blanks, empty ones included).
QString LookupDepartmentNames(const QString &code);

// The messages of the save steps (the two forms word them differently).
struct PersonMessages
{
    QString duplicate;
    QString lookupFailed;
    QString failed;
};
const PersonMessages &NewPersonMessages();
const PersonMessages &ChangedPersonMessages();
