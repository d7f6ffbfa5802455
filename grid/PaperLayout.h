#pragma once
// The sheet of paper of the document and personnel forms: a paper frame whose controls are
// laid out as the dialog template gives them and moved together so that the paper stands in
// the middle of the pane. Only horizontal positions change; the template's vertical layout
// stays.
//
// Controls are found by their dialog ids as object names ("1331", "1006", ...), anywhere
// below the window.

#include <QList>
#include <QRect>

class QFont;
class QWidget;

// Moves the child control `id` of window horizontally by dx pixels, keeping its top, width
// and height; nothing when window has no such control.
void ShiftDlgItem(QWidget *window, int dx, int id);

// Centres the paper ids.front() in view's client area (the viewport of a scroll area) and
// moves every control of ids by the same distance, the paper frame first. The distance is
// (client width - paper width) / 2 - paper left, truncated towards zero, so a pane narrower
// than the paper gives a negative left and the paper extends past both edges alike. Returns
// at once when the view has no paper control (a resize before the controls exist).
void CenterPaper(QWidget *view, const QList<int> &ids);

// A rectangle of a dialog template in pixels of the form's font, as Windows converts dialog
// units: a horizontal unit is a quarter of the font's average character width (that of the
// 52 Latin letters, rounded), a vertical unit an eighth of its height; each value rounded.
QRect DialogUnitsToPixels(const QFont &font, const QRect &units);
