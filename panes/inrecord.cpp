/*
 * Runs an entry pane of six fields whose labels, list queries and layout come from the screen's
 * settings file. eventFilter receives the keys: Enter moves on, Ctrl+Enter opens a calendar or a
 * list of matches, and Enter in the quantity field saves. A picked value comes back through
 * OnFormAction with a code that names its field. SaveRecord hands the six texts to m_save, puts
 * the focus where the outcome says and, after a successful save, asks the frame's m_pane1 to
 * requery. The settings are found through m_frame, so OnInitialUpdate sets it before reading them.
 */
#include "inrecord.h"

#include "CChildFrame.h"
#include "DbHelpers.h"
#include "DbShared.h"
#include "DropdownCombo.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "inrecordsql.h"

#include "grid/datectrl.h"

#include "ado/Ado.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("inrecord");
const QString kDateLabel = QStringLiteral("日期");
const QString kBarcodeLabel = QStringLiteral("条码");
const QString kBadInitials = QStringLiteral("非法字符,请重新输入.");

// The default for com1ctrl. %cutext% stands for the typed text and %pk1% for the result of
// Pk1Condition: with 12 typed, it lists orders without a finish value whose gustorder or guestname
// contains 12.
const char *const kOrderListDefault =
    "select distinct gustorder from precprudview where %pk1% and finish is null and  "
    "gustorder<>'0000' and ( charindex('%cutext%',gustorder)>0 or  "
    "charindex('%cutext%',guestname)>0 ) order by gustorder ";
// isnull turns a null nuber into an empty text, so an empty job sheet field finds the steps whose
// nuber is null or empty instead of finding nothing.
const char *const kProcessListDefault =
    "select distinct procn from inputview where gustorder='%gor%' and isnull(nuber,'')='%nur%' "
    "and  charindex('%cutext%',procn)>0  order by procn  ";
const char *const kJobSheetListDefault =
    "select distinct pronu from inputview where gustorder='%gor%'  and  "
    "charindex('%cutext%',pronu)>0   order by pronu  ";

// The places of template 365's fields and labels, in pixels of our own: six rows of a label and
// its field, the two radio buttons below them.
constexpr int kLabelX = 12;
constexpr int kFieldX = 56;
constexpr int kTop = 12;
constexpr int kRowStep = 30;
constexpr int kFieldWidth = 150;
constexpr int kFieldHeight = 24;
// Below the six rows: 12 + 6 * 30 + 4 = 196.
constexpr int kRadioTop = kTop + 6 * kRowStep + 4;

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter; both must
// count.
bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// A swap of two fields' places, each keeping its size.
void swapPlaces(QWidget *a, QWidget *b)
{
    const QPoint pa = a->pos();
    a->move(b->pos());
    b->move(pa);
}

} // namespace

inrecord::inrecord(QWidget *parent) : FormPane(parent)
{
    auto makeEdit = [this](int id) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        return e;
    };
    auto makeCombo = [this](int id, void (inrecord::*onDropDown)()) {
        auto *c = new DropdownCombo([this, onDropDown] { (this->*onDropDown)(); }, this);
        c->setObjectName(QString::number(id));
        c->setEditable(true);
        // Keeps text that the user types and confirms from becoming a list entry, so the list
        // holds just what fillDropDown put there.
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    m_date = makeEdit(IDC_DATE);
    m_worker = makeEdit(IDC_WORKER);
    m_order = makeCombo(IDC_ORDER, &inrecord::OnOrderDropDown);
    m_jobSheet = makeCombo(IDC_JOBSHEET, &inrecord::OnJobSheetDropDown);
    m_process = makeCombo(IDC_PROCESS, &inrecord::OnProcessDropDown);
    // The drop-down may list each step as its number and name; the field keeps the number, as
    // it does for a step picked from the type-ahead list, since the save looks the step up by it.
    connect(m_process, &QComboBox::textActivated, this, [this](const QString &text) {
        m_process->setEditText(PickedText(PICK_PROCESS, text));
    });
    m_quantity = makeEdit(IDC_QUANTITY);
    const int labelIds[6] = {IDC_LABEL1, IDC_LABEL2, IDC_LABEL3,
                             IDC_LABEL4, IDC_LABEL5, IDC_LABEL6};
    QWidget *const fields[6] = {m_date, m_worker, m_order, m_jobSheet, m_process, m_quantity};
    for (int row = 0; row < 6; ++row) {
        m_labels[row] = new QLabel(this);
        m_labels[row]->setObjectName(QString::number(labelIds[row]));
        m_labels[row]->setGeometry(kLabelX, kTop + row * kRowStep + 4, kFieldX - kLabelX - 4,
                                   kFieldHeight - 4);
        fields[row]->setGeometry(kFieldX, kTop + row * kRowStep, kFieldWidth, kFieldHeight);
        fields[row]->installEventFilter(this);
        if (row > 0)
            setTabOrder(fields[row - 1], fields[row]);
    }
    // The edit inside a combo box gets the filter as well, so keys are caught whether the combo or
    // its edit is the focus widget; eventFilter acts only for the one that is.
    for (QComboBox *c : {static_cast<QComboBox *>(m_order), static_cast<QComboBox *>(m_jobSheet),
                         static_cast<QComboBox *>(m_process)})
        c->lineEdit()->installEventFilter(this);
    m_daily = new QRadioButton(this);
    m_daily->setObjectName(QString::number(IDC_DAILY));
    m_daily->setGeometry(kLabelX, kRadioTop, 100, kFieldHeight);
    m_flowCard = new QRadioButton(this);
    m_flowCard->setObjectName(QString::number(IDC_FLOWCARD));
    m_flowCard->setGeometry(kLabelX + 104, kRadioTop, 100, kFieldHeight);
    // Keeps the radio buttons out of the Tab order, so keyboard entry stays within the six fields.
    for (QRadioButton *r : {m_daily, m_flowCard})
        r->setFocusPolicy(Qt::ClickFocus);
    connect(m_flowCard, &QRadioButton::clicked, this, &inrecord::OnFlowCardMode);
    connect(m_daily, &QRadioButton::clicked, this, &inrecord::OnDailyMode);
    // The flags are passed again because setParent with a parent alone clears the window type. A
    // list embedded in the pane would be misplaced by showPickList, which works in global
    // coordinates.
    m_pickList.setParent(this, m_pickList.windowFlags());
}

QString inrecord::screenIni() const
{
    return m_frame ? m_frame->screenSettingsName() : QString();
}

// For plain settings. The list queries call GetIniString themselves because they need
// MacroTarget::Sql.
QString inrecord::setting(const QString &key, const QString &def) const
{
    return GetIniString(screenIni(), kSection, key, def);
}

void inrecord::OnInitialUpdate()
{
    m_frame = parentFrame();
    m_save.m_screenIni = screenIni();
    const QString kind = setting(QStringLiteral("isscreen"), QString());
    const bool barcode = kind == QLatin1String("yes");
    // Disabled fields are skipped by moveFocus, so in barcode mode Enter leads from the worker
    // straight to the quantity field.
    if (barcode) {
        m_order->setEnabled(false);
        m_jobSheet->setEnabled(false);
        m_process->setEnabled(false);
    }
    // The constructor placed the fields in arrangement 0, so state and labels start there as well;
    // ArrangeFields below switches both when fmode is 1.
    m_arrangement = 0;
    const QString texts[6] = {kDateLabel,
                              setting(QStringLiteral("per"), QStringLiteral("工号")),
                              setting(QStringLiteral("gustorder"), QString()),
                              setting(QStringLiteral("nuber"), QString()),
                              setting(QStringLiteral("proc"), QStringLiteral("工序")),
                              setting(QStringLiteral("vol"), QStringLiteral("数量"))};
    for (int row = 0; row < 6; ++row)
        m_labels[row]->setText(texts[row]);
    m_daily->setText(setting(QStringLiteral("radio1"), QStringLiteral("日报表模式")));
    m_flowCard->setText(setting(QStringLiteral("radio5"), QStringLiteral("流程卡模式")));
    // The radio button is then checked from m_arrangement, the layout really in place, not from
    // the setting. setChecked does not emit clicked, so neither mode handler runs and nothing is
    // written back.
    ArrangeFields();
    (m_arrangement == 0 ? m_daily : m_flowCard)->setChecked(true);
    // With "other" the user cannot switch the layout either, but all the fields stay enabled.
    if (barcode || kind == QLatin1String("other")) {
        m_daily->hide();
        m_flowCard->hide();
    }
    // Must follow ArrangeFields, which rewrites all six labels when it switches and would replace
    // this text.
    if (barcode)
        m_labels[5]->setText(kBarcodeLabel);
    // Read once here for FindWorkerByInitials, which passes the table to InitialsSql. These 27
    // entries come from cliuseinfo, not from the screen's own settings.
    for (int i = 0; i < 27; ++i)
        m_initials[i] = GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("chengl"),
                                     QStringLiteral("ch%1").arg(i), QStringLiteral("吖"));
    // Applies the barcode width of the quantity field at once; the null event tells resizeEvent
    // that there is no real resize to pass to the base class.
    resizeEvent(nullptr);
}

bool inrecord::onCommand(int)
{
    return false;
}

// Brings the layout in line with fmode. The swaps are relative to the present places, so
// m_arrangement must match them: running the same block twice would scramble the fields.
void inrecord::ArrangeFields()
{
    const QString mode = setting(QStringLiteral("fmode"), QStringLiteral("0"));
    const QString per = setting(QStringLiteral("per"), QStringLiteral("工号"));
    const QString order = setting(QStringLiteral("gustorder"), QString());
    const QString jobSheet = setting(QStringLiteral("nuber"), QString());
    const QString proc = setting(QStringLiteral("proc"), QStringLiteral("工序"));
    const QString vol = setting(QStringLiteral("vol"), QStringLiteral("数量"));
    QStringList labels;
    // Rows from the top start as date, worker, order, job sheet, process. The first two swaps give
    // order, job sheet, date, worker, process; the third gives order, job sheet, process, worker,
    // date; the last puts date before worker. Quantity stays in row 6.
    if (m_arrangement == 0 && mode == QLatin1String("1")) {
        swapPlaces(m_date, m_order);
        swapPlaces(m_worker, m_jobSheet);
        swapPlaces(m_date, m_process);
        swapPlaces(m_worker, m_date);
        labels = {order, jobSheet, proc, kDateLabel, per, vol};
        m_arrangement = 1;
    } else if (m_arrangement == 1 && mode == QLatin1String("0")) {
        // The way back: the four swaps lead from order, job sheet, process, date, worker to date,
        // worker, order, job sheet, process.
        swapPlaces(m_process, m_order);
        swapPlaces(m_jobSheet, m_date);
        swapPlaces(m_process, m_worker);
        swapPlaces(m_date, m_worker);
        labels = {kDateLabel, per, order, jobSheet, proc, vol};
        m_arrangement = 0;
    } else {
        // The layout already fits, or fmode is neither 0 nor 1: places and labels stay as they
        // are.
        return;
    }
    for (int row = 0; row < 6; ++row)
        m_labels[row]->setText(labels[row]);
}

void inrecord::OnFlowCardMode()
{
    // Written first, because ArrangeFields reads the mode back from the settings.
    WriteIniString(screenIni(), kSection, QStringLiteral("fmode"), QStringLiteral("1"));
    ArrangeFields();
}

void inrecord::OnDailyMode()
{
    WriteIniString(screenIni(), kSection, QStringLiteral("fmode"), QStringLiteral("0"));
    ArrangeFields();
}

void inrecord::resizeEvent(QResizeEvent *e)
{
    if (e)
        FormPane::resizeEvent(e);
    // Looked up again here because a resize can arrive before OnInitialUpdate has set the frame,
    // and the setting below is read through it.
    m_frame = parentFrame();
    if (setting(QStringLiteral("isscreen"), QString()) == QLatin1String("yes"))
        m_quantity->resize(qMax(0, width() - 20 - m_quantity->x()), m_quantity->height());
}

// None gives null, which focusField accepts and ignores, so a save outcome without a field leaves
// the focus alone.
QWidget *inrecord::field(EntryField f) const
{
    switch (f) {
    case EntryField::Date: return m_date;
    case EntryField::Worker: return m_worker;
    case EntryField::Order: return m_order;
    case EntryField::JobSheet: return m_jobSheet;
    case EntryField::Process: return m_process;
    case EntryField::Quantity: return m_quantity;
    case EntryField::None: break;
    }
    return nullptr;
}

QLabel *inrecord::label(int id) const
{
    for (QLabel *l : m_labels) {
        if (l->objectName() == QString::number(id))
            return l;
    }
    return nullptr;
}

// OtherFocusReason matters: a QLineEdit that gets the focus by Tab selects its text by itself,
// which would defeat select = false.
void inrecord::focusField(QWidget *w, bool select)
{
    if (!w)
        return;
    w->setFocus(Qt::OtherFocusReason);
    if (!select)
        return;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->lineEdit()->selectAll();
}

// Tab and Shift+Tab of the form: along the fields' tab order, within the pane.
void inrecord::moveFocus(bool forward)
{
    // This order is the same in both arrangements. In the flow card layout the Enter handlers
    // bridge the two places where it differs from the rows: process to date, and worker to
    // quantity.
    const QList<QWidget *> order = {m_date, m_worker, m_order, m_jobSheet, m_process, m_quantity};
    QWidget *focus = QApplication::focusWidget();
    qsizetype at = 0;
    // The focus may be on a combo's inner edit, hence the ancestor test. If it is on none of the
    // fields, the search starts from the date field.
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order[i] == focus || (focus && order[i]->isAncestorOf(focus)))
            at = i;
    }
    for (qsizetype step = 1; step <= order.size(); ++step) {
        // Adding the size keeps the sum from going negative: back from the date field, (0 - 1 + 6)
        // % 6 = 5, the quantity field. The sixth step returns to the starting field, so the loop
        // ends even when no other field can take the focus.
        const qsizetype i = (at + (forward ? step : -step) + order.size()) % order.size();
        if (order[i]->isEnabled() && order[i]->isVisible()) {
            focusField(order[i], true);
            return;
        }
    }
}

bool inrecord::eventFilter(QObject *watched, QEvent *e)
{
    // A key that a child ignores goes on to its parent, which may carry this filter too. Acting
    // only for the focus widget makes one key press count once.
    if (e->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
        return FormPane::eventFilter(watched, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    auto in = [watched](QWidget *w) {
        return watched == w || (w && w->isAncestorOf(qobject_cast<QWidget *>(watched)));
    };
    if (isEnter(k)) {
        // Ctrl+Enter saves as well. Shift+Enter does not: no handler below takes the quantity
        // field, so it just moves on, wrapping round to the first field.
        if (in(m_quantity) && !shift) {
            SaveRecord();
            return false;
        }
        // A handler returns true when it has dealt with the key, by opening something, moving the
        // focus or deciding to stay. The key then still reaches the field, as false is returned to
        // Qt. When it returns false, the focus moves on and the key is consumed.
        bool handled = false;
        if (in(m_worker))
            handled = FindWorkerByInitials(ctrl);
        else if (in(m_date))
            handled = OpenCalendar(ctrl);
        else if (in(m_order))
            handled = OpenOrderList(ctrl);
        else if (in(m_process))
            handled = OpenProcessList(ctrl);
        else if (in(m_jobSheet))
            handled = OpenJobSheetList(ctrl);
        if (handled)
            return false;
        moveFocus(true);
        return true;
    }
    if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
        // In the combo boxes too: the keys move between fields and never change the item.
        moveFocus(k->key() == Qt::Key_Down);
        return true;
    }
    return FormPane::eventFilter(watched, e);
}

// Ctrl+Enter looks the worker up by the typed initials. Plain Enter, or Ctrl+Enter in an empty
// field, moves on: to quantity in flow card mode, otherwise to the next field through moveFocus.
bool inrecord::FindWorkerByInitials(bool ctrl)
{
    const bool flowCard = setting(QStringLiteral("fmode"), QStringLiteral("0")) != u'0';
    const QString typed = m_worker->text().trimmed();
    if (!ctrl || typed.isEmpty()) {
        if (flowCard) {
            focusField(m_quantity, false);
            return true;
        }
        if (ctrl)
            focusField(m_worker, false);
        return false;
    }
    const QString sql = InitialsSql(typed, m_initials, g_branchCode);
    // An empty query is taken to mean that the text cannot be read as initials. Returning true
    // keeps the focus here for another try.
    if (sql.isEmpty()) {
        AfxMessageBox(kBadInitials);
        return true;
    }
    showPickList(m_worker, sql, 60, PICK_WORKER);
    return true;
}

bool inrecord::OpenCalendar(bool ctrl)
{
    if (!ctrl)
        return false;
    // One calendar at a time: the one still open goes (it frees itself once closed).
    if (m_calendar)
        m_calendar->close();
    auto *calendar = new datectrl(this);
    calendar->m_owner = this;
    calendar->m_cellMode = false;
    calendar->m_text.clear();
    calendar->Create(this);
    // Aligns the right edges: with the field's lower right corner at (500, 300) and a calendar 200
    // wide, it goes to (300, 300). The width is read after Create.
    const QPoint below = m_date->mapToGlobal(QPoint(m_date->width(), m_date->height()));
    calendar->move(below.x() - calendar->width(), below.y());
    m_calendar = calendar;
    calendar->show();
    return true;
}

// One list window serves the worker, order, process and job sheet fields, so it is hidden and set
// up anew for each use. The code is what OnFormAction later uses to find the field.
void inrecord::showPickList(QWidget *above, const QString &sql, int height, int code)
{
    m_pickList.hide();
    m_pickList.m_owner = this;
    m_pickList.m_cellMode = false;
    m_pickList.m_listSql = sql;
    m_pickList.m_resultCode = code;
    m_pickList.Create(this);
    const QPoint top = above->mapToGlobal(QPoint(0, 0));
    // The list stands on the field's top edge: for a field at y = 400 and a height of 200 it
    // covers 200 to 400.
    m_pickList.setGeometry(top.x(), top.y() - height, above->width(), height);
    m_pickList.show();
}

bool inrecord::OpenOrderList(bool ctrl)
{
    if (!ctrl)
        return false;
    const QString typed = m_order->currentText().trimmed();
    // Nothing to search for: the false result makes eventFilter go on to the next field, as plain
    // Enter does.
    if (typed.isEmpty()) {
        focusField(m_order, false);
        return false;
    }
    CloseSharedRecordset();
    const QString configured = GetIniString(screenIni(), kSection, QStringLiteral("com1ctrl"),
                                            QString::fromUtf8(kOrderListDefault),
                                            MacroTarget::Sql)
                                   .trimmed();
    if (configured.isEmpty()) {
        focusField(m_order, false);
        return false;
    }
    const QString sql = FillListSql(configured, {{QStringLiteral("%cutext%"), typed}},
                                    Pk1Condition(g_userName, g_branchFilter));
    // The height comes from com1high for the process and job sheet lists too.
    showPickList(m_order, sql, IniNumber(setting(QStringLiteral("com1high"), "200")), PICK_ORDER);
    return true;
}

// Unlike the order and job sheet lists, this one keeps the focus in place when the typed text or
// the order is missing.
bool inrecord::OpenProcessList(bool ctrl)
{
    if (!ctrl) {
        // In the flow card layout date is the row below process, while the fixed focus order would
        // go on to quantity.
        if (m_arrangement == 1) {
            focusField(m_date, false);
            return true;
        }
        return false;
    }
    const QString typed = m_process->currentText().trimmed();
    if (typed.isEmpty()) {
        focusField(m_process, false);
        return true;
    }
    const QString order = m_order->currentText().trimmed();
    if (order.isEmpty())
        return true;
    // May be empty, unlike the order; it is passed on as it is.
    const QString jobSheet = m_jobSheet->currentText().trimmed();
    CloseSharedRecordset();
    const QString configured = GetIniString(screenIni(), kSection, QStringLiteral("com3ctrl"),
                                            QString::fromUtf8(kProcessListDefault),
                                            MacroTarget::Sql)
                                   .trimmed();
    if (configured.isEmpty()) {
        focusField(m_process, false);
        return false;
    }
    const QString sql = FillListSql(configured, {{QStringLiteral("%gor%"), order},
                                                 {QStringLiteral("%nur%"), jobSheet},
                                                 {QStringLiteral("%cutext%"), typed}});
    showPickList(m_process, sql, IniNumber(setting(QStringLiteral("com1high"), "200")),
                 PICK_PROCESS);
    return true;
}

bool inrecord::OpenJobSheetList(bool ctrl)
{
    if (!ctrl)
        return false;
    const QString typed = m_jobSheet->currentText().trimmed();
    if (typed.isEmpty()) {
        focusField(m_jobSheet, false);
        return false;
    }
    // The query is restricted to one order, so without one no list opens and the focus moves on.
    const QString order = m_order->currentText().trimmed();
    if (order.isEmpty())
        return false;
    CloseSharedRecordset();
    const QString configured = GetIniString(screenIni(), kSection, QStringLiteral("com6ctrl"),
                                            QString::fromUtf8(kJobSheetListDefault),
                                            MacroTarget::Sql)
                                   .trimmed();
    if (configured.isEmpty()) {
        focusField(m_jobSheet, false);
        return false;
    }
    const QString sql = FillListSql(
        configured, {{QStringLiteral("%gor%"), order}, {QStringLiteral("%cutext%"), typed}});
    showPickList(m_jobSheet, sql, IniNumber(setting(QStringLiteral("com1high"), "200")),
                 PICK_JOBSHEET);
    return true;
}

void inrecord::OnOrderDropDown()
{
    // The key com1 holds the query of the drop-down, com1ctrl that of the Ctrl+Enter list; com6
    // and com3 pair up in the same way.
    fillDropDown(m_order, QStringLiteral("com1"));
}

void inrecord::OnJobSheetDropDown()
{
    fillDropDown(m_jobSheet, QStringLiteral("com6"));
}

void inrecord::OnProcessDropDown()
{
    fillDropDown(m_process, QStringLiteral("com3"));
}

void inrecord::fillDropDown(QComboBox *combo, const QString &key)
{
    // Saved because clear() also empties the edit of an editable combo box; it is put back at the
    // end, even when no query is configured.
    const QString typed = combo->currentText();
    combo->clear();
    const QString configured = GetIniString(screenIni(), kSection, key, QString(), MacroTarget::Sql);
    if (!configured.isEmpty()) {
        m_save.m_order = m_order->currentText().trimmed();
        m_save.m_jobSheet = m_jobSheet->currentText().trimmed();
        std::vector<std::pair<QString, QString>> values;
        QString pk1;
        // The order list is narrowed by user and branch, the other two by the order, and the
        // process list by the job sheet as well.
        if (combo == m_order) {
            pk1 = Pk1Condition(g_userName, g_branchFilter);
        } else {
            values.push_back({QStringLiteral("%gor%"), m_save.m_order});
            if (combo == m_process)
                values.push_back({QStringLiteral("%nur%"), m_save.m_jobSheet});
        }
        const QString sql = FillListSql(configured, values, pk1);
        QStringList texts;
        {
            // g_recordset is shared, so the lock covers the query, the reading and the closing.
            // The texts are copied out, and sorting and filling the combo need no lock.
            auto lock = LockSharedConnection();
            try {
                RunSharedLookup(sql);
                // Both ends at once mean an empty result, on which ADO's MoveFirst would raise an
                // error.
                if (!(g_recordset->BOF() && g_recordset->EndOfFile())) {
                    for (g_recordset->MoveFirst(); !g_recordset->EndOfFile();
                         g_recordset->MoveNext())
                        texts << VariantToText(g_recordset->Fields().Item(0).Value());
                }
            } catch (const ado::Error &) {
                // a failing list stays as filled so far, without a message
            }
            // Reached after a failure too, so the shared recordset is not left open for the next
            // user.
            CloseSharedRecordset();
        }
        // ListOrder decides the final order, whatever the query's own order by; entries it ranks
        // equal keep their sequence from the query.
        std::stable_sort(texts.begin(), texts.end(), gridlist::ListOrder);
        combo->addItems(texts);
    }
    // Filling the list does not change what the field holds.
    combo->setCurrentIndex(-1);
    combo->setEditText(typed);
}

// Cuts a list line down to what its field keeps. For a worker, "1024 abc" gives "1024" and a line
// without a blank gives nothing; for a process or job sheet, "5 abc" gives "5" and a plain "5"
// stays. Orders and dates are kept whole, blanks included.
QString inrecord::PickedText(int code, const QString &text)
{
    const qsizetype blank = text.indexOf(u' ');
    switch (code) {
    case PICK_WORKER:
        return blank < 0 ? QString() : text.left(blank);
    case PICK_ORDER:
    case PICK_DATE:
        return text;
    case PICK_PROCESS:
    case PICK_JOBSHEET:
        return blank > 0 ? text.left(blank) : text;
    default:
        return QString();
    }
}

void inrecord::OnFormAction(const FormActionEvent &e)
{
    QWidget *target = nullptr;
    switch (e.code()) {
    case PICK_WORKER: target = m_worker; break;
    case PICK_ORDER: target = m_order; break;
    case PICK_PROCESS: target = m_process; break;
    case PICK_JOBSHEET: target = m_jobSheet; break;
    case PICK_DATE: target = m_date; break;
    default: return;
    }
    const QString text = PickedText(e.code(), e.text());
    // Every target is either a line edit or one of the three editable combo boxes, so the cast
    // below holds. The text goes into the combo's edit, where currentText() finds it when saving.
    QLineEdit *edit = qobject_cast<QLineEdit *>(target);
    if (!edit)
        edit = static_cast<QComboBox *>(target)->lineEdit();
    edit->setText(text);
    // Selected, so that typing replaces the picked value.
    edit->selectAll();
}

void inrecord::SaveRecord()
{
    m_save.m_screenIni = screenIni();
    // The texts go in untrimmed and in a fixed order, whatever the layout; m_arrangement is passed
    // separately.
    const EntryTexts texts{m_date->text(),           m_worker->text(),
                           m_order->currentText(),   m_jobSheet->currentText(),
                           m_process->currentText(), m_quantity->text()};
    const inrecordsave::Outcome out = m_save.SaveRecord(texts, m_arrangement);
    QWidget *target = field(out.focus);
    // Clears only the date, worker and quantity fields. A combo box keeps its text even when the
    // outcome asks for emptying.
    if (out.emptyField) {
        if (auto *e = qobject_cast<QLineEdit *>(target))
            e->clear();
    }
    focusField(target, out.selectText);
    if (out.saved && m_frame && m_frame->m_pane1)
        PostFormAction(m_frame->m_pane1, FA_REQUERY);
}
