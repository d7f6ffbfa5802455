#pragma once
// The grid pane designer (dialog 358): the designer edits one form settings file
// (<name><tab><page>.ini): the switches and texts of the grid, its pane-message settings and
// the settings of one column, the first one selected when the dialog was opened. "编辑指令"
// opens the whole file in the program associated with settings files.
//
// Opening, by the grid, document and personnel panes: construct, set m_formName and the
// selected columns, DoModal. The settings take effect at the pane's next load.
//
// Its controls carry their dialog ids as object names ("1377", "1092", ...).

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class desig1 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 358;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_EDIT_FILE = 1007,
        IDC_CHECK = 1012,
        IDC_BUTTON = 1013,
        IDC_INSERT = 1019,
        IDC_SAVE = 1028,
        IDC_TABLE = 1029,
        IDC_DELETE = 1030,
        IDC_ARRANGE = 1037,
        IDC_ADD = 1038,
        IDC_TAB1 = 1039,
        IDC_TAB5 = 1043,
        IDC_CANCELIMG = 1057,
        IDC_DOTCLIK = 1091,
        IDC_LISTTEXT = 1092,
        IDC_SOURCE = 1093,
        IDC_LOCK = 1311,
        IDC_MESSAGE = 1364,
        IDC_START = 1365,
        IDC_TAB2 = 1373,
        IDC_TAB3 = 1374,
        IDC_TAB4 = 1375,
        IDC_TAB6 = 1376,
        IDC_READONLY = 1377,
        IDC_MSGCTRL = 1378,
    };

    explicit desig1(QWidget *parent = nullptr);

    QString m_formName;  // base name of the form settings file; also the caption
    int m_column = 0;    // first selected column; -1 when none is selected
    int m_lastColumn = 0; // last selected column; not used here

    // OnInitDialog, then the modal run; IDCANCEL at once for anyone but the designer.
    int DoModal();
    void OnInitDialog();
    void LoadGridDesign();
    void SaveGridDesign();
    // "保存": saves and closes.
    void OnOK();
    // "编辑指令": makes sure the file exists and is marked, then opens it; the dialog stays.
    void EditFormSettingsFile();
    // The message list drops down: "0" to "3".
    void OnMessageDropdown();

    QWidget *control(int id) const;

protected:
    // Enter moves to the next field, except in the multi-line field 1092.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString columnKey(const char *prefix) const;
    QLineEdit *line(int id) const;
    // The keys of the single-line fields, in the order they are loaded and saved.
    struct TextField
    {
        int id;
        const char *section;
        const char *key;
    };
    static const TextField kTextFields[];

    QCheckBox *m_readonly;
    QComboBox *m_message;
    QComboBox *m_start;
    QCheckBox *m_check;
    QCheckBox *m_button;
    QCheckBox *m_lock;
    QPlainTextEdit *m_listText;
};
