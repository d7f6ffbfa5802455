#pragma once
// The new-employee registration form (template 362, "入 职 登 记 表"), pane 1 of layout 8: the
// employee's data typed on a paper card centred in the pane, the department picked from the
// organisation pop-up tree, an optional photo, a save that inserts the row, and the
// registration card. perchang derives from it. The database steps are personsave, the photo
// and the card personcard.

#include "FormPane.h"
#include "personsave.h"

#include "grid/Spopudlg.h"

#include "ado/Variant.h"

#include <QColor>
#include <QDateEdit>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <memory>

class CChildFrame;
class DropdownCombo;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ado {
class Recordset;
}

// A date picker with a "no date" state (its text empty), which Delete or Backspace sets.
class PersonDatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit PersonDatePicker(QWidget *parent = nullptr);

    // The date as the picker shows it (yyyy-MM-dd), empty for none.
    QString text() const;
    // A date text sets the picker; anything that is no date leaves it as it is.
    void setText(const QString &text);
    bool isNone() const;
    void setNone();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

// Frame 1186: the photo drawn stretched into it.
class PersonPhotoFrame : public QFrame
{
    Q_OBJECT

public:
    explicit PersonPhotoFrame(const QImage *picture, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    const QImage *m_picture;
};

class personin : public FormPane
{
    Q_OBJECT

public:
    enum ControlId {
        IDC_WORKNO = 1091,
        IDC_CARD = 1092,
        IDC_NAME = 1093,
        IDC_SEX = 1364,
        IDC_PROVINCE = 1037,
        IDC_IDNO = 1029,
        IDC_ADDRESS = 1028,
        IDC_WAGESORT = 1367,
        IDC_DATY = 1038,
        IDC_DEGREE = 1368,
        IDC_SCHOOL = 1019,
        IDC_SAFETY = 1039,
        IDC_TEL = 1373,
        IDC_WHEELCORD = 1374,
        IDC_INDAY = 1020,
        IDC_BIRTHDAY = 1021,
        IDC_JUST1 = 1375,
        IDC_JUST2 = 1043,
        IDC_JUST21 = 1376,
        IDC_JUST22 = 1079,
        IDC_POLITICAL = 1080,
        IDC_NATION = 1300,
        IDC_HEALTH = 1078,
        IDC_DEPARTMENT = 1030,
        IDC_CHOOSE_DEPARTMENT = 1081,
        IDC_TITLE = 1074,
        IDC_PHOTO = 1186,
        IDC_PAPER = 1033,
        IDC_FRAME1 = 1056,
        IDC_FRAME2 = 1161,
        IDC_SETUP = 1007,
        IDC_CARD_BUTTON = 1385,
        IDC_LABEL_JUST1 = 1197,
        IDC_LABEL_JUST2 = 1086,
        IDC_LABEL_JUST21 = 1085,
        IDC_LABEL_JUST22 = 1084,
        IDC_FIRST_LABEL = 2001, // the plain labels, numbered in their order
    };

    Q_INVOKABLE explicit personin(QWidget *parent = nullptr);
    ~personin() override;

    void OnInitialUpdate() override;
    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

    // The operations the two forms give differently.
    virtual void SaveForm();
    virtual void ResetForm();

    // Reads the controls into record and checks it; false after the first failing check's
    // message.
    bool GatherPersonRecord(PersonRecord &record);
    void ClearPersonForm();
    // The controls from the texts of a list record, by their list positions.
    void FillPersonFields(const QStringList &texts);

    void ChooseDepartment();
    void ChoosePhoto();
    // ShowPhoto on the form's photo with its working picture file; repaints the photo frame.
    bool ShowFormPhoto();
    void MakeWordCard();
    void OpenGridDesigner();
    void CentrePaper();

    // A control of the template by its id.
    QWidget *control(int id) const;
    QLineEdit *edit(int id) const;
    DropdownCombo *dropList(int id) const;
    PersonDatePicker *datePicker(int id) const;
    QPlainTextEdit *multiLine(int id) const;
    QLabel *label(int id) const;

    // Working files beside the application folder, with the command id in their names.
    QString wordDocumentPath() const;
    QString picturePath() const;
    QString pictureStem() const;

    CChildFrame *m_frame = nullptr;
    Spopudlg m_departmentPopup;
    ado::Variant m_photo = ado::Variant::null();
    QImage m_picture;
    // True once the user chose a picture here since the last clearing: only then does the save
    // store the photo, so a photo loaded with the record and too large to show stays stored.
    bool m_photoChosen = false;
    QString m_gridName;
    QColor m_paperColour = QColor(255, 255, 255);
    QColor m_backgroundColour = QColor(145, 153, 174);

protected:
    // Overridden by perchang.
    virtual QString title() const;
    virtual QString workingPrefix(bool picture) const;

    void OnTreeDone() override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

    void fillDropList(int id);
    void storeAfterSave(const QString &idno, const QString &failureText);

private:
    void buildTemplate();
    QLabel *addLabel(int id, const QString &text, const QRect &place);
    std::map<int, QWidget *> m_controls;
    QList<int> m_templateIds; // every control of the template, the paper first
    int m_plainLabels = 0;
};
