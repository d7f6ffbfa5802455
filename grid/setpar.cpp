/*
 * Turns clicks on the lower list into an ordered list of captions in the upper one. The
 * constructor builds both trees, fills the lower one from the column table and starts listening to
 * the application's focus changes. Clicks then edit the two lists, and the focus change that
 * counts as leaving them writes the result through Commit, which works once.
 */
#include "setpar.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// 107 by 241 dialog units.
constexpr int kWidth = 170;
constexpr int kHeight = 400;
const QColor kTextColour(0, 0, 255);

QTreeWidget *makeTree(int id, QWidget *parent)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QString::number(id));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setDragEnabled(false);
    tree->setStyleSheet(QStringLiteral("QTreeWidget { color: rgb(0, 0, 255); }"));
    return tree;
}

} // namespace

setpar::setpar(int mode, const GridColumnTable &columns, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_columns(columns)
{
    // The widget is still hidden here, so Qt holds the resize event back until it is shown, when
    // resizeEvent finds both trees built.
    resize(kWidth, kHeight);
    setAutoFillBackground(true);
    m_chosen = makeTree(IDC_CHOSEN, this);
    m_available = makeTree(IDC_AVAILABLE, this);
    setTabOrder(m_chosen, m_available);
    // The click on the list decides the tick itself, on the box and on the caption alike.
    connect(m_available, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem *item) { OnClickAvailable(item); });
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &setpar::focusChanged);
    OnInitDialog();
}

setpar::~setpar()
{
    // A focus change while the base destructor removes the trees would otherwise reach
    // focusChanged on a half-destroyed panel.
    disconnect(m_focusConnection);
}

QString setpar::FormIni() const
{
    return m_name + QString::number(m_tab) + QString::number(m_page);
}

void setpar::OnInitDialog()
{
    for (const GridColumnRecord &column : m_columns) {
        if (!OfferedForChoice(column, m_mode))
            continue;
        auto *item = new QTreeWidgetItem(m_available, QStringList{column.caption});
        // Without ItemIsUserCheckable the view does not toggle the box itself, which would undo
        // what OnClickAvailable has just set.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(0, Qt::Unchecked);
        item->setForeground(0, kTextColour);
    }
    m_available->expandAll();
    m_chosen->setFocus();
}

void setpar::OnClickAvailable(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_available->setCurrentItem(item);
    const QString text = item->text(0);
    m_clicked = text;
    if (item->checkState(0) == Qt::Checked) {
        const QList<QTreeWidgetItem *> same = m_chosen->findItems(text, Qt::MatchExactly);
        if (!same.isEmpty())
            delete same.first();
        item->setCheckState(0, Qt::Unchecked);
    } else if (m_chosen->topLevelItemCount() < COLUMN_CHOICE_MAX) {
        auto *entry = new QTreeWidgetItem(m_chosen, QStringList{text});
        entry->setForeground(0, kTextColour);
        item->setCheckState(0, Qt::Checked);
    }
}

// The captions come in the order of ticking: with A, B, C chosen, unticking and reticking A gives
// B, C, A.
QStringList setpar::Chosen() const
{
    QStringList texts;
    for (int i = 0; i < m_chosen->topLevelItemCount(); ++i)
        texts << m_chosen->topLevelItem(i)->text(0);
    return texts;
}

void setpar::Commit(bool fromChosenList)
{
    if (m_committed)
        return;
    // Set before hide(), which can move the focus and bring focusChanged back in here.
    m_committed = true;
    WriteColumnChoice(FormIni(), m_columns, Chosen(), m_mode, fromChosenList);
    hide();
}

void setpar::focusChanged(QWidget *old, QWidget *now)
{
    const auto in = [](QWidget *w, QWidget *tree) {
        return w && (w == tree || tree->isAncestorOf(w));
    };
    // Going from the chosen list to the columns on offer keeps the panel open, while the way back
    // writes and hides it. A null now also counts as leaving.
    if (m_committed || !isVisible() || in(now, m_available))
        return;
    if (in(old, m_chosen) && !in(now, m_chosen))
        Commit(true);
    else if (in(old, m_available) && !in(now, m_available))
        Commit(false);
}

void setpar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QRect r = rect();
    const int h = r.height();
    // At a height of 400 the chosen list ends at 120 and the other starts at 140, a gap of 20.
    const int chosenBottom = int(0.3 * h);
    const int availableTop = int(h - 0.65 * h);
    m_chosen->setGeometry(0, 0, r.width(), chosenBottom);
    m_available->setGeometry(0, availableTop, r.width(), h - availableTop);
}
