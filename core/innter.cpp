/*
 * Logs the user in and sets up the connection that the program shares. The constructor builds the
 * controls, and OnInitDialog then scales them to the background and fills in the remembered server
 * and users. OnOK copies the typed values into the globals, checks them and hands over to
 * loginSteps, which prepares a local database, opens the connection, remembers the names and loads
 * the user's values, in that order. Later steps read the globals that earlier ones set, so the
 * order matters. Keys arrive through a filter on the whole application, which gives Enter and F12
 * their own meaning here.
 */
#include "innter.h"

#include "CommandIds.h"
#include "FirstRun.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "Openers.h"
#include "StatisticsWorker.h"
#include "UiBusyGuard.h"

#include "ado/ConnectionString.h"
#include "ado/FreeTdsLogin.h"
#include "registry/Registry.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include <functional>

namespace {

const QString kCliuseinfo = QStringLiteral("cliuseinfo");
const QString kSystem = QStringLiteral("system");
const QString kCaption = QStringLiteral("Velmora软件");

const QString kServerEmpty = QStringLiteral("服务器名称不可为空");
const QString kUserEmpty = QStringLiteral("用户名称不可为空");
const QString kUserDisabled = QStringLiteral("此用户名已禁用,请使用其他用户名登入。");
const QString kLoginFailed = QStringLiteral("登录失败,请检查后重试。");

const QString kDefaultHelpPage = MAKER_SITE + QStringLiteral("/corvane/help.htm");

const QString kInternationalKey = QStringLiteral("Control Panel\\International");

const QColor kLabelColour(0, 0, 255);

// The dialog as its resource lays it out (client coordinates of a 330 x 250 window); the set-up
// scales every rectangle to the window that the background bitmap gives.
constexpr QSize kTemplateSize(330, 250);
struct TemplateRect
{
    int id;
    QRect rect;
};
// Ids pair with widgets through control(), so a row whose id no widget carries is skipped by the
// layout, and a widget without a row here gets no place from it.
const TemplateRect kTemplate[] = {
    {innter::IDC_BROWSER, QRect(0, 0, 330, 112)},
    {innter::IDC_PICTURE, QRect(0, 112, 330, 138)},
    {innter::IDC_LABEL_SERVER, QRect(34, 134, 58, 20)},
    {innter::IDC_LABEL_USER, QRect(34, 164, 58, 20)},
    {innter::IDC_LABEL_PASSWORD, QRect(34, 194, 58, 20)},
    {innter::IDC_SERVER, QRect(94, 133, 150, 22)},
    {innter::IDC_USER, QRect(94, 163, 150, 22)},
    {innter::IDC_PASSWORD, QRect(94, 193, 150, 22)},
    {innter::IDC_OK, QRect(258, 132, 56, 24)},
    {innter::IDC_HELP, QRect(258, 162, 56, 24)},
    {innter::IDC_CANCEL, QRect(258, 192, 56, 24)},
    {innter::IDC_ENUM_SERVERS, QRect(258, 222, 56, 20)},
};

// Bitmap 326: the band behind the fields, 420 x 160, blue fading into white with a soft wave.
QPixmap backgroundBitmap()
{
    QPixmap pixmap(420, 160);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, pixmap.height());
    sky.setColorAt(0.0, QColor(196, 218, 250));
    sky.setColorAt(1.0, QColor(250, 252, 255));
    p.fillRect(pixmap.rect(), sky);
    QPainterPath wave;
    wave.moveTo(0, 120);
    // The curve is only the upper edge of the wave. The two lines down to the bottom corners close
    // it into an area that can be filled, and the alpha of 90 lets the gradient show through.
    wave.cubicTo(120, 90, 260, 150, 420, 105);
    wave.lineTo(420, 160);
    wave.lineTo(0, 160);
    wave.closeSubpath();
    p.fillPath(wave, QColor(168, 198, 240, 90));
    p.setPen(QPen(QColor(120, 160, 220), 1));
    p.drawLine(0, 0, pixmap.width(), 0);
    return pixmap;
}

// A drop-down combo box that tells when its list opens.
class DropDownCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropdown;

    void showPopup() override
    {
        // The handler runs before the base class opens the list, so the pop-up already shows the
        // items that the handler has put in.
        if (onDropdown)
            onDropdown();
        QComboBox::showPopup();
    }
};

// Cuts white space at the end only; leading blanks stay. A text of nothing but blanks becomes
// empty, which is what the empty checks in OnOK rely on.
QString rightTrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// The wait cursor for the rest of a scope.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Doing the
    // restore in the destructor covers every early return of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

innter::innter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("innter"));
    setWindowTitle(kCaption);

    // The id in decimal becomes the object name, and control() finds the widget by that name
    // alone.
    auto named = [](QWidget *w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };

    m_browser = new QFrame(this);
    named(m_browser, IDC_BROWSER);
    // The browser band shows no page: an empty white surface.
    m_browser->setAutoFillBackground(true);
    QPalette band = m_browser->palette();
    band.setColor(QPalette::Window, Qt::white);
    m_browser->setPalette(band);

    m_picture = new QLabel(this);
    named(m_picture, IDC_PICTURE);
    m_picture->setScaledContents(true);
    m_picture->setPixmap(backgroundBitmap());

    m_serverLabel = new QLabel(QStringLiteral("服务器"), this);
    m_userLabel = new QLabel(QStringLiteral("用户名"), this);
    m_passwordLabel = new QLabel(QStringLiteral("密  码"), this);
    named(m_serverLabel, IDC_LABEL_SERVER);
    named(m_userLabel, IDC_LABEL_USER);
    named(m_passwordLabel, IDC_LABEL_PASSWORD);

    m_server = new QComboBox(this);
    auto *user = new DropDownCombo(this);
    user->onDropdown = [this] { OnDropdownUser(); };
    m_user = user;
    for (QComboBox *box : {m_server, m_user}) {
        box->setEditable(true);
        // A typed name stays in the edit field only. Without this policy, Enter in the field could
        // add it to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    named(m_server, IDC_SERVER);
    named(m_user, IDC_USER);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    named(m_password, IDC_PASSWORD);

    m_ok = new QPushButton(QStringLiteral("登入"), this);
    m_help = new QPushButton(QStringLiteral("帮助"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_enumServers = new QPushButton(QStringLiteral("重置"), this);
    named(m_ok, IDC_OK);
    named(m_help, IDC_HELP);
    named(m_cancel, IDC_CANCEL);
    named(m_enumServers, IDC_ENUM_SERVERS);
    // Hidden, but its work is still within reach: Ctrl+F12 calls EnumSqlServers directly.
    m_enumServers->hide();
    // Enter is handled by the dialog's own key rule, not by a default button.
    for (QPushButton *b : {m_ok, m_help, m_cancel, m_enumServers}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_ok, &QPushButton::clicked, this, &innter::OnOK);
    connect(m_help, &QPushButton::clicked, this, [] { OpenHelpPage(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_enumServers, &QPushButton::clicked, this, &innter::EnumSqlServers);

    // The picture lies under everything else.
    m_browser->lower();
    m_picture->lower();
    setTabOrder(m_server, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_help);
    setTabOrder(m_help, m_cancel);

    // Colours: the labels blue on a transparent background; the fields' text blue on their
    // own background.
    for (QLabel *label : {m_serverLabel, m_userLabel, m_passwordLabel}) {
        label->setAutoFillBackground(false);
        label->setAttribute(Qt::WA_TranslucentBackground);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, kLabelColour);
        label->setPalette(pal);
    }
    for (QWidget *field : {static_cast<QWidget *>(m_server), static_cast<QWidget *>(m_user),
                           static_cast<QWidget *>(m_password)}) {
        QPalette pal = field->palette();
        pal.setColor(QPalette::Text, kLabelColour);
        field->setPalette(pal);
        if (auto *box = qobject_cast<QComboBox *>(field))
            box->lineEdit()->setPalette(pal);
    }

    // A filter on the application sees the keys of every widget in the program, so eventFilter has
    // to sort out those of this window itself. The destructor takes the filter off again.
    qApp->installEventFilter(this);
    OnInitDialog();
}

innter::~innter()
{
    qApp->removeEventFilter(this);
}

QWidget *innter::control(int id) const
{
    return findChild<QWidget *>(QString::number(id));
}

void innter::OnInitDialog()
{
    layoutToBackground();

    m_server->clear();
    QString server = GetIniString(kCliuseinfo, kSystem, QStringLiteral("sqlserver"), QString());

    WriteRegionalSettings();

    // Set before it is needed twice: just below, when no server is remembered, and later in
    // SelectDefaultServer, when a search has found none.
    g_computerName = shell::computerName();
    if (server.isEmpty())
        server = g_computerName;
    m_server->addItem(server);
    m_server->setCurrentIndex(0);

    fillUserList();
    // fillUserList puts back the text it found, which is empty at this point. Selecting the first
    // entry again brings the latest user's name into the field.
    m_user->setCurrentIndex(0);

    if (g_userName == DESIGNER_ACCOUNT) {
        m_user->setEditText(DESIGNER_ACCOUNT);
        m_user->setEnabled(false);
    }
    m_server->setFocus();
}

void innter::layoutToBackground()
{
    // The window becomes as wide as the bitmap and twice as high, centred on the screen; each
    // control keeps its place and size in proportion.
    const QSize bitmap = backgroundBitmap().size();
    const int w = bitmap.width();
    const int h = 2 * bitmap.height();
    setFixedSize(w, h);
    // With the 420 x 160 bitmap the window is 420 x 320, so the factors are 420 / 330 = 1.2727 and
    // 320 / 250 = 1.28. The server box (94, 133, 150, 22) lands at (120, 170, 191, 28).
    const double sx = double(w) / kTemplateSize.width();
    const double sy = double(h) / kTemplateSize.height();
    for (const TemplateRect &t : kTemplate) {
        QWidget *c = control(t.id);
        if (!c)
            continue;
        QRect r(qRound(t.rect.x() * sx), qRound(t.rect.y() * sy), qRound(t.rect.width() * sx),
                qRound(t.rect.height() * sy));
        // The scaled top is 112 * 1.28, rounded to 143, which leaves a height of 320 - 143 = 177.
        // Taking the rest of the window instead of a scaled height leaves no gap from rounding at
        // the edge.
        if (t.id == IDC_PICTURE) // from its scaled top down to the window's bottom-right corner
            r = QRect(0, r.top(), w, h - r.top());
        c->setGeometry(r);
    }
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // The window is twice as high as the bitmap, so the bitmap's height is the half to take
        // off.
        move(s.x() + s.width() / 2 - w / 2, s.y() + s.height() / 2 - bitmap.height());
    }
}

void innter::WriteRegionalSettings()
{
    registry::setString(kInternationalKey, QStringLiteral("sShortDate"), QStringLiteral("yyyy-MM-dd"));
    registry::setString(kInternationalKey, QStringLiteral("iLZero"), QStringLiteral("1"));
}

void innter::fillUserList()
{
    // Only the names that are there: an empty user2 or user3 makes no blank line in the list.
    const QString typed = m_user->currentText();
    m_user->clear();
    for (int k = 1; k <= 3; ++k) {
        const QString user = GetIniString(kCliuseinfo, kSystem, QStringLiteral("user%1").arg(k),
                                          QString());
        if (!user.isEmpty())
            m_user->addItem(user);
    }
    m_user->setEditText(typed);
}

void innter::OnDropdownUser()
{
    fillUserList();
}

QStringList NetworkSqlServers()
{
    // The embedded server is this computer's; the remote ones are those FreeTDS is set up for.
    return ado::freeTdsConfiguredServers();
}

void innter::EnumSqlServers()
{
    UiBusyGuard busy;
    m_server->clear();
    for (const QString &name : NetworkSqlServers()) {
        m_server->addItem(name);
        // Lets the list repaint while it fills. Other waiting events are delivered here too, so
        // handlers can run in the middle of this loop; busy stands until the function returns.
        QCoreApplication::processEvents();
    }
    SelectDefaultServer();
}

void innter::SelectDefaultServer()
{
    if (m_server->count() == 0)
        m_server->addItem(g_computerName);
    m_server->setCurrentIndex(0);
}

void innter::OpenHelpPage()
{
    g_workString = GetIniString(kCliuseinfo, kSystem, QStringLiteral("help"), kDefaultHelpPage);
    OpenPageOrReport(g_workString);
}

bool innter::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    // Key events also pass through objects that are not widgets, such as the native window. The
    // cast gives null for those and they go on untouched, as do keys for other windows.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this || !isVisible())
        return QDialog::eventFilter(watched, e);
    // A combo box's list belongs to its own pop-up window: not looked at here.
    auto *key = static_cast<QKeyEvent *>(e);
    if (key->key() == Qt::Key_F12) {
        if (key->modifiers() & Qt::ControlModifier)
            EnumSqlServers();
        // F12 is swallowed with or without Ctrl, but only Ctrl+F12 searches for servers.
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (w == m_ok) {
            m_ok->click();
        } else {
            // Enter walks through the fields like Tab and logs in only when the login button has
            // the focus. On the help and cancel buttons it moves on as well and does not press
            // them.
            focusNextChild();
        }
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void innter::message(const QString &text)
{
    // The box itself shows the normal cursor while the login's wait cursor stands.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    AfxMessageBox(text);
    QApplication::restoreOverrideCursor();
}

QString innter::LoginConnectionString()
{
    using ado::quoteConnectionValue;
    // Built from the globals, not from the controls, so OnOK must have stored the typed values
    // first.
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=")
           + quoteConnectionValue(g_userName) + QStringLiteral(";PassWord=")
           + quoteConnectionValue(g_password) + QStringLiteral(";Initial Catalog=")
           + quoteConnectionValue(g_databaseName) + QStringLiteral(";Data Source=")
           + quoteConnectionValue(g_serverName);
}

void innter::RememberRecentUser(const QString &user)
{
    // Both names are read before the first write, which replaces user1. From A, B, C a login of D
    // gives D, A, B. A login of B gives B, A, C: user3 stays, since writing B there would list it
    // twice. A login of A changes nothing.
    const QString u1 = GetIniString(kCliuseinfo, kSystem, QStringLiteral("user1"), QString());
    const QString u2 = GetIniString(kCliuseinfo, kSystem, QStringLiteral("user2"), QString());
    if (user == u1)
        return;
    WriteIniString(kCliuseinfo, kSystem, QStringLiteral("user1"), user);
    WriteIniString(kCliuseinfo, kSystem, QStringLiteral("user2"), u1);
    if (user != u2)
        WriteIniString(kCliuseinfo, kSystem, QStringLiteral("user3"), u2);
}

void innter::OnOK()
{
    WaitCursor wait;

    // The server name is put in capitals here, so the connection string and the remembered server
    // both use that form.
    g_serverName = rightTrimmed(m_server->currentText()).toUpper();
    g_userName = rightTrimmed(m_user->currentText());
    g_password = rightTrimmed(m_password->text());

    if (g_serverName.isEmpty()) {
        message(kServerEmpty);
        return;
    }
    if (g_userName.isEmpty()) {
        message(kUserEmpty);
        return;
    }
    // "sa" is refused in every spelling, as the server compares login names.
    if (g_userName.compare(QStringLiteral("sa"), Qt::CaseInsensitive) == 0) {
        message(kUserDisabled);
        return;
    }

    if (!loginSteps())
        return;
    PostCommand(parentWidget(), ID_RUN_START_SQL);
    QDialog::accept();
}

bool innter::loginSteps()
{
    UiBusyGuard busy;

    // The right-hand side runs only for a server on this computer. It has to come before the
    // connection is opened, because the connection string names the database as its initial
    // catalog.
    if (ServerIsOnThisComputer() && !CreateDatabaseIfMissing()) {
        // The first run failed: the dialog ends as cancelled, the main window stays without a
        // connection.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }

    g_connectionString = LoginConnectionString();
    if (!openSharedConnection()) {
        message(kLoginFailed);
        return false;
    }

    // Written only once the connection stands, so a mistyped server or user does not become the
    // suggestion at the next start.
    WriteIniString(kCliuseinfo, kSystem, QStringLiteral("sqlserver"), g_serverName);
    RememberRecentUser(g_userName);

    // Comes last because it needs the open connection. It returns nothing, so the login counts as
    // successful from here on.
    loadLoginValues();
    return true;
}
