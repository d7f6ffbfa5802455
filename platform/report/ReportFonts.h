#pragma once
// Fonts of report templates. Templates name the faces of the desktop they were made on
// ("宋体", "黑体", ...); these resolve to the CJK fonts installed here.

#include <QFont>
#include <QString>

namespace report {

// Registers the substitutions once; called by every function that makes a report font.
void installFontSubstitutions();

// A font of the given face and point size, with the substitutions in place.
QFont reportFont(const QString &face, double pointSize);

} // namespace report
