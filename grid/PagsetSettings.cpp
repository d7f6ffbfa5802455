/*
 * Moves the print settings between the settings files and a plain PagsetState, with no widget
 * involved. LoadPagsetState reads every group whatever the mode, while SavePagsetState writes in
 * widening steps: the cliuseinfo keys in each mode, the form and screen keys from mode 2, and the
 * column's keys and contrast row in mode 3. Both derive file names and column key suffixes from
 * the parameters, so a save must get the parameters its state was loaded with. A tick or value
 * equal to its default is often stored as a missing key, which ties the defaults of the load to
 * the writes of the save.
 */
#include "PagsetSettings.h"

#include "DbHelpers.h"
#include "FieldDictionary.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "SqlText.h"

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kReport = QStringLiteral("report");
const QString kSystem = QStringLiteral("system");
const QString kFormat = QStringLiteral("format");
const QString kGrid = QStringLiteral("grid");
const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");
const QString kContrast = QStringLiteral("contrast");
const QString kNoContrastRow =
    QStringLiteral("数据字典中没有字段“%1”，列标题和小数位未保存。");

// The parts are joined without a separator, so params[1] has to bring one if the name needs it.
QString FormFile(const PagsetParams &p) { return p[0] + p[1]; }
QString ScreenFile(const PagsetParams &p) { return QStringLiteral("dt") + p[0]; }

// Only the exact text "yes" counts as ticked; "Yes" or "1" reads as unticked. def decides for a
// missing key.
bool IsYes(const QString &file, const QString &section, const QString &key, const QString &def)
{
    return GetIniString(file, section, key, def) == kYes;
}

// "yes" when ticked; when not, "no" or the key deleted.
void WriteTick(const QString &file, const QString &section, const QString &key, bool ticked,
               bool noWhenUnticked)
{
    // The null string is the value that deletes the key.
    WriteIniString(file, section, key, ticked ? kYes : (noWhenUnticked ? kNo : QString()));
}

// Blanks around the number and a sign are accepted, so " 2 " and "-1" pass; empty text, "2.5" and
// a number beyond the range of int do not.
bool IsWholeNumber(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// The order matters: PagsetState::warning is an index into this list, and a save writes the
// entry's text, not its index.
QStringList PagsetWarningEntries()
{
    return {QStringLiteral("无"), QStringLiteral("提示"), QStringLiteral("禁止")};
}

QStringList PagsetFontEntries()
{
    QStringList entries;
    for (int i = 1; i <= 9; ++i)
        entries << QString::number(i);
    return entries;
}

// With three entries k runs 1, 2, 3 and i becomes 1, 2, 0. Empty stored text is a prefix of every
// entry, so it selects index 1 of a list that has more than one. An empty list skips the loop, so
// the remainder by n is not computed for zero.
int MatchComboEntry(const QStringList &entries, const QString &stored)
{
    const int n = int(entries.size());
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;
        if (entries[i].startsWith(stored))
            return i;
    }
    return -1;
}

PagsetState LoadPagsetState(const PagsetParams &params)
{
    const QString form = FormFile(params);
    const QString screen = ScreenFile(params);
    const QString i = params[2];
    PagsetState s;
    s.hight = GetIniString(kCliuseinfo, kReport, QStringLiteral("hight"), QStringLiteral("50"));
    s.hi = GetIniString(kCliuseinfo, kReport, QStringLiteral("hi"), QStringLiteral("200"));
    s.left = GetIniString(kCliuseinfo, kReport, QStringLiteral("left"), QStringLiteral("300"));
    s.right = GetIniString(kCliuseinfo, kReport, QStringLiteral("right"), QStringLiteral("400"));
    s.singl = IsYes(kCliuseinfo, kReport, QStringLiteral("singl"), QString());
    s.thou = IsYes(kCliuseinfo, kSystem, QStringLiteral("thou"), QString());
    s.ali = IsYes(kCliuseinfo, kSystem, QStringLiteral("ali"), QString());
    s.isformat = IsYes(kCliuseinfo, kSystem, QStringLiteral("isformat"), QString());
    s.warning = MatchComboEntry(PagsetWarningEntries(),
                                GetIniString(kCliuseinfo, kSystem, QStringLiteral("warning"),
                                             QStringLiteral("提示")));
    s.rpname = GetIniString(form, kReport, QStringLiteral("rpname"), QString());
    s.tr = GetIniString(form, kFormat, QStringLiteral("tr"), QStringLiteral("1"));
    s.arl = GetIniString(form, kFormat, QStringLiteral("arl"), QStringLiteral("2"));
    s.arl1 = GetIniString(form, kFormat, QStringLiteral("arl1"), QStringLiteral("2"));
    // The default "5" selects index 4, as the entries start at "1".
    s.font = MatchComboEntry(PagsetFontEntries(),
                             GetIniString(form, kFormat, QStringLiteral("font"), QStringLiteral("5")));
    s.formThou = IsYes(form, kFormat, QStringLiteral("thou"), QString());
    s.formAli = IsYes(form, kFormat, QStringLiteral("ali"), QString());
    s.formIsformat = IsYes(form, kFormat, QStringLiteral("isformat"), QString());
    // These three differ from the ticks above: a missing key means ticked, which is why the save
    // deletes the key for a tick and writes "no" otherwise.
    s.gridissele = IsYes(form, kFormat, QStringLiteral("gridissele"), kYes);
    s.nosort = IsYes(form, kFormat, QStringLiteral("nosort"), kYes);
    s.screen = IsYes(screen, kGrid, QStringLiteral("screen"), kYes);
    s.caption = params[3];
    // The column's keys end in params[2]: for column "3" this reads "prn3".
    s.prn = GetIniString(form, kFormat, QStringLiteral("prn") + i, QStringLiteral("2"));
    s.decimals = params[5];
    s.so1 = GetIniString(form, kFormat, QStringLiteral("so1") + i, QString());
    s.sup = IsYes(form, kFormat, QStringLiteral("sup") + i, QString());
    return s;
}

void SavePagsetState(const PagsetState &s, int mode, const PagsetParams &params)
{
    WriteIniString(kCliuseinfo, kReport, QStringLiteral("hight"), s.hight);
    WriteIniString(kCliuseinfo, kReport, QStringLiteral("hi"), s.hi);
    WriteIniString(kCliuseinfo, kReport, QStringLiteral("left"), s.left);
    WriteIniString(kCliuseinfo, kReport, QStringLiteral("right"), s.right);
    WriteTick(kCliuseinfo, kReport, QStringLiteral("singl"), s.singl, true);
    WriteTick(kCliuseinfo, kSystem, QStringLiteral("isformat"), s.isformat, true);
    // Unticked ali and thou delete their key where singl and isformat write "no". The load reads
    // both forms as unticked, because its default there is empty.
    WriteTick(kCliuseinfo, kSystem, QStringLiteral("ali"), s.ali, false);
    WriteTick(kCliuseinfo, kSystem, QStringLiteral("thou"), s.thou, false);
    // The dialog disables the combo for other accounts; a save is checked again here.
    const bool special = LoggedInAsAdminOrDesigner();
    const QStringList warnings = PagsetWarningEntries();
    // A combo without a selection has index -1, and the stored key is then left as it was.
    if (special && s.warning >= 0 && s.warning < warnings.size())
        WriteIniString(kCliuseinfo, kSystem, QStringLiteral("warning"), warnings[s.warning]);

    if (mode >= 2) {
        const QString form = FormFile(params);
        WriteIniString(form, kReport, QStringLiteral("rpname"), s.rpname);
        WriteIniString(form, kFormat, QStringLiteral("tr"), s.tr);
        const QStringList fonts = PagsetFontEntries();
        if (s.font >= 0 && s.font < fonts.size())
            WriteIniString(form, kFormat, QStringLiteral("font"), fonts[s.font]);
        // "2" is the default the load supplies for both alignments, so it is stored as a missing
        // key; "1", for example, is written as typed.
        const auto alignment = [](const QString &typed) {
            return typed == u"2" ? QString() : typed;
        };
        WriteIniString(form, kFormat, QStringLiteral("arl"), alignment(s.arl));
        WriteIniString(form, kFormat, QStringLiteral("arl1"), alignment(s.arl1));
        WriteTick(form, kFormat, QStringLiteral("thou"), s.formThou, false);
        WriteTick(form, kFormat, QStringLiteral("isformat"), s.formIsformat, false);
        WriteTick(form, kFormat, QStringLiteral("ali"), s.formAli, false);
        // Ticked deletes the key, so that the default "yes" applies.
        WriteIniString(form, kFormat, QStringLiteral("gridissele"), s.gridissele ? QString() : kNo);
        WriteIniString(form, kFormat, QStringLiteral("nosort"), s.nosort ? QString() : kNo);
        WriteIniString(ScreenFile(params), kGrid, QStringLiteral("screen"),
                       s.screen ? QString() : kNo);
    }
    if (mode == 3) {
        const QString form = FormFile(params);
        const QString i = params[2];
        WriteIniString(form, kFormat, QStringLiteral("prn") + i, s.prn);
        WriteIniString(form, kFormat, QStringLiteral("so1") + i, s.so1);
        WriteTick(form, kFormat, QStringLiteral("sup") + i, s.sup, false);
        // Other accounts still save the column's prn, so1 and sup above; the caption and decimals
        // are skipped without a message.
        if (special) {
            const QString condition = QStringLiteral("engl=") + SqlTextLiteral(params[6]);
            // An update whose condition matches no row changes nothing and raises no error in SQL,
            // so the row is looked up first to be able to report its absence.
            if (SelectValue(kContrast, QStringLiteral("engl"), condition).isEmpty()) {
                AfxMessageBox(kNoContrastRow.arg(params[6]));
            } else {
                // Text that is no whole number leaves the stored nub alone, while the caption
                // below is still written.
                if (IsWholeNumber(s.decimals))
                    UpdateValue(kContrast, QStringLiteral("nub"), s.decimals.trimmed(), condition,
                                true);
                UpdateValue(kContrast, QStringLiteral("chna"), s.caption, condition, false);
            }
        }
    }
    // Has to follow the contrast updates to read their result. It runs in each mode, even when no
    // row was touched.
    ReloadFieldDictionary();
}
