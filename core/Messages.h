#pragma once
// Window messages as posted Qt events. A message is always posted (never sent): its handler
// runs later, one at a time, in order. A text "passed by address" travels as a copy inside
// the event; a record set travels as a shared pointer.

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <variant>

namespace ado {
class Recordset;
}

// Event types: QEvent::User + the Windows message offset above WM_USER.
constexpr QEvent::Type WM_FORMACTION = QEvent::Type(QEvent::User + 102);
constexpr QEvent::Type WM_TREEDONE = QEvent::Type(QEvent::User + 103);
constexpr QEvent::Type AFX_WM_RESETTOOLBAR = QEvent::Type(QEvent::User + 200);
constexpr QEvent::Type WM_COMMAND = QEvent::Type(QEvent::User + 201);
constexpr QEvent::Type WM_CLOSE_POSTED = QEvent::Type(QEvent::User + 202);

// Action codes that grid and document panes receive with WM_FORMACTION.
enum FormActionCode {
    FA_LOAD_BLANK = 0,
    FA_LOAD = 1,
    FA_ARRANGE = 2,
    FA_SHOW = 3,
    FA_REQUERY = 4,
    FA_DATE_CHANGED = 5,
    FA_HOOK = 6,
    FA_RESYNC = 7,
    FA_LIST_PICKED = 8,
    FA_TAKE_RECORD = 9,
    FA_CELL_PICKED = 10,
    FA_FILTER_CHANGED = 11,
    FA_TREE_PICKED = 13,
    FA_PAGE_DATA = 15,
    FA_PAGE_TEXT = 16,
    FA_ROWS_INSERTED = 17,
};

// Jobs that the backup dialog receives from its workers.
enum DatabaseJob { DBJOB_RESTORE = 0, DBJOB_BACKUP = 1, DBJOB_RESET = 2 };

// Picks that the piece-work entry receives.
enum PieceWorkPick { PICK_WORKER = 1, PICK_JOBSHEET = 4, PICK_DATE = 11 };

// The ten texts a pop-up tree leaves for its owner, passed as a copy.
using FormTexts = std::array<QString, 10>;

// WM_FORMACTION: wParam is the action code; lParam is nothing, a number, a text, the
// sender's record set or the texts of a pop-up tree.
class FormActionEvent : public QEvent
{
public:
    using Param = std::variant<std::monostate, qintptr, QString, std::shared_ptr<ado::Recordset>,
                               FormTexts>;

    FormActionEvent(int code, Param param = {})
        : QEvent(WM_FORMACTION), m_code(code), m_param(std::move(param))
    {
    }
    int code() const { return m_code; }
    const Param &param() const { return m_param; }
    QString text() const
    {
        const QString *s = std::get_if<QString>(&m_param);
        return s ? *s : QString();
    }
    qintptr number() const
    {
        const qintptr *n = std::get_if<qintptr>(&m_param);
        return n ? *n : 0;
    }
    FormTexts texts() const
    {
        const FormTexts *t = std::get_if<FormTexts>(&m_param);
        return t ? *t : FormTexts();
    }
    std::shared_ptr<ado::Recordset> recordset() const
    {
        const auto *r = std::get_if<std::shared_ptr<ado::Recordset>>(&m_param);
        return r ? *r : nullptr;
    }

private:
    int m_code;
    Param m_param;
};

// WM_COMMAND: a command id posted to a window (menus, toolbar buttons, accelerators and code
// that posts commands all reach the same handler).
class CommandEvent : public QEvent
{
public:
    explicit CommandEvent(int id) : QEvent(WM_COMMAND), m_id(id) {}
    int id() const { return m_id; }

private:
    int m_id;
};

// AFX_WM_RESETTOOLBAR: carries the settings name of the pane that posted it.
class ResetToolbarEvent : public QEvent
{
public:
    explicit ResetToolbarEvent(QString formIni)
        : QEvent(AFX_WM_RESETTOOLBAR), m_formIni(std::move(formIni))
    {
    }
    const QString &formIni() const { return m_formIni; }

private:
    QString m_formIni;
};

// Posts a message to a receiver; nothing happens when the receiver is gone.
inline void PostFormAction(QObject *receiver, int code, FormActionEvent::Param param = {})
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new FormActionEvent(code, std::move(param)));
}

inline void PostCommand(QObject *receiver, int id)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new CommandEvent(id));
}

inline void PostSimple(QObject *receiver, QEvent::Type type)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(type));
}
