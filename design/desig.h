#pragma once
// The menu and layout designer (dialog 334, "菜单及框架参数"): the designer defines one
// configurable command: the title of its top menu, its menu item, its caption (the toolbar
// text and the screen's caption), its toolbar button and separator, and the layout of its
// working screen. It edits settings only; the main frame reads them the next time a menu
// opens (the configurable toolbar at the next start) and the dispatcher when the screen opens.
//
// Its controls carry their dialog ids as object names ("1091", "1364", ...).

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

class desig : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 334;
    enum ControlId {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_TOOL = 1012,
        IDC_SEPARATOR = 1013,
        IDC_TOPMENU = 1091,
        IDC_ITEM = 1092,
        IDC_CAPTION = 1093,
        IDC_LAYOUT = 1364,
    };

    explicit desig(QWidget *parent = nullptr);

    int m_commandId = 0; // set by the opener before DoModal

    // OnInitDialog, then the modal run.
    int DoModal();
    void OnInitDialog();
    void LoadMenuSettings(int id);
    // False, with a message and nothing written, when the top menu name is empty.
    bool SaveMenuSettings(int id);
    // "保存": saves and closes; stays open when the save is refused.
    void OnOK();
    // The layout list drops down: "0" to "10".
    void OnLayoutDropdown();

    // The key of section topmenue for a command id: topmenue1 to topmenue5 by its block of
    // fifteen ids, topmenue6 for any other id.
    static QString TopMenuKey(int id);

    QWidget *control(int id) const;

protected:
    // Enter moves to the next field, in every field.
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QComboBox *m_layout;
    QLineEdit *m_topMenu;
    QLineEdit *m_item;
    QLineEdit *m_caption;
    QCheckBox *m_tool;
    QCheckBox *m_separator;
};
