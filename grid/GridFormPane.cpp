#include "GridFormPane.h"

#include "CChildFrame.h"
#include "CMainFrame.h"
#include "Globals.h"
#include "GridDesigner.h"
#include "IniFiles.h"
#include "SqlText.h"
#include "innter.h"

#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "ado/Stream.h"
#include "datagrid/AdoDataControl.h"
#include "datagrid/DataGrid.h"

#include <QApplication>
#include <QTabBar>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kFont = QStringLiteral("font");
const QString kFormat = QStringLiteral("format");
const QString kGrid = QStringLiteral("grid");
const QString kYes = QStringLiteral("yes");

// The report fonts are numbered 1 to 10; any other number keeps the grid's own font.
const QFont *reportFont(const QString &number)
{
    const int n = IniNumber(number);
    if (n < 1 || n > 10 || !g_reportFonts[n])
        return nullptr;
    return g_reportFonts[n].get();
}

quint32 colourComponent(const QString &key)
{
    return quint32(IniNumber(GetIniString(kCliuseinfo, kFont, key, QStringLiteral("0")))) & 0xFF;
}

} // namespace

QWidget *GridMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (dynamic_cast<CMainFrame *>(w))
            return w;
    }
    return nullptr;
}

GridFormPane::GridFormPane(QWidget *parent) : FormPane(parent)
{
    m_tabCtrl = new QTabBar(this);
    m_tabCtrl->setObjectName(QString::number(IDC_TAB));
    m_tabCtrl->setExpanding(false);
    m_tabCtrl->setDrawBase(true);
    m_tabCtrl->hide();
    connect(m_tabCtrl, &QTabBar::currentChanged, this, &GridFormPane::OnTabClick);
    // A click on the tab already shown changes nothing on the strip but loads it again.
    connect(m_tabCtrl, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index == m_tabCtrl->currentIndex())
            OnTabClick(index);
    });

    m_dataControl = new datagrid::AdoDataControl(this);
    m_dataControl->setObjectName(QString::number(IDC_DATA_CONTROL));
    m_dataControl->hide();

    // OnSetFocus: the pane that takes the focus tells the main frame its settings name.
    const auto focusChanged = [this](QWidget *old, QWidget *now) {
        const auto inside = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
        if (!m_name.isEmpty() && inside(now) && !inside(old))
            PublishActiveForm();
    };
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, focusChanged);

    m_grid = new datagrid::DataGrid(this);
    m_grid->setObjectName(QString::number(IDC_GRID));
    // The DataGrid's Error event: the grid shows no message of its own.
    connect(m_grid, &datagrid::DataGrid::Error, this, [](int, int *response) {
        if (response)
            *response = 0;
    });
    ConnectGridEvents();
}

GridFormPane::~GridFormPane()
{
    // Focus changes while the pane's widgets go away are no news, and the members they would
    // read are gone first.
    disconnect(m_focusConnection);
}

QString GridFormPane::BindParentFrame()
{
    m_frame = parentFrame();
    m_name = m_frame ? m_frame->m_mainGridName : QString();
    return m_name;
}

bool GridFormPane::OnActionHook(int code, const FormActionEvent::Param &lParam)
{
    (void)code, (void)lParam;
    return false;
}

void GridFormPane::OpenHelpPage()
{
    innter::OpenHelpPage();
}

bool GridFormPane::TakeSenderRecord(std::shared_ptr<ado::Recordset> sender)
{
    TakenRecord taken = ::TakeSenderRecord(sender, FormIni());
    m_pf = std::move(taken.pf);
    m_messageText = taken.message.text;
    m_messageFromPage = taken.message.fromPage;
    m_senderRecordset = std::move(sender);
    return true;
}

QString GridFormPane::ExpandFormMacros(const QString &text)
{
    FormMacroContext context;
    context.whereIsMessage = m_where == &m_messageText;
    context.message = {m_messageText, m_messageFromPage};
    context.arrangeTable = m_arrangeName;
    context.workTable = m_tableName;
    context.chosenMonth = m_choiceValue;
    context.pf = m_pf;
    // ^ppppp^ .. ^p^ are the pop-up tree's result texts 1 to 5, kept from its last pick.
    for (int k = 0; k < int(context.treeResults.size()); ++k)
        context.treeResults[k] = m_popupTree.m_resultTexts[k + 1];
    // A blank pane's row fields read as empty, as those of a pane without rows.
    context.emptyFlag = m_empty || m_blank;
    context.recordset = m_recordset;
    if (m_frame)
        context.takeFrame(*m_frame);
    return ::ExpandFormMacros(text, context);
}

void GridFormPane::OpenGridDesigner()
{
    GridDesignerInput input;
    input.formName = FormIni();
    input.column = m_grid->SelStartCol();
    input.lastColumn = m_grid->SelEndCol();
    ::OpenGridDesigner(input, this);
}

QString GridFormPane::WhereText() const
{
    return m_where ? *m_where : QString();
}

void GridFormPane::SelectPage(int page)
{
    m_pageNo = page;
    m_page = QString::number(page);
    PostFormAction(this, FA_ARRANGE);
}

void GridFormPane::SetBoundRecordset(std::shared_ptr<ado::Recordset> recordset)
{
    m_recordset = std::move(recordset);
    m_empty = true;
    if (m_recordset && m_recordset->State() == ado::adStateOpen)
        m_empty = m_recordset->BOF() && m_recordset->EndOfFile();
}

void GridFormPane::PublishActiveForm()
{
    g_activeFormIni = FormIni();
    if (QWidget *main = GridMainWindow())
        QCoreApplication::postEvent(main, new ResetToolbarEvent(g_activeFormIni));
}

void GridFormPane::OnInitialUpdate()
{
    BindParentFrame();
    if (m_frame)
        m_where = &m_frame->m_treeFilter;

    // The data control opens a connection of its own with the login's values, each quoted
    // so that a ';' in a password cannot add an attribute.
    using ado::quoteConnectionValue;
    m_dataControl->setConnectionString(
        QStringLiteral("Driver={SQL Server};Server=") + quoteConnectionValue(g_serverName)
        + QStringLiteral(";Database=") + quoteConnectionValue(g_databaseName)
        + QStringLiteral(";Uid=") + quoteConnectionValue(g_userName)
        + QStringLiteral(";pwd=") + quoteConnectionValue(g_password));

    SetUpTabStrip();
    ApplyGridFonts();

    // At start the form settings file is tab "0", page "1".
    const QString start = FormIni();
    m_grid->setRecordSelectors(GetIniString(start, kFormat, QStringLiteral("gridissele"), kYes)
                               == kYes);
    m_grid->setForeColor(colourComponent(QStringLiteral("grir"))
                         + 256 * colourComponent(QStringLiteral("grig"))
                         + 65536 * colourComponent(QStringLiteral("grib")));

    // The login as a table owner is a delimited name, so that no character of it changes
    // the SQL texts that name these tables.
    const QString owner = SqlDelimitedName(g_userName) + u'.' + m_name;
    m_tableName = GetIniString(start, kGrid, QStringLiteral("table"), owner + u't');
    m_arrangeName = GetIniString(start, kGrid, QStringLiteral("arrange"), owner + u'a');
    LoadPopupCaptions();

    try {
        m_pictureStream = std::make_unique<ado::Stream>();
        m_pictureStream->setType(ado::adTypeBinary);
        m_pictureStream->Open();
    } catch (const ado::Error &) {
        m_pictureStream.reset();
    }
    m_pictureValue = ado::Variant(0);

    m_page = GetIniString(start, kFormat, QStringLiteral("startsort"), QStringLiteral("1"));
    m_pageNo = IniNumber(m_page);
    const int startCode = IniNumber(
        GetIniString(FormIni(), kFormat, QStringLiteral("startmsg"), QStringLiteral("1")));
    if (startCode > 0)
        PostFormAction(this, startCode);

    PublishActiveForm();
    OnSize();
}

bool GridFormPane::hasTabCaptions() const
{
    const QString first = m_name + QStringLiteral("01");
    return !GetIniString(first, kGrid, QStringLiteral("tabcaip0"), QString()).isEmpty();
}

void GridFormPane::SetUpTabStrip()
{
    if (!hasTabCaptions())
        return;
    const QString file = m_name + QStringLiteral("01");
    const QSignalBlocker block(m_tabCtrl);
    for (int i = 0; i < TAB_COUNT; ++i) {
        m_tabCaptions[i] =
            GetIniString(file, kGrid, QStringLiteral("tabcaip") + QString::number(i), QString());
        if (m_tabCaptions[i].isEmpty())
            continue;
        // The item carries its tab number: with a gap in the captions the index of an item
        // and its tab number differ, and the number names the settings file.
        const int index = m_tabCtrl->addTab(m_tabCaptions[i]);
        m_tabCtrl->setTabData(index, i);
    }
    m_tabCtrl->setCurrentIndex(0);
    m_shownTab = 0;
    m_tabCtrl->show();
}

void GridFormPane::OnTabClick(int index)
{
    if (index < 0)
        return;
    if (g_uiBusy) {
        // Refused: the strip shows the tab whose settings are still loaded.
        const QSignalBlocker block(m_tabCtrl);
        m_tabCtrl->setCurrentIndex(m_shownTab);
        return;
    }
    m_shownTab = index;
    m_tabNo = m_tabCtrl->tabData(index).toInt();
    m_tab = QString::number(m_tabNo);
    PostFormAction(this, FA_LOAD);
}

void GridFormPane::ApplyGridFonts()
{
    const QString grifont = GetIniString(kCliuseinfo, kFont, QStringLiteral("grifont"), QString());
    if (grifont.isEmpty())
        return;
    if (const QFont *font = reportFont(grifont))
        m_grid->setFont(*font);
    const QString grihfont =
        GetIniString(kCliuseinfo, kFont, QStringLiteral("grihfont"), QString());
    if (const QFont *font = reportFont(grihfont))
        m_grid->setHeadFont(*font);
}

void GridFormPane::LoadPopupCaptions()
{
    const QString start = FormIni();
    for (int k = 1; k <= POPUP_COUNT; ++k)
        m_popupCaptions[k - 1] =
            GetIniString(start, kGrid, QStringLiteral("popucaip") + QString::number(k), QString());
    // The first six entries belong to the %dp1%..%dp6% texts: an entry whose text is empty
    // or ends in "h" is switched off, and the entry before it gets a separator.
    for (int k = 1; k <= 6; ++k) {
        const QString &dp = g_dpCaptions[k - 1];
        if (!dp.isEmpty() && !dp.endsWith(u'h'))
            continue;
        m_popupCaptions[k - 1].clear();
        if (k > 1 && !m_popupCaptions[k - 2].isEmpty())
            m_popupCaptions[k - 2].prepend(u'-');
    }
}

bool GridFormPane::event(QEvent *e)
{
    if (e->type() == WM_COMMAND) {
        CommandState state;
        updateCommand(static_cast<CommandEvent *>(e)->id(), state);
        if (state.handled && !state.enabled)
            return true;
    }
    return FormPane::event(e);
}

void GridFormPane::resizeEvent(QResizeEvent *e)
{
    FormPane::resizeEvent(e);
    OnSize();
}

void GridFormPane::OnSize()
{
    if (!m_grid)
        return;
    const QRect client = rect();
    int top = client.top();
    if (!m_name.isEmpty() && hasTabCaptions()) {
        const int height = m_tabCtrl->sizeHint().height();
        m_tabCtrl->setGeometry(client.left(), client.top(), client.width(), height);
        top += height - 2;
    }
    // Without tab captions the grid covers the (empty) tab strip.
    m_grid->setGeometry(client.left(), top, client.width(), client.bottom() - top + 1);
    m_grid->raise();
}
