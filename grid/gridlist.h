#pragma once
// The pick list (dialog 328): a small frameless pop-up holding one list box (1005) that shows
// column 0 of a select, sorted by the list. The user picks an entry with Enter or a click; the
// choice is posted to the owner as WM_FORMACTION and the pop-up closes. Losing the focus
// closes it without a choice.
//
// Every owner holds one gridlist as a member and reuses it: only the window closes, so the
// object with its members lives as long as its owner. Opening, by the owner: set m_owner,
// m_cellMode, m_listSql and m_resultCode; Create (makes the window and fills the list); move
// it where it is to appear; show it.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QListWidget;

class gridlist : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 328;
    enum ControlId { IDC_LIST = 1005 };

    explicit gridlist(QWidget *parent = nullptr);

    QString m_text;            // the chosen entry's text; the posted event carries a copy
    QPointer<QWidget> m_owner; // receives the result
    bool m_cellMode = false;   // true: FA_CELL_PICKED, nothing selected at the start
    QString m_listSql;         // complete as the owner built it; no macros are expanded here
    int m_resultCode = 0;      // posted in list mode; 0 stands for FA_LIST_PICKED

    // Makes the pop-up window, hidden, as a window of parent (the owner when null) and runs
    // OnInitDialog. A failing select leaves the pop-up with what it listed so far.
    bool Create(QWidget *parent = nullptr);
    void OnInitDialog();

    // Posts the selected entry to the owner and closes; with nothing selected it only closes.
    void PickListItem();

    // The order of the list: Chinese by pinyin and without regard to case, digits and Latin
    // letters before Chinese characters. True when a comes before b.
    static bool ListOrder(const QString &a, const QString &b);

    QListWidget *listBox() const { return m_list; }

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void fill(QStringList &texts);

    QListWidget *m_list;
};
