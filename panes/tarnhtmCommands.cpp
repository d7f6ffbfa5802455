// The web pane's two-way traffic: the command posts of its page and the messages that other
// panes send it.

#include "tarnhtm.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "UiBusyGuard.h"
#include "WebPageText.h"

#include "ado/Ado.h"
#include "browser/WebBrowser.h"

#include <QCoreApplication>
#include <QFile>

namespace {

const QString kCommandNote = QStringLiteral("  指令有错。 ");
const QString kQuitDone = QStringLiteral("修改成功，请重新登入。");

const char *const kCommandWords[] = {"sendurda", "sendurl", "senddata", "quitsystem"};

QString picturePath(const QString &pattern, int n)
{
    QString path = pattern;
    path.replace(QLatin1String("^pic^"), QStringLiteral("pic") + QString::number(n));
    path.replace(u'\\', u'/');
    return path;
}

// Runs a command text on the shared command; any result is released at once.
bool runCommandText(const QString &sql)
{
    auto lock = LockSharedConnection();
    if (!g_command || sql.isEmpty())
        return false;
    try {
        g_command->setCommandText(sql);
        g_command->setCommandType(ado::adCmdText);
        g_command->Execute();
        return true;
    } catch (const ado::Error &) {
        return false;
    }
}

} // namespace

void tarnhtm::OnFormAction(const FormActionEvent &e)
{
    switch (e.code()) {
    case FA_TAKE_RECORD:
        TakeRecord(e.recordset());
        break;
    case FA_FILTER_CHANGED:
        PostCommand(this, ID_FORM_REFRESH);
        break;
    case FA_PAGE_DATA:
    case FA_PAGE_TEXT:
        // The refresh is posted, so it runs after this and sees the new text.
        m_pageData = e.text();
        PostCommand(this, ID_FORM_REFRESH);
        break;
    default:
        break;
    }
}

void tarnhtm::TakeRecord(const std::shared_ptr<ado::Recordset> &sender)
{
    if (m_takingRecord)
        return;
    m_takingRecord = true;
    for (int n = 0; n < PICTURE_COUNT; ++n)
        QFile::remove(picturePath(m_pictureTemplate, n));
    m_fieldValues.fill(QString());
    m_senderRecordset = sender;
    QString text = ini(QStringLiteral("msgctrl"));
    try {
        if (sender && sender->State() == ado::adStateOpen && !sender->BOF()
            && !sender->EndOfFile()) {
            const ado::Fields fields = sender->Fields();
            int picture = 0;
            // Only 100 field texts are held: the fields after them are ignored.
            for (int j = 0; j < fields.Count() && j < FIELD_COUNT; ++j) {
                const ado::Field field = fields.Item(j);
                if (field.Type() == ado::adLongVarBinary) {
                    SavePictureFile(picture, m_pictureTemplate, field.Value());
                    ++picture;
                    continue;
                }
                m_fieldValues[size_t(j)] = VariantToText(field.Value());
                text.replace(QStringLiteral("%pf%1%").arg(j), m_fieldValues[size_t(j)]);
            }
        }
    } catch (const ado::Error &) {
        // A record set that cannot be read gives the template as it stands.
    }
    m_pageData = text;
    PostCommand(this, ID_FORM_REFRESH);
    m_takingRecord = false;
}

QString tarnhtm::FillReportTemplate(const QString &text)
{
    UiBusyGuard busy;
    if (!busy)
        return QString();
    const QString templ =
        GetIniString(ScreenIni(), m_section, QStringLiteral("report"), QString(), MacroTarget::Sql);
    return FillTemplateValues(templ, text);
}

bool tarnhtm::TrustedSource(const browser::PostNavigation &navigation) const
{
    if (!navigation.topFrame)
        return false;
    return SameOrigin(navigation.frameAddress, g_localUrl)
           || SameOrigin(navigation.frameAddress, ini(QStringLiteral("htm")));
}

bool tarnhtm::OnBeforeNavigate2(const browser::PostNavigation &navigation)
{
    // The browser hands over only form posts: links and GET forms never come here.
    if (!TrustedSource(navigation))
        return false;
    const QString address = navigation.address;
    const QString decodedAddress = DecodeUrlText(address);
    // The form arrives urlencoded: its bytes are ASCII, split before they are decoded.
    const QString formData = QString::fromLatin1(navigation.postData);

    bool cancel = false;
    bool anyWord = false;
    for (const char *word : kCommandWords)
        anyWord = anyWord || decodedAddress.indexOf(QLatin1String(word)) > 0;
    if (!anyWord)
        return false;
    // Like any request while another operation runs, the command is refused as a whole.
    if (g_uiBusy)
        return true;

    for (const char *w : kCommandWords) {
        const QLatin1String word(w);
        if (decodedAddress.indexOf(word) <= 0)
            continue;
        if (word == QLatin1String("sendurda") || word == QLatin1String("sendurl")) {
            const bool fromForm = word == QLatin1String("sendurda");
            m_commandText = FillReportTemplate(fromForm ? formData : address);
            cancel = true;
            if (RoutePageCommand(FA_PAGE_TEXT))
                return cancel;
        } else if (word == QLatin1String("senddata")) {
            m_commandText = FillReportTemplate(formData);
            if (!runCommandText(m_commandText)) {
                ReportSqlError(m_commandText, kCommandNote, DB_ERROR_RETRY);
                return true;
            }
            if (RoutePageCommand(FA_PAGE_DATA))
                return cancel;
        } else {
            m_commandText = FillReportTemplate(formData);
            if (!runCommandText(m_commandText)) {
                // The filled text holds the new password: the template is shown and kept.
                ReportSqlError(GetIniString(ScreenIni(), m_section, QStringLiteral("report"),
                                            QString(), MacroTarget::Sql),
                               kCommandNote, DB_ERROR_RETRY);
                return true;
            }
            AfxMessageBox(kQuitDone);
            // The open screens are not asked: the account's password has just changed.
            QCoreApplication::exit(0);
            return cancel;
        }
    }
    return cancel;
}

bool tarnhtm::RoutePageCommand(int code)
{
    const QString semsg = ini(QStringLiteral("semsg"), QStringLiteral("0"));
    if (semsg == QLatin1String("0"))
        return true;
    if (semsg == QLatin1String("1") || semsg == QLatin1String("2")) {
        // The receiver gets a copy of the text: this pane's next command overwrites it.
        FormPane *target = !m_frame ? nullptr
                           : semsg == QLatin1String("1") ? m_frame->m_pane1
                                                         : m_frame->m_pane2;
        PostFormAction(target, code, m_commandText);
        return true;
    }
    return false;
}
