#include "FormMacros.h"

#include "CChildFrame.h"
#include "DbHelpers.h"
#include "IniFiles.h"
#include "PictureFiles.h"
#include "SqlText.h"

#include "ado/Recordset.h"
#include "ado/Variant.h"

#include <QDateTime>

#include <random>

namespace {

QString slotMacro(const char *prefix, int i)
{
    return u'%' + QLatin1String(prefix) + QString::number(i) + u'%';
}

// The record set has a current row to read fields from.
bool hasCurrentRow(const ado::Recordset &rs)
{
    return rs.State() == ado::adStateOpen && !rs.BOF() && !rs.EndOfFile();
}

// A number from 0 to 99 from a generator seeded with the current time in whole seconds: two
// expansions within the same second give the same number, as the configured texts expect.
QString secondRandom()
{
    std::minstd_rand generator(std::uint_fast32_t(QDateTime::currentSecsSinceEpoch()));
    return QString::number(generator() % 100);
}

} // namespace

void FormMacroContext::takeFrame(const CChildFrame &frame)
{
    treeFilter = frame.m_treeFilter;
    dateTo = frame.m_dateTo;
    dateFrom = frame.m_dateFrom;
    date = frame.m_date;
    toText = frame.m_toText;
}

QString ExpandFormMacros(const QString &text, const FormMacroContext &c)
{
    QString s = text;
    auto value = [&s](QStringView macro, const QString &v) { ReplaceSqlValue(s, macro, v); };
    auto structure = [&s](QStringView macro, const QString &v) {
        ReplaceSqlStructure(s, macro, v);
    };
    auto message = [&](QStringView macro) {
        if (c.message.fromPage)
            value(macro, c.message.text);
        else
            structure(macro, c.message.text);
    };

    if (c.whereIsMessage)
        message(u"%where%");
    else
        structure(u"%where%", c.treeFilter);
    structure(u"%timend%", c.dateTo);
    structure(u"%timstart%", c.dateFrom);
    structure(u"%tim%", c.date);
    structure(u"%arrange%", c.arrangeTable);
    structure(u"%tabl%", c.workTable);
    value(u"%to%", c.toText);
    value(u"%comsele%", c.chosenMonth);
    structure(u"%wrate%", c.wrate);
    structure(u"%oneday%", c.oneday);
    structure(u"%otwage%", c.otwage);
    structure(u"%guarbas%", c.guarbas);
    // For configurers: the match is on the two characters alone, so "#1" inside "#12", a
    // "#1" that already has an owner and one inside a literal all get the owner put in front.
    for (int k = 1; k <= 7; ++k) {
        const QString macro = u'#' + QString::number(k);
        structure(macro, SqlDelimitedName(c.userName) + u'.' + macro);
    }
    structure(u"%cb%", c.cbValue);
    if (s.contains(u"%rand%"))
        structure(u"%rand%", secondRandom());
    // Read only when used: the query costs a round trip, and its failure ends the program.
    if (s.contains(u"%curtime%"))
        structure(u"%curtime%", c.serverDate ? c.serverDate() : GetServerDate());
    message(u"%msgctrl%");
    value(u"^ppppp^", c.treeResults[0]);
    value(u"^pppp^", c.treeResults[1]);
    value(u"^ppp^", c.treeResults[2]);
    value(u"^pp^", c.treeResults[3]);
    value(u"^p^", c.treeResults[4]);
    for (int i = 0; i < PF_SLOT_COUNT; ++i)
        value(slotMacro("pf", i), c.pf[size_t(i)]);

    const ado::Recordset *rs = c.recordset.get();
    if (c.emptyFlag || !rs || rs->BOF() || rs->EndOfFile()) {
        for (int i = 0; i < PF_SLOT_COUNT; ++i)
            value(slotMacro("f", i), QString());
    } else {
        const ado::Fields fields = rs->Fields();
        const int count = fields.Count();
        for (int i = 0; i < count; ++i) {
            const QString macro = slotMacro("f", i);
            if (s.contains(macro))
                value(macro, VariantToText(fields.Item(i).Value()));
        }
    }

    if (rs) {
        const QString filter = VariantToText(rs->Filter());
        if (filter == u"0") {
            for (const char *spacing : {"and    ( %filt% )", "and   ( %filt% )", "and  ( %filt% )",
                                        "and ( %filt% )"})
                s.remove(QLatin1String(spacing), Qt::CaseSensitive);
        } else {
            structure(u"%filt%", filter);
        }
    }
    return s;
}

QString ReadMessageTemplate(const QString &formIni)
{
    return GetIniString(formIni, QStringLiteral("message"), QStringLiteral("msgctrl"), QString(),
                        MacroTarget::Sql);
}

TakenRecord TakeSenderRecord(const std::shared_ptr<ado::Recordset> &sender, const QString &formIni)
{
    TakenRecord taken;
    QString message = ReadMessageTemplate(formIni);
    if (sender && hasCurrentRow(*sender)) {
        const ado::Fields fields = sender->Fields();
        const int count = fields.Count();
        int picture = 0;
        for (int i = 0; i < count; ++i) {
            const ado::Field field = fields.Item(i);
            if (field.Type() == ado::adLongVarBinary) {
                // A write that fails is skipped without a word; files of an earlier record
                // with more pictures stay in the folder.
                SavePictureFile(picture, g_appDir + QStringLiteral("\\usepicture\\pic")
                                             + QString::number(picture) + QStringLiteral(".jpg"),
                                field.Value());
                ++picture;
                continue;
            }
            if (i >= PF_SLOT_COUNT)
                continue;
            taken.pf[size_t(i)] = VariantToText(field.Value());
            ReplaceSqlValue(message, slotMacro("pf", i), taken.pf[size_t(i)]);
        }
    }
    taken.message = FormMessage{message, false};
    return taken;
}
