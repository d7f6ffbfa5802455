#include "backsql.h"

#include "CMainFrame.h"

#include "DatabaseWorkers.h"
#include "Globals.h"
#include "MessageBox.h"
#include "Messages.h"
#include "QuestionBox.h"
#include "StatisticsWorker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimerEvent>

namespace {

const QString kDbk = QStringLiteral(".dbk");

backsql::ChooseFileHook &chooseFileHook()
{
    static backsql::ChooseFileHook hook;
    return hook;
}

backsql::QuitHook &quitHook()
{
    static backsql::QuitHook hook;
    return hook;
}

backsql::PauseHook &pauseHook()
{
    static backsql::PauseHook hook;
    return hook;
}

QString withDbk(const QString &path)
{
    // case-sensitive: "X.DBK" becomes "X.DBK.dbk"
    return path.right(4) == kDbk ? path : path + kDbk;
}

} // namespace

void backsql::SetChooseFileHook(ChooseFileHook hook) { chooseFileHook() = std::move(hook); }
void backsql::SetQuitHook(QuitHook hook) { quitHook() = std::move(hook); }
void backsql::SetPauseHook(PauseHook hook) { pauseHook() = std::move(hook); }

backsql::backsql(QWidget *parent) : QDialog(parent)
{
    // 227 x 136 dialog units
    setFixedSize(340, 221);
    auto named = [](QWidget *w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    m_title = new QLabel(this);
    named(m_title, IDC_TITLE);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setGeometry(10, 14, 320, 22);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);

    m_label = new QLabel(QStringLiteral("备份到："), this);
    named(m_label, IDC_LABEL);
    m_label->setGeometry(24, 58, 292, 20);

    // The status text, the file field and the progress bar share one place.
    const QRect place(24, 84, 292, 24);
    m_file = new QLineEdit(this);
    named(m_file, IDC_FILE);
    m_file->setGeometry(place.adjusted(0, 0, -40, 0));
    m_browse = new QPushButton(QStringLiteral("选"), this);
    named(m_browse, IDC_BROWSE);
    m_browse->setGeometry(place.right() - 33, place.top(), 34, place.height());
    m_status = new QLabel(QStringLiteral("备份中，请稍候......"), this);
    named(m_status, IDC_STATUS);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setGeometry(place);
    m_progress = new QProgressBar(this);
    named(m_progress, IDC_PROGRESS);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(place.translated(0, 30).adjusted(0, 4, 0, -4));
    m_progress->hide();

    m_ok = new QPushButton(QStringLiteral("备份"), this);
    named(m_ok, IDC_OK);
    m_ok->setDefault(true);
    m_ok->setGeometry(128, 170, 88, 28);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    named(m_cancel, IDC_CANCEL);
    m_cancel->setGeometry(228, 170, 88, 28);

    connect(m_browse, &QPushButton::clicked, this, &backsql::OnBrowseFile);
    connect(m_ok, &QPushButton::clicked, this, &backsql::OnStartJob);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *backsql::control(int id) const
{
    return findChild<QWidget *>(QString::number(id), Qt::FindDirectChildrenOnly);
}

int backsql::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void backsql::OnInitDialog()
{
    if (m_mode == QLatin1String("back")) {
        m_title->setText(QStringLiteral("备份数据"));
        m_label->setText(QStringLiteral("备份到："));
        m_status->setText(QStringLiteral("备份中，请稍候......"));
        m_ok->setText(QStringLiteral("备份"));
    } else if (m_mode == QLatin1String("restor")) {
        m_title->setText(QStringLiteral("恢复数据"));
        m_label->setText(QStringLiteral("请选择备份文件："));
        m_status->setText(QStringLiteral("恢复中，请稍候......"));
        m_ok->setText(QStringLiteral("恢复"));
    } else if (m_mode == QLatin1String("clear")) {
        m_title->setText(QStringLiteral("系统复位"));
        m_label->hide();
        m_status->setText(QStringLiteral("复位中，请稍候......"));
        m_ok->setText(QStringLiteral("复位"));
        m_file->hide();
        m_browse->hide();
        m_progress->show();
        return;
    }
    // "back" and "restor": the file field takes the status text's place
    m_status->hide();
}

void backsql::OnBrowseFile()
{
    const bool serverElsewhere = !ServerIsOnThisComputer();
    const QString startFolder =
        serverElsewhere ? QStringLiteral("\\\\") + g_computerName : QString();
    // A backup names the file it writes, which need not exist yet; a restore picks one.
    const bool save = m_mode == QLatin1String("back");
    QString path;
    if (const ChooseFileHook &hook = chooseFileHook()) {
        path = hook(startFolder);
    } else {
        QFileDialog chooser(this, QString(), startFolder, QStringLiteral("pendor(*.dbk)"));
        chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
            path = QDir::toNativeSeparators(chooser.selectedFiles().first());
    }
    if (!path.isEmpty()) {
        if (serverElsewhere && !path.startsWith(QLatin1String("\\\\")))
            AfxMessageBox(QStringLiteral("请通过网上领居选择文件"));
        else
            m_file->setText(withDbk(path));
    }
    QDir::setCurrent(g_appDir);
}

void backsql::startProgress()
{
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    if (!m_timerId)
        m_timerId = startTimer(300);
}

void backsql::OnStartJob()
{
    QString path = m_file->text();
    if (m_mode == QLatin1String("clear")) {
        if (AfxMessageBoxOkCancel(QStringLiteral(
                "警告！系统复位将清除数据库中的所有数据及设置。要继续吗?"))
            != IDOK)
            return;
        startProgress();
        m_progress->show();
        m_cancel->hide();
        m_ok->hide();
        repaint();
        m_running = true;
        SetWorkerRunning(true);
        StartDatabaseWorker(ResetDatabaseProc, this);
        return;
    }
    if (m_mode != QLatin1String("back") && m_mode != QLatin1String("restor"))
        return;
    if (path.isEmpty()) {
        AfxMessageBox(QStringLiteral("文件名不可为空"));
        return;
    }
    startProgress();
    m_file->hide();
    m_browse->hide();
    m_label->hide();
    m_status->hide();
    m_cancel->hide();
    m_ok->hide();
    m_progress->show();
    repaint();
    m_running = true;
    SetWorkerRunning(true);
    if (m_mode == QLatin1String("back")) {
        g_workerArgument = BackupStatement(withDbk(path));
        StartDatabaseWorker(BackupDatabaseProc, this);
    } else {
        g_workerArgument = path; // as typed
        StartDatabaseWorker(RestoreDatabaseProc, this);
    }
}

void backsql::OnTimer()
{
    const int position = m_progress->value();
    m_progress->setValue(position < 100 ? position + 5 : 0);
}

void backsql::pause(int milliseconds)
{
    repaint();
    QApplication::restoreOverrideCursor();
    if (const PauseHook &hook = pauseHook())
        hook(milliseconds);
    else
        QThread::msleep(milliseconds);
}

void backsql::quitProgram()
{
    if (const QuitHook &hook = quitHook())
        hook();
    else
        QCoreApplication::exit(0);
}

void backsql::OnJobDone(int job, int step)
{
    m_progress->hide();
    m_running = false;
    SetWorkerRunning(false);
    if (step < 0)
        return;
    const bool ok = step == 0;
    switch (job) {
    case DBJOB_RESTORE:
        m_status->setText(ok ? QStringLiteral("恢复完成，请退出重新登入。")
                             : QStringLiteral("恢复失败，请稍后再试。"));
        m_status->show();
        if (!ok)
            m_label->show();
        pause(ok ? 1000 : 2000);
        quitProgram();
        return;
    case DBJOB_BACKUP:
        if (ok) {
            m_status->setText(QStringLiteral("备份完成"));
            m_status->show();
            m_label->show();
            pause(1000);
            done(QDialog::Accepted);
            return;
        }
        m_status->setText(QStringLiteral("备份失败"));
        m_status->show();
        pause(1000);
        m_label->setText(QStringLiteral("备份到...."));
        m_status->hide(); // the file field takes its place again
        m_label->show();
        m_file->show();
        m_browse->show();
        m_cancel->show();
        m_ok->show();
        return;
    case DBJOB_RESET:
        m_status->setText(ok ? QStringLiteral("复位完成，请退出重新登入。")
                             : QStringLiteral("复位失败，请稍后再试。"));
        m_status->show();
        if (!ok)
            m_label->hide();
        pause(1000);
        quitProgram();
        return;
    default: return;
    }
}

bool backsql::event(QEvent *e)
{
    if (e->type() == WM_FORMACTION) {
        const auto *action = static_cast<FormActionEvent *>(e);
        OnJobDone(action->code(), int(action->number()));
        return true;
    }
    return QDialog::event(e);
}

void backsql::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_timerId) {
        OnTimer();
        return;
    }
    QDialog::timerEvent(e);
}

void backsql::reject()
{
    if (m_running)
        return;
    QDialog::reject();
}

// The main frame's openers of the dialog.

namespace {

void runBackupDialog(QWidget *parent, const QString &mode)
{
    backsql dialog(parent);
    dialog.m_mode = mode;
    dialog.DoModal();
}

} // namespace

void CMainFrame::OnBackup()
{
    runBackupDialog(this, QStringLiteral("back"));
}

void CMainFrame::OnRestore()
{
    runBackupDialog(this, QStringLiteral("restor"));
}

void CMainFrame::OnSystemReset()
{
    // The same condition as the command's enable state: the administrator or the designer,
    // with the server on this computer.
    if (!LoggedInAsAdminOrDesigner() || !ServerIsOnThisComputer())
        return;
    runBackupDialog(this, QStringLiteral("clear"));
}
