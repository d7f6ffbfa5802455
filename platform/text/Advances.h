#pragma once
// The width of a text summed from its characters' advances, for texts whose characters shaping
// neither joins nor reorders (printable ASCII, CJK ideographs and punctuation, full-width
// forms, the check mark): measuring such a text needs no shaping of it, which is most of the
// cost of drawing or wrapping a short text. Kerning can make the shaped text a little narrower
// or wider, so a caller keeps a margin where the exact width matters.
//
// Header-only: it needs Qt GUI, which the text library itself does not link.

#include <QFontMetricsF>
#include <QHash>
#include <QStringView>

namespace text {

class Advances
{
public:
    explicit Advances(const QFont &font) : m_metrics(font) {}

    // The summed width, or a negative number when a character of `text` is not a simple one.
    qreal width(QStringView text)
    {
        qreal sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (!((u >= 0x20 && u < 0x7f) || (u >= 0x3000 && u < 0x3040) || (u >= 0x4e00 && u < 0xa000)
                  || (u >= 0xff00 && u < 0xfff0) || u == 0x221a))
                return -1;
            auto it = m_advances.constFind(u);
            if (it == m_advances.cend())
                it = m_advances.insert(u, m_metrics.horizontalAdvance(c));
            sum += *it;
        }
        return sum;
    }

private:
    QFontMetricsF m_metrics;
    QHash<char16_t, qreal> m_advances;
};

} // namespace text
