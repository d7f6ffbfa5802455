#pragma once
// The ten visual looks of the main frame (commands 205 to 219), each a Fusion palette and a
// style sheet for the bars, menus, tabs and the empty client area. The chosen look is kept in
// the registry value ApplicationLook; 210 (Visual Studio 2008) is the default.

#include <QColor>
#include <QPalette>
#include <QString>

class QMainWindow;

struct VisualLook
{
    int id = 0;
    QString name;
    bool smartDocking = false;
    bool xpTabs = false; // three-dimensional tabs (the Windows XP look)
    // Colours: the bars are drawn as a vertical gradient from barTop to barBottom.
    QColor window;
    QColor barTop;
    QColor barBottom;
    QColor barText;
    QColor border;
    QColor menuBack;
    QColor select;
    QColor selectBorder;
    QColor clientBack;
    QColor tabActive;
    QColor tabInactive;
};

constexpr int DEFAULT_APPLICATION_LOOK = 210;

// True for the ids that name a look (205 to 219).
bool IsLookId(int id);

// The look of an id; 211 to 214 give the Office 2007 look in its current style (the last of
// 215 to 218 chosen, blue at first). An id outside 205 to 219 gives the default look.
const VisualLook &LookById(int id);

QPalette LookPalette(const VisualLook &look);
QString LookStyleSheet(const VisualLook &look);

// Installs the look on the application (Fusion style, palette) and on the frame (style sheet,
// client-area colour, tab shape, docking options) and redraws the frame with its children.
void InstallLook(int id, QMainWindow *frame);
