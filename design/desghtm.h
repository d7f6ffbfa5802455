#pragma once
// The web pane designer (dialog 361): the designer edits, in the screen settings file of one
// screen, the keys of one web pane (section htm1 or htm2): the receiving pane, the page
// address, the picture pattern, the command template and the page parameters, the last shown
// as lines inport<i>=value of one multi-line field (MarkerField).
//
// Opening, by the web pane: OpenWebDesigner (ScreenDesigners.h), which prepares the file.
// The pane reads the settings at its next refresh.
//
// Its controls carry their dialog ids as object names ("1090", "1093", ...).

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class desghtm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 361;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_SEMSG = 1090,
        IDC_HTM = 1092,
        IDC_INPORT = 1093,
        IDC_PICTURE = 1094,
        IDC_REPORT = 1095,
    };

    explicit desghtm(QWidget *parent = nullptr);

    QString m_fileName; // base name of the screen settings file; also the caption
    QString m_section;  // the web pane's section: "htm1" or "htm2"

    // OnInitDialog, then the modal run; IDCANCEL at once for anyone but the designer.
    int DoModal();
    void OnInitDialog();
    void LoadWebDesign();
    void SaveWebDesign();
    // "确定": saves and closes.
    void OnOK();

    QWidget *control(int id) const;

protected:
    // Enter moves to the next field, except in the multi-line field 1093.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QComboBox *m_semsg;
    QPlainTextEdit *m_inport;
};
