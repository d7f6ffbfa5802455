#pragma once
// The login dialog (dialog 324, "Velmora软件"): server, user and password; the first run for a
// server on this computer; the shared connection; and everything the work of the user needs
// loaded: company texts, the %dp1%..%dp6% texts, the pending stock documents, the menu
// rights and profile, the field dictionary. It keeps no state of its own: what it reads and
// sets are the program's globals.
//
// Its controls carry their dialog ids as object names ("1364", "1090", ...).

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class innter : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 324;
    static constexpr int IDB_BACKGROUND = 326;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_BROWSER = 1000,
        IDC_ENUM_SERVERS = 1007, // hidden "重置"
        IDC_LABEL_SERVER = 1023,
        IDC_LABEL_USER = 1024,
        IDC_LABEL_PASSWORD = 1025,
        IDC_USER = 1090,
        IDC_PASSWORD = 1091,
        IDC_PICTURE = 1193,
        IDC_HELP = 1332,
        IDC_SERVER = 1364,
    };

    explicit innter(QWidget *parent = nullptr);
    ~innter() override;

    // The control of a dialog id, or null.
    QWidget *control(int id) const;
    QComboBox *serverBox() const { return m_server; }
    QComboBox *userBox() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }

    // The login (button "登入", or Enter on it). Ends the dialog with OK only after a
    // successful login; every refusal and a failed connection leave it open.
    void OnOK();

    // The user list opens: it is filled again with [system] user1, user2, user3.
    void OnDropdownUser();
    // Fills the server list from the network (button 1007 and Ctrl+F12).
    void EnumSqlServers();
    // This computer's name into an empty server list; selects the first entry.
    void SelectDefaultServer();
    // The help button: [system] help of cliuseinfo (default the maker's help page) opened
    // with the program associated with it.
    static void OpenHelpPage();

    // The user's menu rights, profile, branch and %cb%; false (with its message) when the
    // user's rights table cannot be read or is empty.
    bool LoadUserRights();
    // The six %dp1%..%dp6% texts (contrast rows 41 to 46).
    static void LoadDepartmentCaptions();

    // The connection string of the login from the typed values; the server, user and
    // password are quoted by the connection-string rules, so that a ';' in a password cannot
    // add an attribute.
    static QString LoginConnectionString();
    // [system] user1..user3 after a successful login of user: the latest first.
    static void RememberRecentUser(const QString &user);
    // The regional settings that give the program its date format (yyyy-MM-dd, leading
    // zeros), written at every opening of the dialog.
    static void WriteRegionalSettings();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void OnInitDialog();
    void layoutToBackground();
    void fillUserList();
    void message(const QString &text);
    // Login steps 11 to 15: the values the work of this user needs.
    void loadLoginValues();
    // Steps 4 to 15, while g_uiBusy is held; false when the login stops.
    bool loginSteps();
    // Opens g_connection with g_connectionString and binds g_command to it; false when the
    // connection cannot be opened.
    static bool openSharedConnection();

    QFrame *m_browser = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_serverLabel = nullptr;
    QLabel *m_userLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QComboBox *m_server = nullptr;
    QComboBox *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_help = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_enumServers = nullptr;
};

// The SQL servers the network offers: the sections with a host of the FreeTDS files.
QStringList NetworkSqlServers();
