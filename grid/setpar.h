#pragma once
// The column-choice panel (dialog 330): a borderless panel along the grid's right edge with
// the chosen columns on top (tree 1002) and the columns on offer below (tree 1001, a check box
// at each). Ticking a column appends its caption to the chosen list, unticking takes it out;
// when the keyboard focus leaves the two lists for anything but the columns on offer, the
// choice is written (ColumnChoice) and the panel hides.
//
// The settings file it writes to is fixed when it opens: a page change of the pane afterwards
// does not redirect it.

#include "ColumnChoice.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

class setpar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int IDD = 330;
    enum ControlId { IDC_AVAILABLE = 1001, IDC_CHOSEN = 1002 };

    // The panel over the pane's column table; its lists are filled at once (OnInitDialog).
    setpar(int mode, const GridColumnTable &columns, QWidget *parent);
    ~setpar() override;

    int m_mode;
    const GridColumnTable &m_columns;
    QString m_clicked; // the caption last clicked
    int m_tab = 0;
    int m_page = 1;
    QString m_name;

    // The settings file it writes: m_name + m_tab + m_page.
    QString FormIni() const;

    void OnInitDialog();
    // A click on the item of the columns on offer: ticks or unticks it.
    void OnClickAvailable(QTreeWidgetItem *item);
    // Writes the choice and hides; fromChosenList: the chosen list lost the focus.
    void Commit(bool fromChosenList);

    QTreeWidget *availableList() const { return m_available; }
    QTreeWidget *chosenList() const { return m_chosen; }
    QStringList Chosen() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void focusChanged(QWidget *old, QWidget *now);

    QTreeWidget *m_chosen;
    QTreeWidget *m_available;
    bool m_committed = false;
    QMetaObject::Connection m_focusConnection;
};
