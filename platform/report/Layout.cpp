/*
 * Lays out a report as pages of positioned text, line, box and picture items, measured in
 * twentieths of a point. The records are walked in order, and each section is first built as a
 * band with its own coordinates, then put on the current page at the running height, with a new
 * page begun when the band does not fit. Values come from the report data and are turned into text
 * and wrapped to the width of their object, through a cache that both possible passes share. Texts
 * that show the page count are laid out with 0 and filled in once the pages are counted. The
 * finished pages can also be written out as plain text.
 */
#include "Layout.h"

#include "ReportData.h"
#include "text/Advances.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <cmath>

namespace report {

// Gives the font a pixel size of 20 pixels per point, so that its metrics come out directly in
// layout units: 10 points become 200 pixels. A font without a point size counts as 9 points.
QFont twipFont(const QFont &font)
{
    QFont f = font;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    f.setPixelSize(std::max(1, int(std::lround(points * 20))));
    // Hinting would fit glyphs to a pixel grid, and the widths would then no longer scale evenly.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString formatValue(const Value &v, const ReportObject &o, int decimals)
{
    // The number format applies to numbers only; other types have their own fixed text, with dates
    // always as year-month-day.
    if (v.type != Value::Type::Number) {
        if (v.type == Value::Type::Date)
            return v.dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
        return valueText(v);
    }
    const NumberFormat &nf = o.number;
    // Rounding code 11 rounds to units, 10 to tenths, 12 to tens, and so on.
    const double rounded = roundTo(v.number, 11 - nf.roundingSetting);
    // The sign is taken off here and put back after the currency symbol, so it ends up outside it:
    // -5 with a leading $ and two decimals becomes -$5.00 or ($5.00).
    QString s = fixedText(std::fabs(rounded), decimals, nf.thousands);
    // Rounds once more to the decimals shown, so that a value that prints as zero gets no sign:
    // -0.004 with two decimals is 0.00, not -0.00.
    const bool negative = rounded < 0 && roundTo(rounded, qBound(0, decimals, 15)) != 0;
    // A symbol format of 0 shows no symbol. Positions from 2 up put it behind the number, lower
    // ones in front.
    if (nf.symbolFormat != 0 && !nf.symbol.isEmpty()) {
        if (nf.symbolPosition >= 2)
            s += nf.symbol;
        else
            s.prepend(nf.symbol);
    }
    if (negative) {
        switch (nf.negative) {
        case NegativeFormat::LeadingMinus:
            s.prepend(u'-');
            break;
        case NegativeFormat::TrailingMinus:
            s += u'-';
            break;
        case NegativeFormat::Brackets:
            s = u'(' + s + u')';
            break;
        }
    }
    return s;
}

namespace {

// Lays out each paragraph on its own and returns the text of its lines. An empty text gives one
// empty line, not an empty list.
QStringList wrapText(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    QString plain = text;
    plain.remove(u'\r');
    const QFont f = twipFont(font);
    for (const QString &paragraph : plain.split(u'\n')) {
        // A blank line in the text is kept as a line, so that it takes up height like the others.
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, f);
        QTextOption option;
        // A single word wider than the object is broken inside the word instead of running past
        // the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(1, width));
            // The blank at a break belongs to neither line; leading blanks are the text's own.
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // The blanks are cut only while more of the paragraph follows, so the last line keeps
            // the blanks that end the text.
            while (part.endsWith(u' ') && line.textStart() + line.textLength() < paragraph.size())
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

// Rounded up to a whole unit, so that lines stacked at this distance do not overlap.
int lineHeight(const QFont &font)
{
    return int(std::ceil(QFontMetricsF(twipFont(font)).height()));
}

// Shaping a text is most of a layout's time, and a report prints the same texts over and over
// (captions on every page, the same units, dates and amounts in many rows): the wrapped lines
// are kept by text, font and width, and the line height by font, for one layout.
class TextCache
{
public:
    // The reference points into the hash and holds only until the next call adds an entry; a
    // caller that keeps or cuts the lines needs its own copy.
    const QStringList &lines(const QString &text, const QFont &font, int width)
    {
        const Key key{text, font, width};
        auto it = m_lines.constFind(key);
        if (it == m_lines.cend())
            it = m_lines.insert(key, fitsOnOneLine(text, font, width) ? QStringList{text}
                                                                      : wrapText(text, font, width));
        return *it;
    }

    int height(const QFont &font)
    {
        auto it = m_heights.constFind(font);
        if (it == m_heights.cend())
            it = m_heights.insert(font, lineHeight(font));
        return *it;
    }

private:
    // A text of one paragraph that is clearly narrower than the width is its own only line,
    // found without laying it out; near the width, kerning could decide, and the layout does.
    bool fitsOnOneLine(const QString &text, const QFont &font, int width)
    {
        // Texts with line breaks must go through wrapText, which splits at newlines and drops
        // carriage returns.
        if (text.isEmpty() || text.contains(u'\n') || text.contains(u'\r'))
            return false;
        auto it = m_advances.find(font);
        if (it == m_advances.end())
            it = m_advances.emplace(font, twipFont(font));
        const qreal w = it->width(text);
        // Leaves a margin of 5 percent plus 20 units: a text 1000 wide takes the short way only
        // from a width of about 1070. A negative measured width also sends the text to the full
        // layout.
        return w >= 0 && w * 1.05 + 20 <= width;
    }

    // Text, font and width together decide the line breaks, so all three must take part in both
    // the comparison and the hash.
    struct Key
    {
        QString text;
        QFont font;
        int width;
        bool operator==(const Key &o) const { return width == o.width && text == o.text && font == o.font; }
        friend size_t qHash(const Key &k, size_t seed) { return qHashMulti(seed, k.text, k.font, k.width); }
    };
    QHash<Key, QStringList> m_lines;
    QHash<QFont, int> m_heights;
    QHash<QFont, text::Advances> m_advances;
};

// Used both when the text is first laid out and when the count is filled in, so that the two
// differ in the count alone.
QString pageNofM(int n, int m)
{
    return QStringLiteral("第 %1 页，共 %2 页").arg(n).arg(m);
}

// totalPages < 0: the page count is not known yet. The texts that show it are laid out with
// 0 and filled in at the end (fillPageCount), as their line count does not change the breaks.
class Layouter
{
public:
    // Keeps references only: the report, data, options and cache must outlive the object.
    Layouter(const Report &report, const ReportData &data, const LayoutOptions &options,
             TextCache &texts, int totalPages)
        : m_report(report), m_data(data), m_options(options), m_texts(texts), m_totalPages(totalPages)
    {
    }

    // Collects into members that are not reset, so one object serves one run. Without records, the
    // report header and footer are still emitted, with record -1.
    QList<Page> run()
    {
        const int records = m_data.recordCount();
        const int groups = m_data.groupCount();
        startPage(0);
        emitKind(SectionKind::ReportHeader, 0, records ? 0 : -1);
        for (int r = 0; r < records; ++r) {
            // Headers open from the outermost group (level 1) inwards; the footers below close in
            // the opposite order, so that the groups nest.
            for (int level = 1; level <= groups; ++level)
                if (m_data.groupStarts(level, r))
                    emitKind(SectionKind::GroupHeader, level, r);
            emitKind(SectionKind::Details, 0, r);
            for (int level = groups; level >= 1; --level)
                if (m_data.groupEnds(level, r))
                    emitKind(SectionKind::GroupFooter, level, r);
        }
        emitKind(SectionKind::ReportFooter, 0, records ? records - 1 : -1);
        // newPage closes each page before it opens the next, so only the last page still needs its
        // footer here.
        finishPage();
        if (m_totalPages < 0)
            m_filled = fillPageCount();
        return m_pages;
    }

    // False when a text with the page count, filled in, took another number of lines than it
    // was laid out with: the pages then need a pass with the count known.
    bool pageCountFilled() const { return m_filled; }

private:
    // The lines of a text that shows the page count, laid out before the count was known.
    struct PageCountText
    {
        int page = 0;      // where its lines are: page index, first item, number of lines
        int first = 0;
        int lines = 0;
        // Points into the report, which outlives the run.
        const ReportObject *object = nullptr;
        bool nOfM = false; // "page N of M", else the count alone
        int pageNumber = 0;
    };

    // The output of one section before its place is known. Building it first gives the height with
    // grown texts, which the page break decision needs.
    struct Band
    {
        QList<Primitive> items; // y relative to the band's top
        int height = 0;
        QList<PageCountText> pageCounts; // `page` unset, `first` relative to the band
    };

    // Replaces the texts laid out with 0 by ones with the real count. It stops at the first text
    // whose number of lines changes, as its items could no longer be matched line by line; the
    // pages are then only partly filled in and the caller must drop them.
    bool fillPageCount()
    {
        const int total = int(m_pages.size());
        for (const PageCountText &t : std::as_const(m_pageCounts)) {
            const QString text = t.nOfM ? pageNofM(t.pageNumber, total) : QString::number(total);
            const QStringList lines = fittedLines(*t.object, text);
            if (lines.size() != t.lines)
                return false;
            QList<Primitive> &items = m_pages[t.page].items;
            for (int i = 0; i < t.lines; ++i) {
                items[t.first + i].text = lines[i];
                // Each line carries the whole text as its value, as addText does.
                items[t.first + i].value = text;
            }
        }
        return true;
    }

    // Returns the sections in report order. Suppressed ones are left out here, so they take no
    // height and cause no page break.
    QList<const Section *> sectionsOf(SectionKind kind, int group) const
    {
        QList<const Section *> out;
        for (const auto &s : m_report.sections())
            if (s->kind() == kind && s->group() == group && !s->suppress)
                out << s.get();
        return out;
    }

    // Uses the designed heights, not grown ones. finishPage forces the same heights, so the space
    // kept free matches what is placed.
    int pageFooterHeight() const
    {
        int h = 0;
        for (const Section *s : sectionsOf(SectionKind::PageFooter, 0))
            h += s->height;
        return h;
    }

    void startPage(int record)
    {
        Page p;
        p.width = m_report.page.pageWidth();
        p.height = m_report.page.pageHeight();
        m_pages.append(p);
        m_y = m_report.page.topMargin;
        // The lowest position the body may reach: a page 16838 high with a bottom margin of 720
        // and a footer of 500 gives 15618.
        m_bottom = p.height - m_report.page.bottomMargin - pageFooterHeight();
        // Page headers are placed without setting this, so a page that holds only headers still
        // counts as empty.
        m_bodyOnPage = false;
        for (const Section *s : sectionsOf(SectionKind::PageHeader, 0))
            place(build(*s, record), *s);
    }

    void finishPage()
    {
        int y = m_pages.last().height - m_report.page.bottomMargin - pageFooterHeight();
        for (const Section *s : sectionsOf(SectionKind::PageFooter, 0)) {
            // Footer fields are evaluated for the last record placed so far, or for -1 when there
            // was none.
            Band b = build(*s, m_lastRecordOnPage);
            b.height = s->height; // the page footer keeps its place at the bottom
            placeAt(std::move(b), *s, y);
            y += s->height;
        }
    }

    // Closes the current page and opens the next. A group that starts at this very record gets no
    // repeated header, as run emits its header itself. Repeated headers do not count as body
    // either.
    void newPage(int record, bool groupsOpen)
    {
        finishPage();
        startPage(record);
        // Group headers that repeat on every page, for the groups still open.
        if (groupsOpen && record >= 0)
            for (int level = 1; level <= m_data.groupCount(); ++level)
                for (const Section *s : sectionsOf(SectionKind::GroupHeader, level))
                    if (s->repeatOnEachPage && !m_data.groupStarts(level, record))
                        place(build(*s, record), *s);
    }

    // Builds each section of a kind, breaks the page if needed, then places it. The report header
    // and footer lie outside the groups, so a break there repeats no group headers.
    void emitKind(SectionKind kind, int group, int record)
    {
        const bool groupsOpen = kind != SectionKind::ReportHeader
            && kind != SectionKind::ReportFooter;
        for (const Section *s : sectionsOf(kind, group)) {
            Band b = build(*s, record);
            // A break asked for after a section waits until another section follows, so that the
            // report does not end with an empty page. A break before a section is passed over
            // while the page has no body.
            if (m_breakPending || (s->newPageBefore && m_bodyOnPage)) {
                m_breakPending = false;
                newPage(record, groupsOpen);
            }
            // With 15618 as the bottom, a band of 800 at 15000 would reach 15800 and moves to a
            // new page. A band taller than a whole page is placed on an empty page anyway; without
            // the check for a body it would leave an empty page behind.
            if (m_y + b.height > m_bottom && m_bodyOnPage)
                newPage(record, groupsOpen);
            place(std::move(b), *s);
            m_bodyOnPage = true;
            // The report header and footer of a report without records pass -1, which must not
            // replace a real record.
            if (record >= 0)
                m_lastRecordOnPage = record;
            if (s->newPageAfter)
                m_breakPending = true;
        }
    }

    void place(Band &&b, const Section &s)
    {
        // Read before the band is handed over to placeAt.
        const int height = b.height;
        placeAt(std::move(b), s, m_y);
        m_y += height;
    }

    void placeAt(Band &&b, const Section &s, int y)
    {
        // The number runs on over all pages, so the items of one placed section share a number
        // that no other section has.
        const int band = m_bandCount++;
        // Must come before the items are appended, as the index is shifted by the items already on
        // the page: with 12 there, item 3 of the band becomes item 15.
        for (PageCountText t : b.pageCounts) {
            t.page = int(m_pages.size()) - 1;
            t.first += int(m_pages.last().items.size());
            m_pageCounts.append(t);
        }
        QList<Primitive> &items = m_pages.last().items;
        for (Primitive &p : b.items) {
            p.x += m_report.page.leftMargin;
            p.y += y;
            p.band = band;
            p.section = s.kind();
            items.append(std::move(p));
        }
    }

    // Level 0 stands for the whole report and applies to summaries outside group headers and
    // footers.
    int levelOf(const Section &s) const
    {
        return s.kind() == SectionKind::GroupHeader || s.kind() == SectionKind::GroupFooter
            ? s.group()
            : 0;
    }

    // A condition formula that gives a number goes first, cut to a whole number and held between 0
    // and 15, so 2.7 gives 2. Any other result falls back to no decimals for a count and to the
    // object's own setting otherwise.
    int decimalsFor(const ReportObject &o, const Value &v, int record) const
    {
        const QString formula = o.conditionFormula(QStringLiteral("DecimalPlaces"));
        if (!formula.isEmpty()) {
            const Value d = m_data.evaluate(formula, record);
            if (d.type == Value::Type::Number)
                return qBound(0, int(d.number), 15);
        }
        if (o.kind() == ObjectKind::Summary && o.summaryKind == SummaryKind::Count)
            return 0;
        return o.number.decimals;
    }

    // The text of a special field, or a null string when the field is not one.
    QString specialField(const QString &field) const
    {
        // The open page is the last in the list, so the size of the list is its number, counted
        // from 1.
        const int page = int(m_pages.size());
        const QString f = field.trimmed();
        // An unknown count (-1) is shown as 0 until fillPageCount replaces it.
        const int total = std::max(0, m_totalPages);
        if (f.compare(u"PageNofM", Qt::CaseInsensitive) == 0)
            return pageNofM(page, total);
        if (f.compare(u"PageNumber", Qt::CaseInsensitive) == 0)
            return QString::number(page);
        if (f.compare(u"TotalPageCount", Qt::CaseInsensitive) == 0)
            return QString::number(total);
        if (f.compare(u"PrintDate", Qt::CaseInsensitive) == 0
            || f.compare(u"DataDate", Qt::CaseInsensitive) == 0)
            return m_options.printDate.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (f.compare(u"PrintTime", Qt::CaseInsensitive) == 0)
            return m_options.printDate.time().toString(QStringLiteral("hh:mm:ss"));
        // Null rather than empty: build tests for null to tell that the field must be evaluated
        // from the data.
        return QString();
    }

    // The lines an object shows of a text: wrapped to its width, cut to its height unless it
    // can grow.
    QStringList fittedLines(const ReportObject &o, const QString &text)
    {
        QStringList lines = m_texts.lines(text, o.font, o.width);
        if (!o.canGrow) {
            // Whole lines only, but at least one: a height of 500 with lines of 240 shows two, and
            // an object lower than a line still shows its first. The inner limit avoids a division
            // by zero.
            const int fit = std::max(1, o.height / std::max(1, m_texts.height(o.font)));
            if (lines.size() > fit)
                lines.erase(lines.begin() + fit, lines.end());
        }
        return lines;
    }

    // Returns the number of lines.
    int addText(Band &b, const ReportObject &o, const QString &text, const QVariant &value)
    {
        const QStringList lines = fittedLines(o, text);
        const int lh = m_texts.height(o.font);
        for (int i = 0; i < lines.size(); ++i) {
            Primitive p;
            p.kind = Primitive::Kind::Text;
            p.x = o.left;
            p.y = o.top + i * lh;
            p.w = o.width;
            p.h = lh;
            p.text = lines[i];
            p.font = o.font;
            p.color = o.color;
            p.alignment = o.alignment;
            p.object = o.name();
            p.value = value;
            b.items.append(p);
        }
        // The band only ever grows: three lines of 240 from top 100 need 820. Objects further down
        // in the section keep their positions.
        if (o.canGrow)
            b.height = std::max(b.height, o.top + int(lines.size()) * lh);
        // The border comes after the lines, which keeps the text items in one run from their first
        // index, as fillPageCount expects. It encloses all lines even where they exceed the
        // designed height.
        if (o.border)
            addBox(b, o, Primitive::Kind::Box, std::max(o.height, int(lines.size()) * lh));
        return int(lines.size());
    }

    void addBox(Band &b, const ReportObject &o, Primitive::Kind kind, int height)
    {
        Primitive p;
        p.kind = kind;
        p.x = o.left;
        p.y = o.top;
        p.w = o.width;
        p.h = height;
        p.color = o.color;
        p.lineWidth = o.lineWidth;
        p.object = o.name();
        b.items.append(p);
    }

    // Evaluates and lays out the objects of a section for one record, without touching the pages.
    // It does change the remembered texts for repeated values, so building a section twice is not
    // the same as building it once.
    Band build(const Section &s, int record)
    {
        Band b;
        b.height = s.height;
        for (const auto &object : s.objects()) {
            const ReportObject &o = *object;
            switch (o.kind()) {
            case ObjectKind::Text:
                // An object without text still draws its border.
                if (!o.text.isEmpty())
                    addText(b, o, o.text, QVariant());
                else if (o.border)
                    addBox(b, o, Primitive::Kind::Box, o.height);
                break;
            case ObjectKind::Line:
                addBox(b, o, Primitive::Kind::Line, o.height);
                break;
            case ObjectKind::Box:
                addBox(b, o, Primitive::Kind::Box, o.height);
                break;
            case ObjectKind::Picture: {
                if (o.text.isEmpty())
                    break;
                QString file = o.text;
                // Backslashes become slashes, so that the relative path test and the joining with
                // the report's folder work on one form.
                file.replace(u'\\', u'/');
                if (QFileInfo(file).isRelative() && !m_report.folder.isEmpty())
                    file = m_report.folder + u'/' + file;
                addBox(b, o, Primitive::Kind::Picture, o.height);
                // addBox has just appended the picture's item, so the last one is the one to
                // receive the path.
                b.items.last().text = file;
                break;
            }
            case ObjectKind::Field:
            case ObjectKind::Summary: {
                const QString suppress = o.conditionFormula(QStringLiteral("Suppress"));
                if (!suppress.isEmpty() && m_data.evaluate(suppress, record).isTrue())
                    break;
                QString text;
                QVariant value;
                bool pageCount = false;
                // Special names are tried first, so a field with such a name is never looked up in
                // the data.
                if (o.kind() == ObjectKind::Field && !(text = specialField(o.field)).isNull()) {
                    value = text;
                    // Only a pass without a known count has to come back to the text.
                    pageCount = m_totalPages < 0 && showsPageCount(o.field);
                } else {
                    const Value v = o.kind() == ObjectKind::Summary
                        ? m_data.summary(o, levelOf(s), record)
                        : m_data.evaluate(o.field, record);
                    text = formatValue(v, o, decimalsFor(o, v, record));
                    value = v.toVariant();
                }
                // Compares the formatted text, not the value: 1.001 and 1.004 with two decimals
                // count as repeated. An empty text is remembered as well, so A, empty, A prints A
                // both times.
                if (o.suppressIfDuplicated && s.kind() == SectionKind::Details) {
                    auto it = m_lastValues.find(o.name());
                    const bool repeated = it != m_lastValues.end() && it.value() == text;
                    m_lastValues.insert(o.name(), text);
                    if (repeated)
                        break;
                }
                // An empty field leaves no items at all, not even its border.
                if (text.isEmpty())
                    break;
                // Taken before addText, as it is the index the first line will get.
                const int first = int(b.items.size());
                const int lines = addText(b, o, text, value);
                if (pageCount)
                    b.pageCounts.append({0, first, lines, &o,
                                         o.field.trimmed().compare(u"PageNofM", Qt::CaseInsensitive) == 0,
                                         int(m_pages.size())});
                break;
            }
            }
        }
        return b;
    }

    // Must name the same fields for which specialField uses the total; one left out here would
    // keep its 0.
    static bool showsPageCount(const QString &field)
    {
        const QString f = field.trimmed();
        return f.compare(u"PageNofM", Qt::CaseInsensitive) == 0
            || f.compare(u"TotalPageCount", Qt::CaseInsensitive) == 0;
    }

    const Report &m_report;
    const ReportData &m_data;
    const LayoutOptions &m_options;
    TextCache &m_texts;
    // -1 while the count is unknown.
    int m_totalPages;
    QList<PageCountText> m_pageCounts;
    // Stays true in a pass that was given the count, as nothing is filled in then.
    bool m_filled = true;
    QList<Page> m_pages;
    // Where the next band goes, from the top of the page.
    int m_y = 0;
    int m_bottom = 0;
    bool m_bodyOnPage = false;
    // Set by a section that asks for a new page after it, and used up by the next section emitted.
    bool m_breakPending = false;
    int m_lastRecordOnPage = -1;
    int m_bandCount = 0;
    // The last formatted text of each detail object that suppresses duplicates, by object name.
    QHash<QString, QString> m_lastValues;
};

} // namespace

QList<Page> layoutReport(const Report &report, const LayoutOptions &options)
{
    // The data and the cache are shared by both passes, so a second one evaluates the same data
    // and finds most texts already wrapped.
    const ReportData data(report);
    TextCache texts;
    // One pass, the page count filled in at the end. Should a text with the count then wrap
    // to another number of lines, a second pass lays the report out with the count known
    // (the breaks do not depend on those texts otherwise).
    Layouter once(report, data, options, texts, -1);
    const QList<Page> pages = once.run();
    if (once.pageCountFilled())
        return pages;
    return Layouter(report, data, options, texts, int(pages.size())).run();
}

// Writes one line for each page and, indented, one for each item in drawing order, so that two
// layouts can be compared as text.
QString dumpPages(const QList<Page> &pages)
{
    // Indexed by the numeric value of the alignment, so the order must match that enum.
    static const char *align[] = {"default", "left", "center", "right"};
    QString out;
    for (int i = 0; i < pages.size(); ++i) {
        const Page &p = pages[i];
        out += QStringLiteral("page %1 %2x%3\n").arg(i + 1).arg(p.width).arg(p.height);
        for (const Primitive &item : p.items) {
            const QString geometry =
                QStringLiteral("%1,%2 %3x%4").arg(item.x).arg(item.y).arg(item.w).arg(item.h);
            // Keeps the lower 24 bits as six hex digits padded with zeros: 255 gives #0000ff.
            const QString colour = QStringLiteral("#%1").arg(item.color & 0xffffff, 6, 16,
                                                             QLatin1Char('0'));
            switch (item.kind) {
            case Primitive::Kind::Text: {
                QString style = QString::number(item.font.pointSizeF());
                if (item.font.weight() >= QFont::DemiBold)
                    style += QStringLiteral(" bold");
                if (item.font.italic())
                    style += QStringLiteral(" italic");
                if (item.font.underline())
                    style += QStringLiteral(" underline");
                // All the strings go in with one call, so a percent sign with a digit inside the
                // item's text is not taken for a placeholder.
                out += QStringLiteral("  text %1 %2 %3 %4 %5 \"%6\"\n")
                           .arg(geometry, QLatin1String(align[int(item.alignment)]),
                                item.font.family(), style, colour, item.text);
                break;
            }
            case Primitive::Kind::Line:
                out += QStringLiteral("  line %1 w%2 %3\n").arg(geometry).arg(item.lineWidth).arg(colour);
                break;
            case Primitive::Kind::Box:
                out += QStringLiteral("  box %1 w%2 %3\n").arg(geometry).arg(item.lineWidth).arg(colour);
                break;
            case Primitive::Kind::Picture:
                // Only the file name is written, so the output does not depend on the folder of
                // the report.
                out += QStringLiteral("  picture %1 \"%2\"\n")
                           .arg(geometry, QFileInfo(item.text).fileName());
                break;
            }
        }
    }
    return out;
}

} // namespace report
