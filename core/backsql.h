#pragma once
// The backup dialog (dialog 356): saves the database to a backup file ("back"), restores it
// from one ("restor") or resets the system by dropping the database ("clear"). The dialog
// runs no SQL itself: it collects the file, starts one of the database workers and waits for
// its WM_FORMACTION. A backup closes the dialog when it succeeds and lets the user try again
// when it fails; a restore or a reset ends the program once its result has been shown.
//
// Its controls carry their dialog ids as object names ("1091", "1007", ...).

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class backsql : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 356;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_BROWSE = 1007,
        IDC_STATUS = 1015,
        IDC_LABEL = 1016,
        IDC_PROGRESS = 1017,
        IDC_TITLE = 1018,
        IDC_FILE = 1091,
    };

    explicit backsql(QWidget *parent = nullptr);

    // "back", "restor" or "clear"; set before DoModal, compared exactly.
    QString m_mode;

    // OnInitDialog, then the modal run. IDOK after a successful backup, IDCANCEL when closed.
    int DoModal();
    void OnInitDialog();

    // Button 1007: the file chosen in the file dialog goes into the file field.
    void OnBrowseFile();
    // Button 1: starts the mode's worker.
    void OnStartJob();
    // The worker's result.
    void OnJobDone(int job, int step);
    // Timer 0: the progress bar moves on by 5, from 100 back to 0.
    void OnTimer();

    // Cancel, Esc and the close box. While a worker runs the dialog cannot be closed: its
    // result needs a receiver, and a restore or reset must still end the program.
    void reject() override;

    QWidget *control(int id) const;
    // True from the start of a worker to its result.
    bool jobRunning() const { return m_running; }

    // Test seams. The file dialog of OnBrowseFile (argument: the folder it starts in, empty
    // for the default; result: the chosen path, empty when cancelled). The end of the program
    // after a restore or a reset (by default the message loops end with exit code 0, without
    // asking any screen). The result pauses (by default the user-interface thread sleeps).
    using ChooseFileHook = std::function<QString(const QString &startFolder)>;
    static void SetChooseFileHook(ChooseFileHook hook);
    using QuitHook = std::function<void()>;
    static void SetQuitHook(QuitHook hook);
    using PauseHook = std::function<void(int milliseconds)>;
    static void SetPauseHook(PauseHook hook);

protected:
    bool event(QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;

private:
    void startProgress();
    void pause(int milliseconds);
    void quitProgram();

    QLabel *m_title;
    QLabel *m_label;
    QLineEdit *m_file;
    QPushButton *m_browse;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    int m_timerId = 0;
    bool m_running = false;
};
