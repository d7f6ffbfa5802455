/*
 * Offers date, date-range, month and month-range selectors in one pane and hands the chosen texts
 * to the parent frame. The constructor makes the controls of all kinds hidden; OnInitialUpdate
 * then finds the frame and the kind, and the set-up shows and places the controls of that kind. A
 * closed calendar or list, or Enter, leads to ApplyDates, which writes the frame's texts first and
 * then posts an action to one of the screen's grid panes. Month lists are refilled from the
 * database at each drop-down. Until the frame is known, the handlers that write to it return at
 * once.
 */
#include "Sdateform.h"

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "DbHelpers.h"
#include "DbShared.h"
#include "DropdownCombo.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"

#include "grid/comsele.h"

#include "ado/Ado.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>

#include <functional>

namespace {

const QString kFirstMonthInvalid = QStringLiteral("起始月份不是有效日期。");
const QString kFirstMonthSql = QStringLiteral("select chna from contrast where nober=77");
// Serves both as the pickers' display format and as the form of the frame's texts, so
// OnPickerCloseUp can compare the two as plain strings.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kMonthFormat = QStringLiteral("yyyy-MM");

// The controls of dialog 314 with their template texts and sizes; every one starts hidden.
struct ControlSpec {
    int id;
    const char *text;
    int width;
};
const ControlSpec kLabels[] = {
    {Sdateform::IDC_TITLE, "月份", 56},
    {Sdateform::IDC_FROM_LABEL, "起始时间", 56},
    {Sdateform::IDC_TO_LABEL, "终止时间", 56},
    {Sdateform::IDC_SELECTOR, "时间选择器", 70},
};
constexpr int kPickers[] = {Sdateform::IDC_DATE, Sdateform::IDC_DATE_FROM, Sdateform::IDC_DATE_TO};
constexpr int kMonthLists[] = {Sdateform::IDC_MONTH, Sdateform::IDC_MONTH_FROM,
                               Sdateform::IDC_MONTH_TO};
constexpr int kLabelHeight = 16;
constexpr int kControlHeight = 22;
constexpr int kControlWidth = 100;

// A month list: filled just before its list drops down, and telling when the list has
// closed, after a choice made in it has become the current entry.
class MonthCombo : public DropdownCombo
{
public:
    MonthCombo(std::function<void()> onDropdown, std::function<void()> onCloseUp,
               QWidget *parent)
        : DropdownCombo(std::move(onDropdown), parent), m_onCloseUp(std::move(onCloseUp))
    {
    }
    void hidePopup() override
    {
        // Has to be read before the base class hides the list; afterwards the view is no longer
        // visible and the close-up would go unreported.
        const bool wasShown = view()->isVisible();
        QComboBox::hidePopup();
        // A click on an entry hides the list before the entry is made current.
        if (wasShown)
            QMetaObject::invokeMethod(this, m_onCloseUp, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_onCloseUp;
};

// The first step date of month list id for the text kept in row 77; invalid when it is no date.
QDate firstStepDate(int id, const QString &firstMonth)
{
    // "0" stands for no stored first month and gives a fixed start; any other text has to parse as
    // a date, or the result is invalid and callers must check it.
    if (firstMonth == QLatin1String("0"))
        return id == Sdateform::IDC_MONTH ? QDate(2012, 1, 1) : QDate(2011, 1, 1);
    return comsele::TextToDate(firstMonth);
}

QWidget *mainFrameWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (dynamic_cast<CMainFrame *>(w))
            return w;
    }
    return nullptr;
}

} // namespace

// The column alias maxdate is the name FillMonthList reads, so a replacement query that is meant
// to succeed must keep it.
QString Sdateform::s_serverTimeSql = QStringLiteral("select getdate() as maxdate ");

Sdateform::Sdateform(QWidget *parent) : FormPane(parent)
{
    for (const ControlSpec &c : kLabels) {
        auto *l = new QLabel(QString::fromUtf8(c.text), this);
        // The id as object name is the key by which label, picker, monthList and showControls find
        // a control again.
        l->setObjectName(QString::number(c.id));
        l->resize(c.width, kLabelHeight);
        l->hide();
    }
    for (int id : kPickers) {
        auto *p = new QDateEdit(this);
        p->setObjectName(QString::number(id));
        // Must come before calendarWidget() below, which returns null while the calendar popup is
        // off.
        p->setCalendarPopup(true);
        p->resize(kControlWidth, kControlHeight);
        p->hide();
        p->installEventFilter(this);
        // The calendar is a window of its own: its showing and hiding are watched there.
        QWidget *popup = p->calendarWidget()->window();
        // This property tells eventFilter that an event comes from a calendar window and which
        // picker it belongs to; the controls themselves do not carry it.
        popup->setProperty("pickerId", id);
        popup->installEventFilter(this);
    }
    for (int id : kMonthLists) {
        auto *m = new MonthCombo([this, id] { FillMonthList(id); },
                                 [this, id] { OnMonthCloseUp(id); }, this);
        m->setObjectName(QString::number(id));
        m->setEditable(true);
        // Typed text does not become an entry, and the frame's texts are taken from the current
        // entry, not from the edit field.
        m->setInsertPolicy(QComboBox::NoInsert);
        m->setDuplicatesEnabled(true);
        m->resize(kControlWidth, kControlHeight);
        m->hide();
        m->installEventFilter(this);
    }
    // resizeEvent lays out only once this is set, because layOutControls uses the controls without
    // checking for null.
    m_controlsMade = true;
    // Acts when the focus enters from outside the pane, not when it moves between two of its
    // controls. Passing this as context ends the connection with the pane.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const auto inPane = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
        if (inPane(now) && !inPane(old))
            OnSetFocus();
    });
}

QLabel *Sdateform::label(int id) const
{
    // Searches direct children only, so widgets inside the pickers and combo boxes cannot match.
    // The result is null for an id of another control type.
    return findChild<QLabel *>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QDateEdit *Sdateform::picker(int id) const
{
    return findChild<QDateEdit *>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QComboBox *Sdateform::monthList(int id) const
{
    return findChild<QComboBox *>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void Sdateform::OnInitialUpdate()
{
    m_frame = parentFrame();
    bool ok = false;
    const int kind = m_frame ? m_frame->m_dateKind.trimmed().toInt(&ok) : 0;
    // Text that is no number gives kind 0, which shows nothing: " 2 " becomes 2, "abc" becomes 0.
    m_kind = ok ? kind : 0;
    for (int id : kPickers)
        picker(id)->setDisplayFormat(kDateFormat);
    SetUpDateControls();
}

void Sdateform::showControls(std::initializer_list<int> ids)
{
    // Each id must be one the constructor made, since the result of the search is used unchecked.
    for (int id : ids)
        findChild<QWidget *>(QString::number(id), Qt::FindDirectChildrenOnly)->show();
}

void Sdateform::SetUpDateControls()
{
    if (!m_frame)
        return;
    CChildFrame &f = *m_frame;
    switch (m_kind) {
    case 1:
        label(IDC_TITLE)->setText(f.m_dateTitle);
        showControls({IDC_TITLE, IDC_DATE});
        // Setting the date here posts nothing: ApplyDates is reached from the calendar's closing
        // or from Enter, not from a change of value.
        picker(IDC_DATE)->setDate(QDate::currentDate());
        f.m_date = picker(IDC_DATE)->date().toString(kDateFormat);
        f.m_dateFrom.clear();
        f.m_dateTo.clear();
        break;
    case 2: {
        showControls({IDC_FROM_LABEL, IDC_TO_LABEL, IDC_DATE_FROM, IDC_DATE_TO});
        const QDate today = QDate::currentDate();
        // Thirty days back, not a calendar month: for 2024-03-31 the range starts on 2024-03-01.
        picker(IDC_DATE_FROM)->setDate(today.addDays(-30));
        picker(IDC_DATE_TO)->setDate(today);
        f.m_dateFrom = picker(IDC_DATE_FROM)->date().toString(kDateFormat);
        f.m_dateTo = picker(IDC_DATE_TO)->date().toString(kDateFormat);
        f.m_date.clear();
        break;
    }
    case 3:
        label(IDC_TITLE)->setText(f.m_dateTitle);
        showControls({IDC_TITLE, IDC_MONTH});
        // The month list is still empty here, so the frame's month stays empty until the user
        // chooses one.
        f.m_date.clear();
        f.m_dateFrom.clear();
        f.m_dateTo.clear();
        break;
    case 4: {
        showControls({IDC_FROM_LABEL, IDC_TO_LABEL, IDC_MONTH_FROM, IDC_MONTH_TO});
        // GetServerDate ends the program when the server cannot be asked.
        const QString month = GetServerDate().left(7);
        for (int id : {IDC_MONTH_FROM, IDC_MONTH_TO}) {
            QComboBox *list = monthList(id);
            list->clear();
            // One current entry lets both lists show a month before their first drop-down, which
            // replaces it with the full list.
            list->addItem(month);
            list->setCurrentIndex(0);
        }
        f.m_dateFrom = month;
        f.m_dateTo = month;
        f.m_date.clear();
        break;
    }
    default:
        break;
    }
    // Needed after the kind is known: resize events that came while the kind was 0 placed nothing.
    layOutControls();
    update();
}

std::optional<QStringList> Sdateform::MonthEntries(int id, const QString &firstMonth,
                                                   const QDateTime &serverNow)
{
    const QDate start = firstStepDate(id, firstMonth);
    if (!start.isValid())
        return std::nullopt;
    // The step dates fall at midnight, so a step on the end's own day is not later than it.
    return comsele::MonthList(start, serverNow.addDays(90).date());
}

void Sdateform::FillMonthList(int id)
{
    QComboBox *list = monthList(id);
    // Emptied before the reads, so each early return below leaves an empty list. The earlier
    // choice is lost here as well, but the frame keeps its text.
    list->clear();
    list->clearEditText();

    // Both reads use a record set of their own, so that a drop-down never closes the shared
    // one under another operation.
    QString firstMonth;
    QDateTime serverNow;
    bool serverFailed = false;
    {
        // The lock ends with this block, so that the message box below does not hold the shared
        // connection while it waits for the user.
        auto lock = LockSharedConnection();
        try {
            auto rs = ado::Recordset::create();
            rs->Open(kFirstMonthSql, g_connection);
            // Both flags true mean that the query found no row; firstMonth then stays empty.
            if (!(rs->BOF() && rs->EndOfFile()))
                firstMonth = VariantToText(rs->Fields().Item(QStringLiteral("chna")).Value());
            rs->Close();
        } catch (const ado::Error &) {
            // No first month: reported below as a text that is no date.
        }
    }
    if (!firstStepDate(id, firstMonth).isValid()) {
        AfxMessageBox(kFirstMonthInvalid);
        return;
    }
    {
        auto lock = LockSharedConnection();
        try {
            auto rs = ado::Recordset::create();
            rs->Open(s_serverTimeSql, g_connection);
            bool ok = false;
            serverNow = rs->Fields().Item(QStringLiteral("maxdate")).Value().toDateTime(&ok);
            rs->Close();
            // A value that is no valid time counts as a failed read, just like a database error.
            serverFailed = !ok || !serverNow.isValid();
        } catch (const ado::Error &) {
            serverFailed = true;
        }
    }
    // The failure is carried out of the block in a flag so that it is reported after the lock is
    // released.
    if (serverFailed) {
        AfxMessageBox(DB_ERROR_AGAIN);
        WriteErrorText(s_serverTimeSql);
        return;
    }
    // MonthEntries makes the same check of the first month that was passed above, so it has a
    // value here.
    list->addItems(*MonthEntries(id, firstMonth, serverNow));
    // A list that was empty makes its first entry current; nothing is chosen by filling.
    list->setCurrentIndex(-1);
    list->clearEditText();
}

QString Sdateform::chosenText(const QComboBox *list)
{
    return list->currentIndex() >= 0 ? list->itemText(list->currentIndex()) : QString();
}

void Sdateform::OnMonthCloseUp(int id)
{
    // Filling leaves no current entry, so a list closed without a choice ends here and the frame
    // keeps its former month.
    if (!m_frame || monthList(id)->currentIndex() < 0)
        return;
    const QString chosen = chosenText(monthList(id));
    // Choosing the same month again in a range list reloads nothing. The single month list is not
    // compared: a choice there is applied even when unchanged.
    if ((id == IDC_MONTH_FROM && chosen == m_frame->m_dateFrom)
        || (id == IDC_MONTH_TO && chosen == m_frame->m_dateTo))
        return;
    ApplyDates();
}

// Needs m_frame to be set. The pointer leads into the frame itself, and the default case serves
// IDC_DATE_TO.
QString *Sdateform::frameTextOf(int pickerId) const
{
    switch (pickerId) {
    case IDC_DATE:
        return &m_frame->m_date;
    case IDC_DATE_FROM:
        return &m_frame->m_dateFrom;
    default:
        return &m_frame->m_dateTo;
    }
}

void Sdateform::OnPickerCloseUp(int id)
{
    if (!m_frame)
        return;
    // A calendar closed without a new date leaves the text equal, and no reload is posted.
    if (picker(id)->date().toString(kDateFormat) != *frameTextOf(id))
        ApplyDates();
}

void Sdateform::ApplyDates()
{
    if (!m_frame)
        return;
    CChildFrame &f = *m_frame;
    switch (m_kind) {
    case 1:
        f.m_date = picker(IDC_DATE)->date().toString(kDateFormat);
        f.m_dateFrom.clear();
        f.m_dateTo.clear();
        break;
    case 2:
        f.m_dateFrom = picker(IDC_DATE_FROM)->date().toString(kDateFormat);
        f.m_dateTo = picker(IDC_DATE_TO)->date().toString(kDateFormat);
        f.m_date.clear();
        break;
    case 3:
        // Without a current entry the frame's texts stay as they are, but the action below is
        // still posted.
        if (monthList(IDC_MONTH)->currentIndex() >= 0) {
            f.m_date = chosenText(monthList(IDC_MONTH));
            f.m_dateFrom.clear();
            f.m_dateTo.clear();
        }
        break;
    case 4:
        // Each end is taken separately: if only the start list has been refilled and left without
        // a choice, the start keeps its former text while the end is read from its list.
        if (monthList(IDC_MONTH_FROM)->currentIndex() >= 0)
            f.m_dateFrom = chosenText(monthList(IDC_MONTH_FROM));
        if (monthList(IDC_MONTH_TO)->currentIndex() >= 0)
            f.m_dateTo = chosenText(monthList(IDC_MONTH_TO));
        f.m_date.clear();
        break;
    default:
        break;
    }

    const QString screen = f.screenSettingsName();
    const QString message =
        GetIniString(screen, QStringLiteral("tree"), QStringLiteral("message"), QStringLiteral("10"));
    FormPane *target = nullptr;
    if (message == QLatin1String("10") || message == QLatin1String("11")
        || message == QLatin1String("12"))
        target = f.m_pane1;
    else if (message == QLatin1String("20") || message == QLatin1String("21")
             || message == QLatin1String("22"))
        target = f.m_pane2;
    if (!target)
        return;
    const bool screenShown = GetIniString(screen, QStringLiteral("grid"), QStringLiteral("screen"),
                                          QStringLiteral("yes"))
                             == QLatin1String("yes");
    // Comes after the frame's texts are written, so the target pane finds the new dates when it
    // handles the action.
    PostFormAction(target, screenShown ? FA_DATE_CHANGED : FA_LOAD_BLANK, qintptr(0));
}

bool Sdateform::eventFilter(QObject *watched, QEvent *e)
{
    // The calendar of a picker: dropped right-aligned under its picker; its hiding is the
    // picker's close-up, handled once the chosen date is in the picker.
    const QVariant pickerId = watched->property("pickerId");
    if (pickerId.isValid()) {
        auto *popup = static_cast<QWidget *>(watched);
        const int id = pickerId.toInt();
        if (e->type() == QEvent::Show) {
            QDateEdit *p = picker(id);
            const QPoint right = p->mapToGlobal(QPoint(p->width(), 0));
            // Right edges are aligned: with the picker's edge at screen x 800 and a calendar 250
            // wide, the calendar moves to x 550. Its height on the screen is kept.
            popup->move(right.x() - popup->width(), popup->y());
        } else if (e->type() == QEvent::Hide) {
            QMetaObject::invokeMethod(this, [this, id] { OnPickerCloseUp(id); },
                                      Qt::QueuedConnection);
        }
        // The event is only observed; the calendar still handles it itself.
        return false;
    }

    // Enter in a picker or in the month list applies the dates, even unchanged, and then
    // moves on as a Right arrow does.
    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        const int id = watched->objectName().toInt();
        // The two month-range lists are left out, so Enter in them goes on to the base class.
        const bool treated = id == IDC_DATE || id == IDC_DATE_FROM || id == IDC_DATE_TO
                             || id == IDC_MONTH;
        if (treated && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, key->modifiers(), QString(), false, 1);
            ApplyDates();
            // The sent key passes through this filter again; being no Enter, it falls through to
            // the base class instead of applying the dates twice.
            QCoreApplication::sendEvent(watched, &right);
            return true;
        }
    }
    return FormPane::eventFilter(watched, e);
}

void Sdateform::resizeEvent(QResizeEvent *e)
{
    FormPane::resizeEvent(e);
    if (m_controlsMade)
        layOutControls();
    update();
}

void Sdateform::layOutControls()
{
    const int w = width();
    const int h = height();
    // A control from 5 pixels right of its label to 10 pixels from the pane's right edge.
    const auto besideLabel = [w](QWidget *c, const QWidget *label, int bottom) {
        // With a pane 300 wide and a label 56 wide at x 2, the control starts at 63 and is 227
        // wide.
        const int left = label->x() + label->width() + 5;
        c->setGeometry(left, bottom - c->height(), w - 10 - left, c->height());
    };
    const auto placeLabel = [](QWidget *label, int left, int bottom) {
        label->move(left, bottom - label->height());
    };
    switch (m_kind) {
    case 1: {
        QLabel *title = label(IDC_TITLE);
        placeLabel(title, 10, h - 10);
        QDateEdit *date = picker(IDC_DATE);
        // Kind 1 leaves no gap after its label, and its picker ends 5 pixels lower than the label,
        // which roughly centres the taller picker on the label's line.
        const int left = title->x() + title->width();
        date->setGeometry(left, h - 5 - date->height(), w - 10 - left, date->height());
        break;
    }
    case 3:
        placeLabel(label(IDC_TITLE), 2, h - 15);
        besideLabel(monthList(IDC_MONTH), label(IDC_TITLE), h - 15);
        break;
    case 2:
    case 4: {
        // The cast gives both branches a common type, so one layout serves the date range and the
        // month range.
        QWidget *end = m_kind == 2 ? static_cast<QWidget *>(picker(IDC_DATE_TO))
                                   : monthList(IDC_MONTH_TO);
        QWidget *start = m_kind == 2 ? static_cast<QWidget *>(picker(IDC_DATE_FROM))
                                     : monthList(IDC_MONTH_FROM);
        placeLabel(label(IDC_TO_LABEL), 2, h - 15);
        besideLabel(end, label(IDC_TO_LABEL), h - 15);
        // The start row is derived from the end row, which must therefore be placed first. In a
        // pane 200 high the end control, 22 high, has its top at 163, and the start row's bottom
        // is at 163 - 40 = 123.
        const int startBottom = end->y() - h / 5;
        placeLabel(label(IDC_FROM_LABEL), 2, startBottom);
        besideLabel(start, label(IDC_FROM_LABEL), startBottom);
        break;
    }
    default:
        break;
    }
}

void Sdateform::OnSetFocus()
{
    auto *main = dynamic_cast<CMainFrame *>(mainFrameWindow());
    // Without a main frame or its toolbar there is nothing to reset.
    if (!main || !main->standardToolBar())
        return;
    const struct {
        int id;
        int image;
    } kDefaults[] = {{ID_FORM_SAVE, 4}, {ID_FORM_CANCEL, 5}, {ID_FORM_DELETE, 6}};
    for (QAction *a : main->standardToolBar()->actions()) {
        for (const auto &d : kDefaults) {
            // Buttons are matched by the command id in the action's data; actions with other ids
            // keep their icons.
            if (a->data().toInt() == d.id) {
                a->setIcon(main->standardImage(d.image));
                // Records the image number along with the icon, so the two must be changed
                // together.
                a->setProperty("imageIndex", d.image);
            }
        }
    }
}
