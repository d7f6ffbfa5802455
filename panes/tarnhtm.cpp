// The web pane's life: its start, the refresh that builds the page address, print and
// preview, the page editor and the page settings. The page commands and the messages of
// other panes are in tarnhtmCommands.cpp.

#include "tarnhtm.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "Messages.h"
#include "Paths.h"
#include "UiBusyGuard.h"
#include "WebPageText.h"

#include "ado/Ado.h"
#include "browser/PageServer.h"
#include "browser/WebBrowser.h"
#include "shell/Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

namespace {

const QString kInportNote = QStringLiteral("   指令有错误.");
const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kHtmEdit = QStringLiteral("htmedit");
const QString kFileIni = QStringLiteral("fileini");

// Upper bound for the numbered query keys. inport6 is no query: its text is appended to the
// parameters as it is read.
constexpr int kInportKeys = 5;

// The screen settings file as the designers prepare it: the template is copied only when the
// file is missing; a file without [fileini] id gets the key and keeps everything else.
void EnsureScreenSettingsFile(const QString &mainGridName)
{
    const QString base = QStringLiteral("dt") + mainGridName;
    const QString file = IniFilePath(base);
    if (!QFileInfo::exists(NativePath(file))) {
        const QString target = NativePath(file);
        // QFile::copy takes over the template's permissions, so a read-only template would give a
        // file that refuses the id written below. The owner's write permission is therefore added
        // to the copy.
        if (QFile::copy(NativePath(IniFilePath(QStringLiteral("dtmodini"))), target))
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    if (GetIniStringRaw(base, kFileIni, QStringLiteral("id"), QString()).isEmpty())
        WriteIniString(base, kFileIni, QStringLiteral("id"), mainGridName);
}

// The web pane designer comes with the design tools; until then the command ends after the
// screen settings file has been prepared.
void ShowWebPaneDesigner(const QString &screenIni, const QString &section) {}

} // namespace

tarnhtm::tarnhtm(QWidget *parent) : tarnhtm(QStringLiteral("htm1"), parent) {}

tarnhtm::tarnhtm(const QString &section, QWidget *parent) : FormPane(parent), m_section(section)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new browser::WebBrowser(this);
    m_browser->setObjectName(QString::number(IDC_BROWSER));
    layout->addWidget(m_browser);
    // These are the same four words as kCommandWords in tarnhtmCommands.cpp; a word added to one
    // list has to be added to the other.
    m_browser->setHeldWords({QStringLiteral("sendurda"), QStringLiteral("sendurl"),
                             QStringLiteral("senddata"), QStringLiteral("quitsystem")});
    // Both handlers call virtual methods, so a derived pane that overrides them gets the events
    // without connecting anything itself.
    m_browser->setBeforeNavigate(
        [this](const browser::PostNavigation &navigation) {
            return OnBeforeNavigate2(navigation);
        });
    connect(m_browser, &browser::WebBrowser::NavigateComplete2, this,
            [this] { OnNavigateComplete2(); });
}

tarnhtm::~tarnhtm() = default;

QString tarnhtm::ScreenIni() const
{
    // Without a frame the name is just "dt", so the pane's settings can be read only after
    // OnInitialUpdate has set m_frame.
    return QStringLiteral("dt") + (m_frame ? m_frame->m_mainGridName : QString());
}

QString tarnhtm::ini(const QString &key, const QString &def) const
{
    return GetIniString(ScreenIni(), m_section, key, def);
}

void tarnhtm::OnInitialUpdate()
{
    // The frame comes first, because ini() takes the file name from its main grid name.
    m_frame = parentFrame();
    // The mark ^pic^ stands for "pic" and a number: with the default, the first picture of a
    // record is pic0.jpg in usepicture. TakeRecord deletes and rewrites these files.
    m_pictureTemplate =
        ini(QStringLiteral("picture"), g_appDir + QStringLiteral("\\usepicture\\^pic^.jpg"));
    // The pages of the web root are served by the program itself when nothing else does.
    browser::PageServer::ensureFor(g_localUrl, g_appDir);
    // Posted and not called, so the first page is loaded after this start has returned.
    PostCommand(this, ID_FORM_REFRESH);
}

void tarnhtm::updateCommand(int id, CommandState &state)
{
    switch (id) {
    case ID_FORM_REFRESH:
    case ID_FORM_PRINT:
    case ID_FORM_PREVIEW:
        state.enabled = true;
        break;
    case ID_FORM_EDIT:
        // Pages can be edited only where the server's name starts with this computer's name. The
        // empty test is needed because every text starts with the empty one.
        state.enabled = !g_computerName.isEmpty() && g_serverName.startsWith(g_computerName);
        break;
    case ID_DESIGN_WEB:
        state.enabled = g_userName == DESIGNER_ACCOUNT;
        break;
    case ID_FORM_SAVE:
    case ID_FORM_CANCEL:
    case ID_FORM_DELETE:
    case ID_FORM_ADD:
    case ID_FORM_INSERT:
        // The record commands are answered as disabled instead of being left unhandled; onCommand
        // takes them as well and does nothing.
        state.enabled = false;
        break;
    default:
        return;
    }
    state.handled = true;
}

bool tarnhtm::onCommand(int id)
{
    switch (id) {
    case ID_FORM_REFRESH:
        OnRefreshPage();
        return true;
    case ID_FORM_PRINT:
        m_browser->ExecPrint();
        return true;
    case ID_FORM_PREVIEW:
        m_browser->ExecPrintPreview();
        return true;
    case ID_FORM_EDIT:
        OnEditPage();
        return true;
    case ID_DESIGN_WEB:
        OnPageSettings();
        return true;
    case ID_FORM_SAVE:
    case ID_FORM_CANCEL:
    case ID_FORM_DELETE:
    case ID_FORM_ADD:
    case ID_FORM_INSERT:
        // True marks the command as dealt with, in step with the disabled state that updateCommand
        // gives these ids.
        return true;
    default:
        return false;
    }
}

void tarnhtm::OnRefreshPage()
{
    // Without a configured page the refresh does nothing: the browser keeps what it shows and
    // m_lastAddress stays as it was.
    const QString htm = ini(QStringLiteral("htm"));
    if (htm.isEmpty())
        return;
    // Has to run before the parts are filled, because it rewrites m_pageParameters.
    BuildReportParameters();
    PageAddressParts parts;
    parts.htm = htm;
    parts.parameters = m_pageParameters;
    // Without a frame the dates and the tree condition stay empty, and the page is still loaded
    // with the rest.
    if (m_frame) {
        parts.dateFrom = m_frame->m_dateFrom;
        parts.dateTo = m_frame->m_dateTo;
        parts.date = m_frame->m_date;
        parts.treeFilter = m_frame->m_treeFilter;
    }
    parts.pageData = m_pageData;
    m_lastAddress = BuildPageAddress(parts);
    m_browser->Navigate(m_lastAddress);
}

// Turns the cells that the configured queries return into name=value pairs in m_pageParameters,
// then appends the fixed text of inport6. The queries use the shared record set, so the whole run
// holds the busy guard and, while reading, the connection lock.
void tarnhtm::BuildReportParameters()
{
    // While another operation holds the shared objects the parameters of the previous
    // refresh are used again.
    UiBusyGuard busy;
    if (!busy)
        return;
    m_pageParameters.clear();
    QString failedSql;
    {
        auto lock = LockSharedConnection();
        int k = 1;
        while (k <= kInportKeys) {
            const QString sql = GetIniString(ScreenIni(), m_section,
                                             QStringLiteral("inport") + QString::number(k),
                                             QString(), MacroTarget::Sql);
            // An empty key ends the list: the designer leaves the later keys unused.
            if (sql.isEmpty())
                break;
            bool failed = false;
            try {
                RunSharedLookup(sql);
                if (!g_recordset || g_recordset->State() != ado::adStateOpen) {
                    // BOF and end of file together mean no rows. MoveFirst would raise an error on
                    // such a record set, so the key adds nothing and the next one is tried.
                    failed = true;
                } else if (g_recordset->BOF() && g_recordset->EndOfFile()) {
                    ++k;
                    continue;
                } else {
                    g_recordset->MoveFirst();
                    while (!g_recordset->EndOfFile()) {
                        const ado::Fields fields = g_recordset->Fields();
                        for (int j = 0; j < fields.Count(); ++j) {
                            const QString value = VariantToText(fields.Item(j).Value());
                            // The name is "pd", k and the column counted from 0: with k = 1, a row
                            // holding 5 and 7 gives pd10=5&pd11=7&.
                            m_pageParameters += QStringLiteral("pd%1%2=").arg(k).arg(j)
                                                + PageParameterValue(value) + u'&';
                        }
                        g_recordset->MoveNext();
                        ++k;
                    }
                    ++k;
                }
            } catch (const ado::Error &) {
                failed = true;
            }
            // The first failing query ends the list. The pairs gathered so far are kept, and the
            // page is still loaded with them after the message.
            if (failed) {
                failedSql = sql;
                break;
            }
        }
        CloseSharedRecordset();
    }
    // Told once the shared connection is free again: the box waits for the user.
    if (!failedSql.isEmpty())
        ReportSqlError(failedSql, kInportNote, QString());
    // Each pair ends with '&', so the last one is dropped. inport6 follows without a separator and
    // has to bring its own: pd10=5 and &x=1 give pd10=5&x=1.
    if (m_pageParameters.endsWith(u'&'))
        m_pageParameters.chop(1);
    m_pageParameters += ini(QStringLiteral("inport6"));
}

void tarnhtm::OnEditPage()
{
    // The condition from updateCommand is tested again, since onCommand does not look at the
    // enabled state.
    if (g_computerName.isEmpty() || !g_serverName.startsWith(g_computerName))
        return;
    const QString local = GetIniString(kCliuseinfo, kHtmEdit, QStringLiteral("local"),
                                       g_appDir + QStringLiteral("\\html"));
    const QString editor =
        GetIniString(kCliuseinfo, kHtmEdit, QStringLiteral("editsoft"), QString());
    const QString page = PageFileName(ini(QStringLiteral("htm")), g_localUrl, local);
    // A result that still contains "://" is a web address and is passed on unchanged; only a file
    // name goes through NativePath.
    const bool isFile = !page.contains(QLatin1String("://"));
    const QString target = isFile ? NativePath(page) : page;
    // An editor setting made of blanks counts as none, and the page then goes to its associated
    // program.
    if (editor.trimmed().isEmpty())
        shell::openWithAssociated(target);
    else
        shell::startProgram(editor, {target});
}

void tarnhtm::OnPageSettings()
{
    // The frame is needed for its main grid name, which both names the settings file and becomes
    // its id.
    if (g_userName != DESIGNER_ACCOUNT || !m_frame)
        return;
    EnsureScreenSettingsFile(m_frame->m_mainGridName);
    ShowWebPaneDesigner(ScreenIni(), m_section);
}
