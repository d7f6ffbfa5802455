/*
 * Maps Chinese desktop font faces to two WenQuanYi faces and builds report fonts on top of that
 * mapping.
 */
#include "ReportFonts.h"

#include <QStringList>

namespace report {

void installFontSubstitutions()
{
    // The static initialiser runs once, on the first call, so calling this before each font costs
    // little.
    static const bool done = [] {
        const QStringList cjk = {QStringLiteral("WenQuanYi Zen Hei"),
                                 QStringLiteral("WenQuanYi Micro Hei")};
        for (const char *face : {"宋体", "新宋体", "SimSun", "NSimSun", "黑体", "SimHei",
                                 "楷体", "KaiTi", "仿宋", "FangSong", "微软雅黑",
                                 "Microsoft YaHei"})
            QFont::insertSubstitutions(QString::fromUtf8(face), cjk);
        return true;
    }();
    (void)done;
}

QFont reportFont(const QString &face, double pointSize)
{
    installFontSubstitutions();
    QFont f(face);
    f.setPointSizeF(pointSize);
    return f;
}

} // namespace report
