/*
 * Builds a screen of four panes in nested splitters, keeps their proportions in a settings file
 * and closes the screen only when its panes agree. Create copies the global request and sizes the
 * panes from the main frame's client area; InitialUpdateFrame then starts them once. Each resize
 * applies the shares from the file again, and closing writes them back. The close commands, the
 * posted close and the window's own close event all meet in CloseScreen, where m_closeApproved
 * keeps the panes from being asked twice. Focus changes decide which pane is the active one.
 */
#include "CChildFrame.h"

#include "FormPane.h"
#include "Globals.h"
#include "IniFiles.h"
#include "Messages.h"
#include "SettingsTemplate.h"
#include "design/desig.h"

#include "grid/GridFormPane.h"
#include "grid/Sgridform.h"
#include "grid/Sgridform1.h"
#include "grid/mcertif.h"
#include "grid/morder.h"
#include "panes/Sdateform.h"
#include "panes/inrecord.h"
#include "panes/perchang.h"
#include "panes/personin.h"
#include "panes/tarnhtm.h"
#include "panes/tarnhtm1.h"
#include "panes/tarntree.h"
#include "panes/tarntree1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMdiSubWindow>
#include <QSplitter>

#include <charconv>
#include <cmath>
#include <initializer_list>

namespace {

// The section that ApplyPaneLayout reads and saveProportions writes; both must use the same one,
// or saved shares would not come back.
const QString kChild = QStringLiteral("child");

// The pane classes of each layout: pane 1 (top left), pane 2 (bottom left), pane 3 (bottom
// right), pane 4 (top right). Layout 10 has its own arrangement (a grid pane beside a column
// of three rows) and is built apart; its row here names the same classes.
const QMetaObject *const kLayouts[14][4] = {
    {&Sgridform::staticMetaObject, &tarnhtm1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&tarnhtm::staticMetaObject, &Sgridform1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&Sgridform::staticMetaObject, &Sgridform1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&tarnhtm::staticMetaObject, &tarnhtm1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&Sgridform::staticMetaObject, &Sgridform1::staticMetaObject, &tarnhtm::staticMetaObject,
     &tarnhtm1::staticMetaObject},
    {&Sgridform::staticMetaObject, &Sgridform1::staticMetaObject, &tarnhtm::staticMetaObject,
     &tarntree::staticMetaObject},
    {&Sgridform::staticMetaObject, &tarnhtm1::staticMetaObject, &tarnhtm::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&Sgridform::staticMetaObject, &tarnhtm1::staticMetaObject, &inrecord::staticMetaObject,
     &tarnhtm::staticMetaObject},
    {&personin::staticMetaObject, &Sgridform1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&perchang::staticMetaObject, &Sgridform1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&Sgridform::staticMetaObject, &tarntree::staticMetaObject, &tarntree1::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&morder::staticMetaObject, &Sgridform1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&mcertif::staticMetaObject, &tarnhtm1::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
    {&Sgridform::staticMetaObject, &mcertif::staticMetaObject, &tarntree::staticMetaObject,
     &Sdateform::staticMetaObject},
};

// Works only for classes whose constructor taking a QWidget pointer is marked Q_INVOKABLE;
// otherwise newInstance gives null, and so does this function. An object that is not a FormPane is
// deleted. addWidget makes the splitter the pane's owner and appends it, so the order of the calls
// decides the position.
FormPane *createPane(const QMetaObject *cls, QSplitter *splitter)
{
    QObject *object = cls->newInstance(Q_ARG(QWidget *, nullptr));
    auto *pane = qobject_cast<FormPane *>(object);
    if (!pane) {
        delete object;
        return nullptr;
    }
    splitter->addWidget(pane);
    return pane;
}

// A pane may be dragged down to nothing, so a saved share can be 0.00.
QSplitter *createSplitter(Qt::Orientation orientation, QWidget *parent)
{
    auto *splitter = new QSplitter(orientation, parent);
    splitter->setChildrenCollapsible(true);
    splitter->setOpaqueResize(true);
    return splitter;
}

// Gives the leading widgets of a splitter their ideal sizes, in order, as far as room
// remains, and the last widget the rest (as a static splitter does with its last row).
void setLeadingSizes(QSplitter *splitter, std::initializer_list<double> ideals)
{
    const int count = splitter->count();
    const int extent = splitter->orientation() == Qt::Horizontal ? splitter->width()
                                                                 : splitter->height();
    // The handles take room too: a splitter 1000 wide with two widgets and a handle of 5 has 995
    // to give out, so an ideal of 800 leaves 195 for the last widget.
    int remaining = qMax(0, extent - splitter->handleWidth() * (count - 1));
    QList<int> sizes;
    for (double ideal : ideals) {
        // The last widget takes the rest and has no ideal size of its own, so surplus values are
        // ignored.
        if (sizes.size() == count - 1)
            break;
        // A share read from a file can be negative or larger than the room left; it is cut to what
        // remains. Infinity and NaN must be caught before the conversion to int, which is
        // undefined for them.
        const double clamped = std::isfinite(ideal) ? qBound(0.0, ideal, double(remaining)) : 0.0;
        const int size = int(clamped);
        sizes.append(size);
        remaining -= size;
    }
    // Widgets without an ideal size get 0, so that the list has one entry for each widget.
    while (sizes.size() < count - 1)
        sizes.append(0);
    sizes.append(remaining);
    splitter->setSizes(sizes);
}

} // namespace

double ShareValue(const QString &text)
{
    // The byte array must outlive p and end, which point into it. A character outside Latin-1 does
    // not survive the conversion, but it could not belong to a number anyway.
    const QByteArray bytes = text.toLatin1();
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    // The sign is read by hand because from_chars does not accept a leading plus.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars would take a minus itself, so without this test "+-5" would be read as -5 instead
    // of 0.
    if (p == end || *p == '+' || *p == '-')
        return 0.0;
    double value = 0.0;
    // Reads up to the first character that does not fit and always expects a decimal point,
    // whatever the locale: "0.85x" gives 0.85 and "1,5" gives 1.
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    // Catches text without a number, values out of range, and the words "inf" and "nan", which
    // from_chars accepts.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}

void PrepareScreenSettingsFile(const QString &mainGridName)
{
    EnsureSettingsFile(QStringLiteral("dt") + mainGridName, QStringLiteral("id"),
                       QStringLiteral("dtmodini"), mainGridName);
}

// g_openScreenRequest must be filled in before the call, since the constructor reads it. On
// failure the frame is deleted here, so the caller has nothing to clean up.
CChildFrame *CChildFrame::Create(QWidget *parent)
{
    auto *frame = new CChildFrame(parent);
    if (!frame->OnCreateClient()) {
        delete frame;
        return nullptr;
    }
    return frame;
}

CChildFrame::CChildFrame(QWidget *parent) : QWidget(parent)
{
    // The fields are copied so that this screen keeps its own values when the global request is
    // filled in for another one.
    const OpenScreenRequest &request = g_openScreenRequest;
    setWindowTitle(request.caption);
    m_mainGridName = request.mainGridName;
    m_subGridName = request.subGridName;
    m_commandId = request.commandId;
    m_layout = request.layout;
    m_dateKind = request.dateKind;
    m_dateTitle = request.dateTitle;
    setFocusPolicy(Qt::StrongFocus);
    // The signal reports focus changes in the whole application; onFocusChanged picks out those
    // that land in this frame's panes.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget *, QWidget *now) { onFocusChanged(now); });
}

CChildFrame::~CChildFrame()
{
    // The panes go with the frame; focus changes while they are destroyed are no news.
    disconnect(m_focusConnection);
}

// OnCreateClient indexes kLayouts with this value and the other methods choose their splitters and
// panes by it. They must all use it rather than m_layout: a request for layout 14 builds the panes
// of row 0 and has to be treated as layout 0 throughout.
int CChildFrame::effectiveLayout() const
{
    return m_layout >= 0 && m_layout <= 13 ? m_layout : 0;
}

QString CChildFrame::screenSettingsName() const
{
    return QStringLiteral("dt") + m_mainGridName;
}

bool CChildFrame::OnCreateClient()
{
    const int layout = effectiveLayout();
    const QMetaObject *const *classes = kLayouts[layout];
    if (layout != 10) {
        for (int i = 0; i < 4; ++i)
            g_paneClasses[i] = classes[i];
    }

    // Sizes come from the main frame's MDI client area, not from this new frame.
    const double W = g_mdiClientRect.width();
    const double H = g_mdiClientRect.height();
    if (W > 0 && H > 0)
        resize(int(W), int(H));

    m_splitMain = createSplitter(Qt::Horizontal, this);
    // No layout manager holds the splitter, so its geometry is set by hand here and again in
    // resizeEvent.
    m_splitMain->setGeometry(rect());
    if (layout == 10) {
        // Here pane 1 fills the left side, and the column beside it holds panes 4, 2 and 3 from
        // top to bottom.
        m_pane1 = createPane(classes[0], m_splitMain);
        m_splitLeft = createSplitter(Qt::Vertical, m_splitMain);
        m_splitMain->addWidget(m_splitLeft);
        m_pane4 = createPane(classes[3], m_splitLeft);
        m_pane2 = m_pane4 ? createPane(classes[1], m_splitLeft) : nullptr;
        m_pane3 = m_pane2 ? createPane(classes[2], m_splitLeft) : nullptr;
        m_creationOrder[0] = m_pane1;
        m_creationOrder[1] = m_pane4;
        m_creationOrder[2] = m_pane2;
        m_creationOrder[3] = m_pane3;
    } else {
        m_splitLeft = createSplitter(Qt::Vertical, m_splitMain);
        m_splitRight = createSplitter(Qt::Vertical, m_splitMain);
        // The left column goes in first, so entry 0 of the main splitter's sizes is its width, the
        // one stored as f1w.
        m_splitMain->addWidget(m_splitLeft);
        m_splitMain->addWidget(m_splitRight);
        // Each pane is made only when the one before it exists, so in this branch a non-null
        // m_pane3 means that all four were built. Pane 4 comes before pane 3 because it stands
        // above it in the right column.
        m_pane1 = createPane(classes[0], m_splitLeft);
        m_pane2 = m_pane1 ? createPane(classes[1], m_splitLeft) : nullptr;
        m_pane4 = m_pane2 ? createPane(classes[3], m_splitRight) : nullptr;
        m_pane3 = m_pane4 ? createPane(classes[2], m_splitRight) : nullptr;
        m_creationOrder[0] = m_pane1;
        m_creationOrder[1] = m_pane2;
        m_creationOrder[2] = m_pane4;
        m_creationOrder[3] = m_pane3;
    }
    if (!m_pane3) {
        // The inner splitters and the panes are children of the main splitter and are destroyed
        // with it, so every pointer to them has to be cleared.
        delete m_splitMain;
        m_splitMain = m_splitLeft = m_splitRight = nullptr;
        m_pane1 = m_pane2 = m_pane3 = m_pane4 = nullptr;
        for (FormPane *&p : m_creationOrder)
            p = nullptr;
        return false;
    }

    // The last widget of each splitter takes what the others leave, so the rows and columns
    // before it keep their sizes when the frame is resized.
    m_splitMain->setStretchFactor(0, 0);
    m_splitMain->setStretchFactor(1, 1);
    // Starting sizes only: a client area 1000 wide asks for 800 for the left column.
    // ApplyPaneLayout replaces them with the shares from the settings file.
    setLeadingSizes(m_splitMain, {0.8 * W});
    if (layout == 10) {
        m_splitLeft->setStretchFactor(2, 1);
        setLeadingSizes(m_splitLeft, {0.1 * H, 0.4 * H});
    } else {
        m_splitLeft->setStretchFactor(1, 1);
        m_splitRight->setStretchFactor(1, 1);
        setLeadingSizes(m_splitLeft, {0.65 * H});
        setLeadingSizes(m_splitRight, {0.3 * H});
    }

    // Set last, because ApplyPaneLayout, InitialUpdateFrame and the saving in CloseScreen take it
    // as the sign that splitters and panes are in place.
    m_panesCreated = true;
    m_activePane = m_pane1;
    return true;
}

void CChildFrame::InitialUpdateFrame()
{
    if (!m_panesCreated || m_initialUpdateDone)
        return;
    // Set before the loop, so that a call arriving while a pane is still starting does not begin a
    // second round.
    m_initialUpdateDone = true;
    for (FormPane *pane : m_creationOrder) {
        try {
            pane->OnInitialUpdate();
        } catch (...) {
            // A pane reports its own failures; the other panes still start.
        }
    }
}

void CChildFrame::ApplyPaneLayout(int width, int height)
{
    if (!m_panesCreated)
        return;
    const QString file = screenSettingsName();
    // Turns a key into a fraction of the frame: "0.85" at a width of 1000 asks for 850. Text that
    // is not a number counts as 0 and folds the pane away.
    auto share = [&file](const char *key, const char *def) {
        return ShareValue(GetIniString(file, kChild, QString::fromLatin1(key),
                                       QString::fromLatin1(def)));
    };
    const double W = width;
    const double H = height;
    // Layout 10 has no right splitter, and its keys cover only the two upper rows; the division
    // between pane 1 and the column is neither read nor saved.
    if (effectiveLayout() == 10) {
        setLeadingSizes(m_splitLeft, {share("f2h", "0.2") * H, share("f4h", "0.4") * H});
    } else {
        setLeadingSizes(m_splitMain, {share("f1w", "0.85") * W});
        setLeadingSizes(m_splitLeft, {share("f1h", "0.8") * H});
        // Row 0 of the right column is pane 4, so f3h is the height of the top right pane.
        setLeadingSizes(m_splitRight, {share("f3h", "0.2") * H});
    }
    m_pane1->update();
}

bool CChildFrame::askPanes()
{
    // A pane that is not a GridFormPane has no say and counts as agreeing. Where two panes are
    // asked, the second is not reached once the first has refused.
    auto asks = [](FormPane *pane) {
        auto *form = qobject_cast<GridFormPane *>(pane);
        if (!form)
            return true;
        try {
            return form->CanCloseForm();
        } catch (...) {
            return false; // a check that fails keeps the screen and its data
        }
    };
    // The cases have to fit the rows of kLayouts. Layout 1, for example, has Sgridform1 as pane 2,
    // so pane 2 is asked; a changed row in the table calls for a look here.
    switch (effectiveLayout()) {
    case 0:
    case 6:
    case 7:
    case 10:
        return asks(m_pane1);
    case 1:
    case 8:
    case 9:
        return asks(m_pane2);
    case 2:
    case 4:
    case 5:
        return asks(m_pane1) && asks(m_pane2);
    case 11: // the purchase order
    case 12: // the stock document
        return asks(m_pane1);
    case 13:
        // A grid pane over a stock document: both are asked, so that neither loses its
        // unsaved changes.
        return asks(m_pane1) && asks(m_pane2);
    default: // layout 3 holds no grid or document pane
        return true;
    }
}

void CChildFrame::saveProportions()
{
    const QString file = screenSettingsName();
    const double W = width();
    const double H = height();
    // Without a client area (minimised) a share has no value: the file keeps the old one.
    auto put = [&file](const char *key, int size, double whole) {
        // Two decimals are kept: 853 of 1000 is stored as "0.85" and opens again at 850. asprintf
        // writes a decimal point in every locale, as ShareValue expects.
        if (whole > 0)
            WriteIniString(file, kChild, QString::fromLatin1(key),
                           QString::asprintf("%.2f", size / whole));
    };
    if (effectiveLayout() == 10) {
        const QList<int> rows = m_splitLeft->sizes();
        put("f2h", rows.value(0), H);
        // The second row is kept too, so that it opens again as it was left.
        put("f4h", rows.value(1), H);
    } else {
        put("f1w", m_splitMain->sizes().value(0), W);
        put("f1h", m_splitLeft->sizes().value(0), H);
        put("f3h", m_splitRight->sizes().value(0), H);
    }
}

bool CChildFrame::CloseScreen()
{
    // Reached again through closeEvent once the screen has been approved; the panes are then not
    // asked and nothing is saved a second time.
    if (m_closeApproved)
        return true;
    // Comes before the shares are written, so that they go into a prepared file. It also runs when
    // a pane then refuses.
    PrepareScreenSettingsFile(m_mainGridName);
    if (!askPanes())
        return false;
    if (m_panesCreated)
        saveProportions();
    // Must be set before close() is called: closing sends a close event to this frame, and
    // closeEvent would otherwise start the whole check again.
    m_closeApproved = true;
    // Inside an MDI area the sub-window has to be closed, which in turn closes this frame; without
    // one the frame closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
    return true;
}

void CChildFrame::closeEvent(QCloseEvent *e)
{
    // Closing the sub-window (its close button, the tab's close button, the main frame's
    // close) reaches the frame here: it goes through the same check.
    if (m_closeApproved || CloseScreen())
        e->accept();
    else
        e->ignore();
}

void CChildFrame::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A resize can arrive before OnCreateClient has made the splitter.
    if (m_splitMain)
        m_splitMain->setGeometry(rect());
    // The shares come from the file, which is written only on closing, so a resize brings back the
    // stored proportions rather than those dragged since.
    ApplyPaneLayout(width(), height());
}

void CChildFrame::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // The frame itself has nothing to type into, so it hands the focus on to the pane that had it
    // last.
    if (m_activePane)
        m_activePane->setFocus();
}

void CChildFrame::onFocusChanged(QWidget *now)
{
    // Focus on any widget inside a pane counts for that pane. When the focus goes elsewhere or
    // nowhere, the active pane stays, so commands still have a target.
    for (FormPane *pane : {m_pane1, m_pane2, m_pane3, m_pane4}) {
        if (pane && now && (now == pane || pane->isAncestorOf(now))) {
            m_activePane = pane;
            return;
        }
    }
}

bool CChildFrame::event(QEvent *e)
{
    // Qt does not support exceptions leaving an event handler, so they end here and the event
    // counts as handled. The result of onCommand is not passed on: a command event is consumed
    // even when its id is unknown.
    try {
        if (e->type() == WM_COMMAND) {
            onCommand(static_cast<CommandEvent *>(e)->id());
            return true;
        }
        if (e->type() == WM_CLOSE_POSTED) {
            CloseScreen();
            return true;
        }
    } catch (...) {
        return true; // handlers report their own failures
    }
    return QWidget::event(e);
}

void CChildFrame::OnDesignMenu()
{
    // Tested here as well as in updateCommand, so the command does nothing for other accounts even
    // if it arrives without its menu entry being enabled.
    if (g_userName != DESIGNER_ACCOUNT)
        return;
    desig dialog(this);
    // The dialog needs the command id before DoModal starts it.
    dialog.m_commandId = m_commandId;
    dialog.DoModal();
}

bool CChildFrame::onCommand(int id)
{
    switch (id) {
    case ID_FILE_CLOSE:
    case ID_TOOL_CLOSE:
    case ID_SCREEN_CLOSE:
        CloseScreen();
        return true;
    case ID_DESIGN_MENU:
        OnDesignMenu();
        return true;
    // Returning true ends the search for a handler, although nothing is done.
    case ID_CONSUMED_32940:
        return true;
    default:
        return false;
    }
}

// handled says that this frame knows the command, enabled whether it can be used now. For other
// ids both stay untouched, so the caller can tell that the frame has no answer.
void CChildFrame::updateCommand(int id, CommandState &state)
{
    switch (id) {
    case ID_DESIGN_MENU:
        state.enabled = g_userName == DESIGNER_ACCOUNT;
        state.handled = true;
        break;
    case ID_FILE_CLOSE:
    case ID_TOOL_CLOSE:
    case ID_SCREEN_CLOSE:
    case ID_CONSUMED_32940:
        state.handled = true; // the state stays as the caller set it
        break;
    default:
        break;
    }
}
