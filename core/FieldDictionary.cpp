/*
 * Copies the contrast table into global arrays and answers look-ups from them without asking the
 * server. One loader serves both the login and the later reload; the two differ in what follows a
 * failure, which ends the program in the first case and returns false in the second.
 */
#include "FieldDictionary.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"

#include "ado/Ado.h"

namespace {

// Reads contrast into the arrays; false when it cannot be read.
bool loadDictionary()
{
    bool empty = false;
    {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(QStringLiteral(
                "select chna,engl,withe,nub,nober from contrast order by nober desc"));
            empty = g_recordset->BOF() && g_recordset->EndOfFile();
            const ado::Fields fields = g_recordset->Fields();
            // Rows beyond the array size are left out; with the descending order these are the
            // ones with the lowest nober.
            for (int i = 0; !g_recordset->EndOfFile() && i < FIELD_DICTIONARY_SIZE; ++i) {
                g_fieldCaptions[i] = VariantToText(fields[QStringLiteral("chna")].Value());
                g_fieldNames[i] = VariantToText(fields[QStringLiteral("engl")].Value());
                // The whole number at the start of the text: "2", 2 and 2.00 give 2.
                g_fieldDecimals[i] = IniNumber(VariantToText(fields[QStringLiteral("nub")].Value()));
                g_recordset->MoveNext();
            }
        } catch (const ado::Error &) {
            CloseSharedRecordset();
            return false;
        }
        CloseSharedRecordset();
    }
    // Returning here keeps the payroll values as they are; the selects below would find no row and
    // overwrite them.
    if (empty)
        return true;

    // SelectValue reuses and closes g_recordset, so these reads have to wait until the loop above
    // is done with it. A select that fails here gives an empty text and does not make the load
    // fail.
    if (IsPersonnelEdition(g_editionNo)) {
        g_oneday = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"), QStringLiteral("nober=37"));
        g_wrate = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"), QStringLiteral("nober=39"));
        g_otwage = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"), QStringLiteral("nober=38"));
        g_guarbas = SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"), QStringLiteral("nober=40"));
    }
    return true;
}

} // namespace

void LoadFieldDictionary()
{
    if (!loadDictionary()) {
        AfxMessageBox(DB_ERROR_AGAIN);
        EndProgram(1); // exit code 1: the program did not end normally
    }
}

bool ReloadFieldDictionary()
{
    if (loadDictionary())
        return true;
    AfxMessageBox(DB_ERROR_AGAIN);
    return false;
}

bool LookUpField(const QString &fieldName, QString *caption, int *decimals)
{
    bool found = false;
    for (int i = 0; i < FIELD_DICTIONARY_SIZE && !g_fieldNames[i].isEmpty(); ++i) {
        // The scan goes on after a match: with the same name at entries 3 and 9, the caption and
        // decimals of entry 9 are the ones returned.
        if (g_fieldNames[i] == fieldName) {
            *caption = g_fieldCaptions[i];
            *decimals = g_fieldDecimals[i];
            found = true;
        }
    }
    return found;
}
