/*
 * Shows a fixed-size SQL console and runs its text through ADO. The constructor places the
 * controls and tries to open a private connection; m_connection stays null if that fails, and
 * OnExecute treats null as a failed run. A click or a plain Enter in the edit leads to OnExecute,
 * which writes the outcome to the status line until the text changes again. Both done() and the
 * destructor go through closeConnection, which therefore has to bear a second call.
 */
#include "createdatabase.h"

#include "Globals.h"

#include "ado/Ado.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("Dialog");
const QString kStatusTemplate = QStringLiteral("提示：");
const QString kStatusReset = QStringLiteral("提示:"); // ASCII colon, unlike the template's
const QString kDone = QStringLiteral("提示：执行完成");
const QString kFailed = QStringLiteral("提示：执行失败");
const QString kExecute = QStringLiteral("执行");
const QString kExit = QStringLiteral("退出");

// Template 341 is 263 x 161 dialog units; the controls in dialog units.
constexpr double kUnitX = 1.5;
constexpr double kUnitY = 1.625;
constexpr QSize kTemplateSize(263, 161);
constexpr QRect kSqlRect(7, 7, 249, 118);
constexpr QRect kStatusRect(7, 138, 120, 10);
constexpr QRect kExecuteRect(145, 134, 50, 16);
constexpr QRect kExitRect(206, 134, 50, 16);

// Scales from dialog units to pixels, rounding position and size separately. kSqlRect (7, 7, 249,
// 118) gives 10.5, 11.375, 373.5 and 191.75, so it becomes (11, 11, 374, 192).
QRect toPixels(const QRect &r)
{
    return QRect(qRound(r.x() * kUnitX), qRound(r.y() * kUnitY), qRound(r.width() * kUnitX),
                 qRound(r.height() * kUnitY));
}

} // namespace

createdatabase::createdatabase(QWidget *parent)
    : QDialog(parent),
      m_sql(new QPlainTextEdit(this)),
      m_status(new QLabel(kStatusTemplate, this)),
      m_execute(new QPushButton(kExecute, this)),
      m_exit(new QPushButton(kExit, this))
{
    setWindowTitle(kCaption);
    setFixedSize(qRound(kTemplateSize.width() * kUnitX), qRound(kTemplateSize.height() * kUnitY));

    m_sql->setObjectName(QString::number(IDC_SQL_TEXT));
    m_status->setObjectName(QString::number(IDC_STATUS));
    m_execute->setObjectName(QString::number(IDC_EXECUTE));
    m_exit->setObjectName(QString::number(IDC_EXIT));

    // A multi-line edit that scrolls sideways and leaves Enter to the default button.
    m_sql->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_sql->setTabChangesFocus(true);
    m_sql->installEventFilter(this);
    m_sql->setGeometry(toPixels(kSqlRect));
    m_status->setGeometry(toPixels(kStatusRect));
    m_execute->setGeometry(toPixels(kExecuteRect));
    m_exit->setGeometry(toPixels(kExitRect));
    m_execute->setDefault(true);
    m_execute->setAutoDefault(true);
    m_exit->setAutoDefault(false);

    connect(m_execute, &QPushButton::clicked, this, &createdatabase::OnExecute);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_sql, &QPlainTextEdit::textChanged, this, &createdatabase::OnSqlTextChanged);
    m_sql->setFocus();

    // A console that cannot open its connection reports every run as failed.
    try {
        auto connection = ado::Connection::create();
        connection->Open(g_connectionString);
        // Stored only after Open has returned. If Open throws, the local pointer lets the object
        // go and the member stays null.
        m_connection = connection;
    } catch (const std::exception &) {
    }
}

createdatabase::~createdatabase()
{
    closeConnection();
}

void createdatabase::done(int result)
{
    // reject() and accept() both end in done(), so the exit button and Escape close the connection
    // here, without waiting for the dialog to be destroyed.
    closeConnection();
    QDialog::done(result);
}

void createdatabase::closeConnection()
{
    if (!m_connection)
        return;
    // The destructor comes through here too, and an exception leaving a destructor would end the
    // process. The reset after the block makes a second call return at once.
    try {
        if (m_connection->State() == ado::adStateOpen)
            m_connection->Close();
    } catch (const std::exception &) {
    }
    m_connection.reset();
}

QWidget *createdatabase::control(int id) const
{
    return findChild<QWidget *>(QString::number(id));
}

void createdatabase::OnExecute()
{
    const QString text = m_sql->toPlainText().trimmed();
    bool ran = false;
    if (!text.isEmpty() && m_connection) {
        try {
            auto command = ado::Command::create();
            command->setActiveConnection(m_connection);
            command->setCommandText(text);
            command->setCommandType(ado::adCmdText);
            // No time-out of its own: a console text runs as long as it needs. The server
            // reports the first error of the batch, whichever statement it came from.
            std::shared_ptr<ado::Recordset> rows = command->Execute();
            // A text that returns rows leaves an open recordset, which is closed unread. ran is
            // set after this, so an error while closing counts as a failed run too.
            if (rows && rows->State() == ado::adStateOpen)
                rows->Close();
            ran = true;
        } catch (const std::exception &) {
            ran = false;
        }
    }
    m_status->setText(ran ? kDone : kFailed);
}

void createdatabase::OnSqlTextChanged()
{
    m_status->setText(kStatusReset);
}

bool createdatabase::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_sql && e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        // The keypad's Enter carries KeypadModifier; masking it out lets that key match NoModifier
        // like the main one. Shift+Enter matches neither case below and goes on to the edit.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is the default button's; Ctrl+Enter makes a new line, as a Windows
            // multi-line edit does.
            if (modifiers == Qt::NoModifier) {
                m_execute->click();
                return true;
            }
            if (modifiers == Qt::ControlModifier) {
                m_sql->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}
