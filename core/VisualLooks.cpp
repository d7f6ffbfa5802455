#include "VisualLooks.h"

#include "CommandIds.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <vector>

namespace {

VisualLook makeLook(int id, const char16_t *name, bool smartDocking, bool xpTabs,
                    const char *window, const char *barTop, const char *barBottom,
                    const char *barText, const char *border, const char *menuBack,
                    const char *select, const char *selectBorder, const char *clientBack,
                    const char *tabActive, const char *tabInactive)
{
    VisualLook l;
    l.id = id;
    l.name = QString::fromUtf16(name);
    l.smartDocking = smartDocking;
    l.xpTabs = xpTabs;
    l.window = QColor(window);
    l.barTop = QColor(barTop);
    l.barBottom = QColor(barBottom);
    l.barText = QColor(barText);
    l.border = QColor(border);
    l.menuBack = QColor(menuBack);
    l.select = QColor(select);
    l.selectBorder = QColor(selectBorder);
    l.clientBack = QColor(clientBack);
    l.tabActive = QColor(tabActive);
    l.tabInactive = QColor(tabInactive);
    return l;
}

const std::vector<VisualLook> &looks()
{
    // id, name, smart docking, XP tabs, window, bar top, bar bottom, bar text, border,
    // menu back, selection, selection border, client area, active tab, inactive tab
    static const std::vector<VisualLook> all = {
        makeLook(205, u"Windows 2000", false, false, "#d4d0c8", "#d4d0c8", "#d4d0c8",
                 "#000000", "#808080", "#d4d0c8", "#0a246a", "#0a246a", "#808080", "#d4d0c8",
                 "#c0bcb4"),
        makeLook(206, u"Office XP", false, false, "#ece9d8", "#f7f6f1", "#e8e6dc", "#000000",
                 "#a7a6aa", "#fcfcf9", "#b6bdd2", "#0a246a", "#808080", "#ffffff", "#e8e6dc"),
        makeLook(207, u"Windows XP", false, true, "#ece9d8", "#fdfdfb", "#e3e0d1", "#000000",
                 "#aca899", "#ffffff", "#316ac5", "#316ac5", "#808080", "#ffffff", "#ece9d8"),
        makeLook(208, u"Office 2003", true, false, "#dfe9f5", "#e3efff", "#87ade4", "#000000",
                 "#6a8ccb", "#f6f6f6", "#ffeec2", "#000080", "#abb6cb", "#ffffff", "#c3daf9"),
        makeLook(209, u"Visual Studio 2005", true, false, "#ece9d8", "#fafaf8", "#dcd8c8",
                 "#000000", "#aca899", "#fcfcf9", "#c1d2ee", "#316ac5", "#808080", "#ffffff",
                 "#e5e2d6"),
        makeLook(210, u"Visual Studio 2008", true, false, "#e9ecf1", "#f7f8fb", "#cfd6e5",
                 "#000000", "#9aa6bf", "#f5f6f7", "#c1d2ee", "#3169c6", "#a3aec4", "#ffffff",
                 "#dde3ee"),
        makeLook(215, u"Office 2007 蓝色样式", true, false, "#d6e5f5", "#e3efff", "#afd2ff",
                 "#15428b", "#8db2e3", "#fafafa", "#ffe18e", "#ffbd69", "#6591cd", "#ffffff",
                 "#c4ddff"),
        makeLook(216, u"Office 2007 黑色样式", true, false, "#d3d3d3", "#5c5c5c", "#3b3b3b",
                 "#ffffff", "#262626", "#fafafa", "#ffd96e", "#ffbd69", "#2f2f2f", "#e4e4e4",
                 "#8e8e8e"),
        makeLook(217, u"Office 2007 银色样式", true, false, "#e3e6ec", "#f2f4f7", "#c6cbd5",
                 "#4c535c", "#a5acb5", "#fafafa", "#ffe18e", "#ffbd69", "#a6abb2", "#ffffff",
                 "#d5d9e0"),
        makeLook(218, u"Office 2007 水绿色样式", true, false, "#dfe8ee", "#edf3f7", "#b6ccd8",
                 "#3d5a6c", "#98b3c2", "#fafafa", "#ffe18e", "#ffbd69", "#8fa9b9", "#ffffff",
                 "#cddbe4"),
        makeLook(219, u"Windows 7", true, false, "#f0f0f0", "#f9fbfe", "#dce6f4", "#000000",
                 "#a0afc3", "#f5f5f5", "#d8e6f2", "#7da2ce", "#ababab", "#ffffff", "#e2e9f3"),
    };
    return all;
}

// The Office 2007 style that 211 to 214 stand for: the last of 215 to 218 chosen.
int g_office2007Style = ID_VIEW_APPLOOK_OFF_2007_BLUE;

QString css(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

bool IsLookId(int id)
{
    return id >= ID_VIEW_APPLOOK_FIRST && id <= ID_VIEW_APPLOOK_LAST;
}

const VisualLook &LookById(int id)
{
    if (id >= 211 && id <= 214)
        id = g_office2007Style;
    for (const VisualLook &l : looks()) {
        if (l.id == id)
            return l;
    }
    for (const VisualLook &l : looks()) {
        if (l.id == DEFAULT_APPLICATION_LOOK)
            return l;
    }
    return looks().front();
}

QPalette LookPalette(const VisualLook &look)
{
    // One Fusion style object for the standard palette, owned by the application.
    static QStyle *fusion = [] {
        QStyle *style = QStyleFactory::create(QStringLiteral("Fusion"));
        if (style)
            style->setParent(qApp);
        return style;
    }();
    QPalette p = fusion ? fusion->standardPalette() : QPalette();
    p.setColor(QPalette::Window, look.window);
    p.setColor(QPalette::Button, look.window);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, look.window.lighter(106));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    const bool darkSelection = look.select.lightness() < 128;
    p.setColor(QPalette::Highlight, darkSelection ? look.select : look.selectBorder);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor("#ffffe1"));
    p.setColor(QPalette::ToolTipText, Qt::black);
    return p;
}

QString LookStyleSheet(const VisualLook &l)
{
    const QString bar = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, "
                                       "stop:1 %2)")
                            .arg(css(l.barTop), css(l.barBottom));
    const QString selText = l.select.lightness() < 128 ? QStringLiteral("#ffffff")
                                                       : QStringLiteral("#000000");
    QString s;
    s += QStringLiteral("QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; }\n")
             .arg(bar, css(l.barText), css(l.border));
    s += QStringLiteral("QMenuBar::item { padding: 3px 9px; background: transparent; }\n");
    s += QStringLiteral("QMenuBar::item:selected, QMenuBar::item:pressed { background: %1; "
                        "color: %2; border: 1px solid %3; }\n")
             .arg(css(l.select), selText, css(l.selectBorder));
    s += QStringLiteral("QMenu { background: %1; color: #000000; border: 1px solid %2; }\n")
             .arg(css(l.menuBack), css(l.border));
    s += QStringLiteral("QMenu::item { padding: 4px 22px 4px 26px; }\n");
    s += QStringLiteral("QMenu::item:selected { background: %1; color: %2; }\n")
             .arg(css(l.select), selText);
    s += QStringLiteral("QMenu::item:disabled { color: #8d8d8d; }\n");
    s += QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 3px 6px 3px "
                        "26px; }\n")
             .arg(css(l.border));
    s += QStringLiteral("QToolBar { background: %1; border: 1px solid %2; spacing: 1px; "
                        "padding: 1px; }\n")
             .arg(bar, css(l.border));
    s += QStringLiteral("QToolBar::separator { background: %1; width: 1px; margin: 3px 3px; }\n")
             .arg(css(l.border));
    s += QStringLiteral("QToolBar QToolButton { color: %1; padding: 2px; border: 1px solid "
                        "transparent; }\n")
             .arg(css(l.barText));
    s += QStringLiteral("QToolBar QToolButton:hover { background: %1; color: %2; border: 1px "
                        "solid %3; }\n")
             .arg(css(l.select), selText, css(l.selectBorder));
    s += QStringLiteral("QToolBar QToolButton:disabled { color: #9a9a9a; }\n");
    s += QStringLiteral("QStatusBar { background: %1; color: %2; border-top: 1px solid %3; }\n")
             .arg(bar, css(l.barText), css(l.border));
    s += QStringLiteral("QStatusBar QLabel { color: %1; padding: 0px 6px; }\n")
             .arg(css(l.barText));
    s += QStringLiteral("QStatusBar QLabel:disabled { color: %1; }\n")
             .arg(css(l.barText.lightness() < 128 ? l.border : l.barBottom.darker(140)));
    s += QStringLiteral("QMdiArea QTabBar::tab { background: %1; color: #000000; border: 1px "
                        "solid %2; padding: 4px 14px; margin-right: 1px; }\n")
             .arg(css(l.tabInactive), css(l.border));
    s += QStringLiteral("QMdiArea QTabBar::tab:selected { background: %1; border-bottom-color: "
                        "%1; }\n")
             .arg(css(l.tabActive));
    return s;
}

void InstallLook(int id, QMainWindow *frame)
{
    if (id >= ID_VIEW_APPLOOK_OFF_2007_BLUE && id <= ID_VIEW_APPLOOK_OFF_2007_AQUA)
        g_office2007Style = id;
    const VisualLook &look = LookById(id);

    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(LookPalette(look));
    if (!frame)
        return;

    frame->setStyleSheet(LookStyleSheet(look));
    QMainWindow::DockOptions options = QMainWindow::AllowTabbedDocks;
    if (look.smartDocking)
        options |= QMainWindow::AnimatedDocks;
    frame->setDockOptions(options);
    if (auto *mdi = qobject_cast<QMdiArea *>(frame->centralWidget())) {
        mdi->setBackground(look.clientBack);
        mdi->setTabShape(look.xpTabs ? QTabWidget::Triangular : QTabWidget::Rounded);
    }
    frame->update();
    for (QWidget *child : frame->findChildren<QWidget *>())
        child->update();
}
