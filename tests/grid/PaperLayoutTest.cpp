// The paper of the document forms centred in panes wider than, as wide as and narrower than
// it, on real widgets: a plain pane (the stock document never scrolls) and a scroll area (the
// purchase order scrolls).

#include "grid/PaperLayout.h"

#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QWidget *control(QWidget *parent, int id, const QRect &geometry)
{
    auto *w = new QLabel(parent);
    w->setObjectName(QString::number(id));
    w->setGeometry(geometry);
    return w;
}

struct Paper
{
    const char *form;
    int paperId;
    QRect paper; // the frame as the template places it
    int valueId;
    QRect value; // a control on the paper
};

// The paper frames of the two templates at 1.5 x 1.625 pixels a dialog unit.
const Paper kStock{"stock document", 1331, QRect(33, 0, 780, 476), 1091, QRect(600, 80, 120, 20)};
const Paper kOrder{"purchase order", 1072, QRect(44, 0, 725, 759), 1091, QRect(500, 90, 110, 20)};

TEST(CenterPaper, MovesThePaperAndItsControlsToTheMiddle)
{
    const struct
    {
        const char *name;
        const Paper &form;
        int paneWidth;
        int paperLeft; // after centring
    } cases[] = {
        {"stock, pane wider", kStock, 1000, 110},
        {"stock, pane as wide", kStock, 780, 0},
        {"stock, pane narrower", kStock, 700, -40},
        {"stock, odd difference truncated towards zero", kStock, 777, -1},
        {"order, pane wider", kOrder, 900, 87},
        {"order, pane as wide", kOrder, 725, 0},
        {"order, pane narrower", kOrder, 600, -62},
    };
    for (const auto &c : cases) {
        QWidget view;
        view.resize(c.paneWidth, 500);
        QWidget *paper = control(&view, c.form.paperId, c.form.paper);
        QWidget *value = control(&view, c.form.valueId, c.form.value);
        QWidget *unlisted = control(&view, 1364, QRect(5, 5, 50, 20));

        CenterPaper(&view, {c.form.paperId, c.form.valueId, 9999});

        const int dx = c.paperLeft - c.form.paper.left();
        EXPECT_EQ(paper->geometry(), c.form.paper.translated(c.paperLeft - c.form.paper.left(), 0))
            << c.name;
        EXPECT_EQ(value->geometry(), c.form.value.translated(dx, 0)) << c.name;
        EXPECT_EQ(unlisted->geometry(), QRect(5, 5, 50, 20)) << c.name << ": not on the list";

        // A second resize to the same width leaves everything where it is.
        CenterPaper(&view, {c.form.paperId, c.form.valueId});
        EXPECT_EQ(paper->x(), c.paperLeft) << c.name << ": centred again";
    }
}

TEST(CenterPaper, AScrollViewCentresInItsViewport)
{
    QScrollArea view;
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *surface = new QWidget;
    surface->resize(1200, 800);
    QWidget *paper = control(surface, kOrder.paperId, kOrder.paper);
    QWidget *value = control(surface, kOrder.valueId, kOrder.value);
    view.setWidget(surface);
    view.resize(900, 500);
    view.show();
    ASSERT_EQ(view.viewport()->width(), 900);

    CenterPaper(&view, {kOrder.paperId, kOrder.valueId});

    EXPECT_EQ(paper->x(), 87);
    EXPECT_EQ(value->x() - paper->x(), kOrder.value.left() - kOrder.paper.left());
}

TEST(CenterPaper, APaneWithoutItsPaperIsLeftAlone)
{
    QWidget view;
    view.resize(1000, 500);
    QWidget *value = control(&view, 1091, QRect(600, 80, 120, 20));

    CenterPaper(&view, {1331, 1091});
    CenterPaper(&view, {});
    CenterPaper(nullptr, {1331});

    EXPECT_EQ(value->geometry(), QRect(600, 80, 120, 20));
}

TEST(ShiftDlgItem, MovesOnlyHorizontallyAndFindsNestedControls)
{
    QWidget window;
    window.resize(800, 600);
    auto *group = new QWidget(&window);
    group->setGeometry(100, 50, 400, 300);
    QWidget *nested = control(group, 1020, QRect(10, 20, 80, 22));

    ShiftDlgItem(&window, -30, 1020);
    EXPECT_EQ(nested->geometry(), QRect(-20, 20, 80, 22));

    ShiftDlgItem(&window, 25, 4711); // no such control
    ShiftDlgItem(nullptr, 25, 1020);
    EXPECT_EQ(nested->geometry(), QRect(-20, 20, 80, 22));
}

} // namespace
