#include "datectrl.h"

#include "Messages.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QTextCharFormat>

datectrl::datectrl(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("datectrl"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(260, 200);
    // Month and day names as the program's users read them; set before the calendar is made,
    // which lays out its first page by the locale's first day of the week.
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QString::number(IDC_CALENDAR));
    m_calendar->setGeometry(rect());
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateEditEnabled(false);
    m_calendar->setGridVisible(false);
    connect(m_calendar, &QCalendarWidget::clicked, this, &datectrl::OnCalendarSelect);
    // The keys reach the calendar's inner view first.
    m_calendar->installEventFilter(this);
    for (QWidget *child : m_calendar->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool datectrl::Create(QWidget *parent)
{
    QWidget *window = parent ? parent : m_owner.data();
    if (window != parentWidget())
        setParent(window, windowFlags());
    hide();
    OnInitDialog();
    return true;
}

void datectrl::OnInitDialog()
{
    m_calendar->setFocus(Qt::OtherFocusReason);
}

void datectrl::OnCalendarSelect()
{
    const QDate d = m_calendar->selectedDate();
    post(QString::asprintf("%i/%i/%i", d.year(), d.month(), d.day()));
}

void datectrl::OnCalendarEnter()
{
    const QDate d = m_calendar->selectedDate();
    post(QString::asprintf("%i/%02i/%02i", d.year(), d.month(), d.day()));
}

void datectrl::post(const QString &text)
{
    m_text = text;
    PostFormAction(m_owner, m_cellMode ? int(FA_CELL_PICKED) : int(PICK_DATE), m_text);
    close();
}

bool datectrl::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    const QDate selected = m_calendar->selectedDate();
    int days = 0;
    switch (static_cast<QKeyEvent *>(e)->key()) {
    case Qt::Key_Left: days = -1; break;
    case Qt::Key_Right: days = 1; break;
    case Qt::Key_Up: days = -7; break;
    case Qt::Key_Down: days = 7; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnCalendarEnter();
        return true;
    default:
        return QDialog::eventFilter(watched, e);
    }
    // The calendar would move the selection once more on the same key: it does not get it.
    m_calendar->setSelectedDate(selected.addDays(days));
    return true;
}

bool datectrl::event(QEvent *e)
{
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::WindowDeactivate && isVisible())
        close();
    return handled;
}

void datectrl::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Shown by the owner, the pop-up takes the keyboard at once: its loss closes it.
    if (visible) {
        activateWindow();
        m_calendar->setFocus(Qt::ActiveWindowFocusReason);
    }
}
