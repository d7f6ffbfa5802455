#pragma once
// The SQL console (dialog 341): any SQL text run on the program's database; the status line
// tells only whether it ran. No rows are shown, no server error text, nothing goes to the
// error file.
//
// The texts run on a connection of the console's own, opened with the login's connection
// string when the dialog is made and closed with it: a "use master" or a "begin tran" typed
// here stays in the console and never reaches the session the rest of the program works on.
//
// Its controls carry their dialog ids as object names ("1091", "1372", "1", "2").

#include <QDialog>

#include <memory>

namespace ado {
class Connection;
}

class QLabel;
class QPlainTextEdit;
class QPushButton;

class createdatabase : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 341;
    enum ControlId {
        IDC_EXECUTE = 1, // default button "执行" (IDOK)
        IDC_EXIT = 2,    // "退出" (IDCANCEL)
        IDC_SQL_TEXT = 1091,
        IDC_STATUS = 1372,
    };

    explicit createdatabase(QWidget *parent = nullptr);
    ~createdatabase() override;

    // The control of a dialog id, or null.
    QWidget *control(int id) const;
    QPlainTextEdit *sqlEdit() const { return m_sql; }
    QLabel *statusLine() const { return m_status; }

    // Runs the trimmed text as one text command; the dialog stays open. The status line
    // says "提示：执行完成" or "提示：执行失败" (an empty text, an error in any statement of the
    // batch, or a console whose connection could not be opened).
    void OnExecute();
    // Every change of the text resets the status line to "提示:".
    void OnSqlTextChanged();

    // Closes the console's connection with the dialog; a transaction left open there is
    // rolled back.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void closeConnection();

    std::shared_ptr<ado::Connection> m_connection;
    QPlainTextEdit *m_sql;
    QLabel *m_status;
    QPushButton *m_execute;
    QPushButton *m_exit;
};
