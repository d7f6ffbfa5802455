#pragma once
// The date and tree pane designer (dialog 359): the designer edits, in the screen settings
// file of one screen, the date pane's keys (section date) and those of one tree pane (section
// tree or tree1). Two multi-line fields show numbered keys as lines key=value (MarkerField).
//
// Opening, by the tree pane: OpenTreeDesigner (ScreenDesigners.h), which prepares the file.
// The settings take effect when the panes read them again.
//
// Its controls carry their dialog ids as object names ("1364", "1373", ...).

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class desigtree : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 359;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_ISCHECK = 1012,
        IDC_ADDTEXT = 1019,
        IDC_MADTABLE = 1030,
        IDC_CLEARTABLE = 1038,
        IDC_DELTEXT = 1039,
        IDC_PATH = 1079,
        IDC_FILSORT = 1080,
        IDC_TITE = 1091,
        IDC_STARTSELE = 1092,
        IDC_SORT = 1364,
        IDC_MESSAGE = 1367,
        IDC_TREEMOD = 1368,
        IDC_GROUPS = 1373,
        IDC_COMMANDS = 1374,
    };

    explicit desigtree(QWidget *parent = nullptr);

    QString m_fileName; // base name of the screen settings file; also the caption
    QString m_tree;     // the tree pane's section: "tree" or "tree1"

    // OnInitDialog, then the modal run; IDCANCEL at once for anyone but the designer.
    int DoModal();
    void OnInitDialog();
    void LoadDateTreeDesign();
    void SaveDateTreeDesign();
    // "保存": saves and closes.
    void OnOK();

    QWidget *control(int id) const;

protected:
    // Enter moves to the next field, except in the multi-line fields 1373 and 1374.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct TextField
    {
        int id;
        bool date; // section date, else the tree section
        const char *key;
    };
    // The single-line fields without a replacement, in the order they are saved.
    static const TextField kTextFields[];
    QLineEdit *line(int id) const;
    QString sectionOf(const TextField &f) const;

    QComboBox *m_sort;
    QComboBox *m_treemod;
    QComboBox *m_message;
    QCheckBox *m_ischeck;
    QPlainTextEdit *m_groups;
    QPlainTextEdit *m_commands;
};
