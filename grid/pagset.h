#pragma once
// The print and format settings dialog "参数设置": mode 0 from the main frame (program-wide
// settings only), 2 from a pane, 3 from a pane with a chosen column. "保存" saves
// (PagsetSettings) and, with an owner, posts it FA_SHOW; "取消" closes without saving.
// Controls carry their dialog ids as object names ("1093", "1003", ...).

#include "PagsetSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class pagset : public QDialog
{
    Q_OBJECT
public:
    explicit pagset(QWidget *parent = nullptr);

    int m_openMode = 0;
    PagsetParams m_params;
    QWidget *m_owner = nullptr;

    // Loads the controls and enables them by mode and account; run before the dialog shows.
    void OnInitDialog();
    void OnOK();

    // The controls' values as a save would write them.
    PagsetState ControlState() const;

    QPushButton *saveButton() const { return m_save; }

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void BuildControls();
    void LoadPrintSettings();
    void EnableByMode();
    QLineEdit *edit(int id) const;
    QCheckBox *check(int id) const;
    QComboBox *combo(int id) const;

    QPushButton *m_save = nullptr;
    bool m_initialised = false;
};
