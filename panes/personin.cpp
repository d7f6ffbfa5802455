/*
 * Builds an employee form as fixed-position controls on a painted sheet, checks what is typed,
 * inserts it as a new person and fills a registration card from the same values. The constructor
 * makes the controls, and OnInitialUpdate must follow before any command, since it sets the frame
 * whose command id names the working files. Saving and card making both read the controls through
 * GatherPersonRecord; saving then stores the photo and clears the form. The photo's bytes, decoded
 * image and working file change together through ShowFormPhoto and ClearPersonForm. SaveForm,
 * ResetForm, title and workingPrefix are virtual, so a derived form can reuse the rest.
 */
#include "personin.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbHelpers.h"
#include "DropdownCombo.h"
#include "Globals.h"
#include "IniFiles.h"
#include "MessageBox.h"
#include "Messages.h"
#include "PictureFiles.h"
#include "personcard.h"
#include "personorg.h"

#include "grid/ActionChooser.h"
#include "grid/GridDesigner.h"
#include "grid/GridFormPane.h"
#include "grid/PaperLayout.h"


#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kTitle = QStringLiteral("入 职 登 记 表");
const QString kNoStructure = QStringLiteral("请先建立企业的组织结构。");
// Shown when the row is already inserted but its photo could not be stored, so it sends the user
// to another screen instead of asking for a second save.
const QString kPhotoAfterInsertFailed =
    QStringLiteral("相片或word文档保存发生异常，请稍后在\"档案管理\"中重新载入。");
const QString kSection = QStringLiteral("per");

// The paper card of template 362 in pixels of our own: the photo at the left of the first four
// rows, five columns of a label and its field to its right, the three long texts below them,
// as the printed card reads.
constexpr int kPaperWidth = 850;
// Must leave room for the long texts: they start at 64 + 6 * 32 + 12 = 268, and the last box ends
// at 568, inside the lower frame's bottom at 580.
constexpr int kPaperHeight = 590;
constexpr int kTop = 12;
constexpr int kRowsTop = 64;
constexpr int kRowStep = 32;
constexpr int kFieldsLeft = 130;
// One label (62), one field (76) and a gap of 4. Five columns from 130 put the last field's right
// edge at 836, just inside the upper frame, which ends at 840.
constexpr int kColumnStep = 142;
constexpr int kLabelWidth = 62;
constexpr int kFieldWidth = 76;
constexpr int kFieldHeight = 24;

int columnX(int column)
{
    return kFieldsLeft + column * kColumnStep;
}

// A field's place: its column, row and how many columns it spans.
QRect fieldPlace(int column, int row, int span = 1)
{
    // Each further column spanned adds a whole column step, so that wide and single fields end on
    // the same edge. Column 1 with span 4 starts at 272 + 62 = 334 and is 76 + 3 * 142 = 502 wide,
    // ending at 836 like a single field in column 4.
    return QRect(columnX(column) + kLabelWidth, kRowsTop + row * kRowStep,
                 kFieldWidth + (span - 1) * kColumnStep, kFieldHeight);
}

QRect labelPlace(int column, int row)
{
    return QRect(columnX(column), kRowsTop + row * kRowStep + 3, kLabelWidth - 4,
                 kFieldHeight - 4);
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; both must count.
bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// Text that is no number converts to 0, and a part outside 0 to 255 makes the whole QColor
// invalid.
int colourSetting(const QString &ini, const char *key, const char *def)
{
    return GetIniString(ini, QStringLiteral("form"), QLatin1String(key), QLatin1String(def))
        .toInt();
}

} // namespace

PersonDatePicker::PersonDatePicker(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    // The earliest date stands for "no date" and shows as an empty field.
    setMinimumDate(QDate(1752, 9, 14));
    // The text has to be a space: QDateEdit takes an empty special text as "feature off" and would
    // show the minimum date itself.
    setSpecialValueText(QStringLiteral(" "));
    setDate(QDate::currentDate());
}

// Hides the base class's text(), which is not virtual. Through a QDateEdit pointer the caller
// would get the displayed text, a space for "no date", so callers go through datePicker().
QString PersonDatePicker::text() const
{
    return isNone() ? QString() : date().toString(QStringLiteral("yyyy-MM-dd"));
}

void PersonDatePicker::setText(const QString &text)
{
    // Cutting to ten characters drops a time part: "2020-05-01 00:00:00" is read as 2020-05-01.
    // Empty text is no valid date, so a caller that wants "no date" must call setNone.
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid())
        setDate(d);
}

bool PersonDatePicker::isNone() const
{
    return date() == minimumDate();
}

void PersonDatePicker::setNone()
{
    setDate(minimumDate());
}

void PersonDatePicker::keyPressEvent(QKeyEvent *e)
{
    // Both keys are used up here and never reach the base class, so they empty the whole field
    // rather than edit one section of the date.
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
        setNone();
        return;
    }
    QDateEdit::keyPressEvent(e);
}

// Keeps a pointer, not a copy: the form assigns a new image to the same QImage and calls update()
// on the frame. The image must therefore live as long as the frame can be painted.
PersonPhotoFrame::PersonPhotoFrame(const QImage *picture, QWidget *parent)
    : QFrame(parent), m_picture(picture)
{
    setFrameShape(QFrame::Box);
}

void PersonPhotoFrame::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    DrawPicture(this, *m_picture);
}

personin::personin(QWidget *parent) : FormPane(parent)
{
    // The title is not set here, because a virtual call from this constructor would not reach a
    // derived class's title(); OnInitialUpdate sets it.
    buildTemplate();
}

personin::~personin() = default;

// A label made here goes into m_templateIds but not into m_controls, so control() finds it only if
// the caller adds it there too. With id 0 the first label gets 2001, the next 2002.
QLabel *personin::addLabel(int id, const QString &text, const QRect &place)
{
    // The template's plain labels get ids of their own, so that the paper moves them too.
    if (!id)
        id = IDC_FIRST_LABEL + m_plainLabels++;
    auto *l = new QLabel(text, this);
    l->setObjectName(QString::number(id));
    l->setGeometry(place);
    m_templateIds << id;
    return l;
}

void personin::buildTemplate()
{
    // Registers a control for both uses: m_controls for lookup by id, m_templateIds for the list
    // that CentrePaper passes on. A control placed without keep or addLabel would be missing from
    // that list.
    auto keep = [this](int id, QWidget *w, const QRect &place) {
        w->setObjectName(QString::number(id));
        w->setGeometry(place);
        m_controls[id] = w;
        m_templateIds << id;
        return w;
    };
    auto *paper = new QWidget(this);
    // The paper stays hidden because it serves as a rectangle only: paintEvent reads its geometry
    // and paints the sheet itself, beneath the visible controls.
    keep(IDC_PAPER, paper, QRect(0, 0, kPaperWidth, kPaperHeight))->hide();
    auto *frame1 = new QFrame(this);
    frame1->setFrameShape(QFrame::Box);
    keep(IDC_FRAME1, frame1,
         QRect(10, kRowsTop - 8, kPaperWidth - 20, 6 * kRowStep + 8));
    auto *frame2 = new QFrame(this);
    frame2->setFrameShape(QFrame::Box);
    keep(IDC_FRAME2, frame2,
         QRect(10, kRowsTop + 6 * kRowStep + 6, kPaperWidth - 20,
               kPaperHeight - kRowsTop - 6 * kRowStep - 16));
    auto *titleLabel = new QLabel(this);
    titleLabel->setAlignment(Qt::AlignCenter);
    keep(IDC_TITLE, titleLabel, QRect(0, kTop, kPaperWidth, 36));
    auto *photo = new PersonPhotoFrame(&m_picture, this);
    // Its height of 4 * 32 - 8 = 120 ends it at 184, level with the bottom of the fields in row 3.
    keep(IDC_PHOTO, photo, QRect(18, kRowsTop, 100, 4 * kRowStep - 8));

    auto addEdit = [&](int id, const QString &text, int column, int row, int span = 1) {
        addLabel(0, text, labelPlace(column, row));
        return static_cast<QLineEdit *>(keep(id, new QLineEdit(this),
                                             fieldPlace(column, row, span)));
    };
    auto addList = [&](int id, const QString &text, int column, int row) {
        addLabel(0, text, labelPlace(column, row));
        // The list starts with one blank item; its choices come from fillDropList, handed over as
        // a callback. The lambda captures id by value because it outlives this function.
        auto *c = new DropdownCombo([this, id] { fillDropList(id); }, this);
        c->addItem(QString());
        return keep(id, c, fieldPlace(column, row));
    };
    auto addDate = [&](int id, const QString &text, int column, int row) {
        addLabel(0, text, labelPlace(column, row));
        return keep(id, new PersonDatePicker(this), fieldPlace(column, row, 2));
    };
    // In the order of the record, which is also the order Tab and Enter go.
    QList<QWidget *> order;
    // Operands of << are evaluated left to right since C++17, so the plain labels are also
    // numbered in this order.
    order << addEdit(IDC_WORKNO, QStringLiteral("工号*"), 0, 0)
          << addEdit(IDC_NAME, QStringLiteral("姓名*"), 1, 0)
          << addList(IDC_SEX, QStringLiteral("性别*"), 2, 0)
          << addEdit(IDC_DATY, QStringLiteral("职务"), 3, 0)
          << addList(IDC_WAGESORT, QStringLiteral("薪制*"), 4, 0)
          << addEdit(IDC_PROVINCE, QStringLiteral("藉贯"), 0, 1)
          << addEdit(IDC_ADDRESS, QStringLiteral("住址"), 1, 1, 4)
          << addList(IDC_DEGREE, QStringLiteral("学历"), 0, 2)
          << addEdit(IDC_SCHOOL, QStringLiteral("学校"), 1, 2, 2)
          << addEdit(IDC_IDNO, QStringLiteral("身份证*"), 3, 2, 2)
          << addEdit(IDC_SAFETY, QStringLiteral("社保"), 0, 3)
          << addDate(IDC_INDAY, QStringLiteral("入职日期"), 1, 3)
          << addDate(IDC_BIRTHDAY, QStringLiteral("出生日期"), 3, 3)
          << addEdit(IDC_CARD, QStringLiteral("ID卡号"), 0, 4)
          << addEdit(IDC_TEL, QStringLiteral("帐号"), 1, 4, 2);
    QRect department = fieldPlace(3, 4, 2);
    // Makes room for the button: the width of 218 becomes 190, the field's last pixel is 807 and
    // the button starts at 811.
    department.setWidth(department.width() - 28);
    addLabel(0, QStringLiteral("所属部门*"), labelPlace(3, 4));
    auto *departmentEdit = static_cast<QLineEdit *>(keep(IDC_DEPARTMENT, new QLineEdit(this),
                                                         department));
    // The name cannot be typed, because the record takes the department from the hidden
    // IDC_WHEELCORD field. The two must change together, as in OnTreeDone and FillPersonFields.
    departmentEdit->setReadOnly(true);
    auto *choose = new QPushButton(QStringLiteral("..."), this);
    keep(IDC_CHOOSE_DEPARTMENT, choose,
         QRect(department.right() + 4, department.top(), 24, kFieldHeight));
    connect(choose, &QPushButton::clicked, this, &personin::ChooseDepartment);
    order << departmentEdit << choose;
    keep(IDC_WHEELCORD, new QLineEdit(this), QRect(0, 0, 10, 10))->hide();
    datePicker(IDC_BIRTHDAY)->setNone();

    const int customIds[4][2] = {{IDC_LABEL_JUST1, IDC_JUST1}, {IDC_LABEL_JUST2, IDC_JUST2},
                                 {IDC_LABEL_JUST21, IDC_JUST21}, {IDC_LABEL_JUST22, IDC_JUST22}};
    for (int i = 0; i < 4; ++i) {
        // These four labels also go into m_controls, since OnInitialUpdate looks them up to set
        // their captions.
        m_controls[customIds[i][0]] = addLabel(customIds[i][0], QString(), labelPlace(i, 5));
        order << keep(customIds[i][1], new QLineEdit(this), fieldPlace(i, 5));
    }

    const struct
    {
        int id;
        const char *label;
        int height;
    } longTexts[] = {{IDC_POLITICAL, "教育/培训：", 84},
                     {IDC_NATION, "工作经历：", 84},
                     {IDC_HEALTH, "奖惩：", 60}};
    int y = kRowsTop + 6 * kRowStep + 12;
    for (const auto &t : longTexts) {
        addLabel(0, QString::fromUtf8(t.label), QRect(24, y, 200, 18));
        auto *e = new QPlainTextEdit(this);
        // Without this, Tab would put a tab character into the text instead of moving to the next
        // field.
        e->setTabChangesFocus(true);
        order << keep(t.id, e, QRect(24, y + 20, kPaperWidth - 48, t.height));
        // Label, box and a gap of 6 make one step: the three labels stand at 268, 378 and 488.
        y += 20 + t.height + 6;
    }

    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QWidget *w : order)
        w->installEventFilter(this);

    auto *setup = new QPushButton(QStringLiteral("设置"), this);
    keep(IDC_SETUP, setup, QRect(kPaperWidth - 150, kTop, 60, kFieldHeight))->hide();
    auto *cardButton = new QPushButton(QStringLiteral("附加"), this);
    keep(IDC_CARD_BUTTON, cardButton, QRect(kPaperWidth - 80, kTop, 60, kFieldHeight))->hide();
    connect(cardButton, &QPushButton::clicked, this, &personin::MakeWordCard);

    // Statics in black on the paper, edits in black.
    for (QObject *o : children()) {
        // Runs after all controls are made, so that none is missed; the cast skips children that
        // are no widgets.
        if (auto *w = qobject_cast<QWidget *>(o)) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, Qt::black);
            p.setColor(QPalette::Text, Qt::black);
            w->setPalette(p);
        }
    }
}

QWidget *personin::control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Gives null for an unknown id or a control of another type. The callers here use the result
// unchecked, so they must pass the id of a line edit made in buildTemplate.
QLineEdit *personin::edit(int id) const
{
    return qobject_cast<QLineEdit *>(control(id));
}

DropdownCombo *personin::dropList(int id) const
{
    // The run-time check goes only as far as QComboBox; the step to DropdownCombo is unchecked.
    // Any combo box put into m_controls must therefore be a DropdownCombo.
    return static_cast<DropdownCombo *>(qobject_cast<QComboBox *>(control(id)));
}

PersonDatePicker *personin::datePicker(int id) const
{
    return qobject_cast<PersonDatePicker *>(control(id));
}

QPlainTextEdit *personin::multiLine(int id) const
{
    return qobject_cast<QPlainTextEdit *>(control(id));
}

QLabel *personin::label(int id) const
{
    return qobject_cast<QLabel *>(control(id));
}

QString personin::title() const
{
    return kTitle;
}

QString personin::workingPrefix(bool picture) const
{
    return picture ? QStringLiteral("curpic") : QStringLiteral("curword");
}

QString personin::pictureStem() const
{
    // With command id 120 and this class's prefix the stem is "curpic120". Before OnInitialUpdate
    // has set m_frame the number is 0.
    return workingPrefix(true) + QString::number(m_frame ? m_frame->m_commandId : 0);
}

QString personin::picturePath() const
{
    return QDir(g_appDir).filePath(pictureStem() + QStringLiteral(".jpg"));
}

QString personin::wordDocumentPath() const
{
    return QDir(g_appDir).filePath(workingPrefix(false)
                                   + QString::number(m_frame ? m_frame->m_commandId : 0)
                                   + QStringLiteral(".docx"));
}

void personin::OnInitialUpdate()
{
    // Comes first, as the grid name and the working file paths below are taken from the frame.
    m_frame = parentFrame();
    m_gridName = m_frame ? m_frame->m_mainGridName : QString();
    const int customIds[4] = {IDC_LABEL_JUST1, IDC_LABEL_JUST2, IDC_LABEL_JUST21,
                              IDC_LABEL_JUST22};
    // The captions are read from rows 47 to 50 in the order of customIds, so reordering that array
    // would swap captions.
    for (int i = 0; i < 4; ++i)
        label(customIds[i])->setText(SelectValue(QStringLiteral("contrast"), QStringLiteral("chna"),
                                                 QStringLiteral("nober=%1").arg(47 + i)));
    QLabel *titleLabel = label(IDC_TITLE);
    titleLabel->setText(title());
    if (g_titleFont)
        titleLabel->setFont(*g_titleFont);
    // inherits() looks at the object's run-time class, so a perchang object gets no template copy
    // at this point.
    if (!inherits("perchang"))
        CopyWordTemplate(wordDocumentPath(), m_frame);
    m_paperColour = QColor(colourSetting(m_gridName, "R", "255"),
                           colourSetting(m_gridName, "G", "255"),
                           colourSetting(m_gridName, "B", "255"));
    m_backgroundColour = QColor(colourSetting(m_gridName, "BR", "145"),
                                colourSetting(m_gridName, "BG", "153"),
                                colourSetting(m_gridName, "BB", "174"));
    QPalette p = palette();
    p.setColor(QPalette::Window, m_backgroundColour);
    setPalette(p);
    // Needed for the pane to fill itself with the background colour; paintEvent then paints the
    // paper's rectangle over it.
    setAutoFillBackground(true);
    update();
    g_activeFormIni = m_gridName + QStringLiteral("01");
    if (QWidget *main = GridMainWindow())
        QCoreApplication::postEvent(main, new ResetToolbarEvent(g_activeFormIni));
    CentrePaper();
}

// True means the command was handled here. SaveForm and ResetForm are virtual, so a derived form
// answers the same command ids with its own steps.
bool personin::onCommand(int id)
{
    switch (id) {
    case ID_FORM_SAVE:
        SaveForm();
        return true;
    case ID_FORM_CANCEL:
        ResetForm();
        return true;
    case ID_FORM_PREVIEW:
        MakeWordCard();
        return true;
    case ID_FORM_INSERT:
        ChoosePhoto();
        return true;
    case ID_DESIGN_GRID:
        OpenGridDesigner();
        return true;
    default:
        return false;
    }
}

// An id not listed leaves state untouched, handled included.
void personin::updateCommand(int id, CommandState &state)
{
    switch (id) {
    case ID_FORM_SAVE:
    case ID_FORM_CANCEL:
    case ID_FORM_PREVIEW:
    case ID_FORM_INSERT:
        state.enabled = true;
        state.handled = true;
        break;
    case ID_DESIGN_GRID:
        state.enabled = LoggedInAsDesigner();
        state.handled = true;
        break;
    default:
        break;
    }
}

void personin::OpenGridDesigner()
{
    // The designer's command, checked again where it acts.
    if (!LoggedInAsDesigner())
        return;
    GridDesignerInput input;
    // The same name that OnInitialUpdate and focusInEvent put into g_activeFormIni.
    input.formName = m_gridName + QStringLiteral("01");
    input.column = 0;
    input.lastColumn = 0;
    ::OpenGridDesigner(input, this);
}

// The record is filled before it is checked, so after a false result r holds the unchecked input
// and must not be used. The department's name is not part of it.
bool personin::GatherPersonRecord(PersonRecord &r)
{
    r = PersonRecord();
    // Cuts white space at the end only: "  A12  " becomes "  A12". Line breaks count as white
    // space, so empty last lines of the long texts go too.
    auto trimmed = [](QString s) {
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s;
    };
    const std::pair<int, int> edits[] = {
        {SLOT_WORKNO, IDC_WORKNO},       {SLOT_CARD, IDC_CARD},     {SLOT_NAME, IDC_NAME},
        {SLOT_PROVINCE, IDC_PROVINCE},   {SLOT_IDNO, IDC_IDNO},     {SLOT_ADDRESS, IDC_ADDRESS},
        {SLOT_DATY, IDC_DATY},           {SLOT_SCHOOL, IDC_SCHOOL}, {SLOT_SAFETY, IDC_SAFETY},
        {SLOT_TEL, IDC_TEL},             {SLOT_WHEELCORD, IDC_WHEELCORD},
        {SLOT_JUST1, IDC_JUST1},         {SLOT_JUST2, IDC_JUST2},   {SLOT_JUST21, IDC_JUST21},
        {SLOT_JUST22, IDC_JUST22},
    };
    for (const auto &[slot, id] : edits)
        r[slot] = trimmed(edit(id)->text());
    r[SLOT_SEX] = trimmed(dropList(IDC_SEX)->currentText());
    r[SLOT_WAGESORT] = trimmed(dropList(IDC_WAGESORT)->currentText());
    r[SLOT_DEGREE] = trimmed(dropList(IDC_DEGREE)->currentText());
    r[SLOT_INDAY] = datePicker(IDC_INDAY)->text();
    r[SLOT_BIRTHDAY] = datePicker(IDC_BIRTHDAY)->text();
    r[SLOT_POLITICAL] = trimmed(multiLine(IDC_POLITICAL)->toPlainText());
    r[SLOT_NATION] = trimmed(multiLine(IDC_NATION)->toPlainText());
    r[SLOT_HEALTH] = trimmed(multiLine(IDC_HEALTH)->toPlainText());
    const QString failed = CheckPersonRecord(r);
    if (failed.isEmpty())
        return true;
    AfxMessageBox(failed);
    return false;
}

void personin::SaveForm()
{
    PersonRecord r;
    if (!GatherPersonRecord(r))
        return;
    const PersonMessages &m = NewPersonMessages();
    // Each failure returns before the form is cleared, so that the typed data stays for another
    // try.
    switch (InsertPerson(r)) {
    case PersonSaved::Duplicate:
        AfxMessageBox(m.duplicate);
        return;
    case PersonSaved::LookupFailed:
        AfxMessageBox(m.lookupFailed);
        return;
    case PersonSaved::Failed:
        AfxMessageBox(m.failed);
        return;
    case PersonSaved::Saved:
        break;
    }
    // Must follow the insert, because the photo is stored for the person with this identity
    // number. The number comes from the record, where it is already trimmed.
    if (!m_photo.isNullOrEmpty() && !StorePersonPhoto(r[SLOT_IDNO], m_photo)) {
        AfxMessageBox(kPhotoAfterInsertFailed);
        return;
    }
    ClearPersonForm();
    if (m_frame)
        PostFormAction(m_frame->m_pane2, FA_REQUERY);
}

void personin::ResetForm()
{
    ClearPersonForm();
}

// Labels match none of the casts and keep their captions. The date pickers match none either,
// hence their own lines below.
void personin::ClearPersonForm()
{
    for (const auto &[id, w] : m_controls) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            t->clear();
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // The choices go as well, leaving one blank item as after construction.
            c->clear();
            c->addItem(QString());
            c->setCurrentIndex(0);
        }
    }
    datePicker(IDC_BIRTHDAY)->setNone();
    datePicker(IDC_INDAY)->setDate(QDate::currentDate());
    m_photo = ado::Variant::null();
    m_picture = QImage();
    m_photoChosen = false;
    control(IDC_PHOTO)->update();
    // The card is made by filling the working document itself, so a fresh copy keeps one person's
    // data out of the next card.
    CopyWordTemplate(wordDocumentPath(), m_frame);
    if (QFile::exists(picturePath()))
        QFile::remove(picturePath());
}

void personin::FillPersonFields(const QStringList &texts)
{
    // value() gives an empty string for a position beyond the end, so a short list blanks the
    // remaining fields instead of failing.
    auto at = [&texts](int position) { return texts.value(position); };
    const std::pair<int, int> edits[] = {
        {IDC_WORKNO, 0},   {IDC_CARD, 25},     {IDC_NAME, 1},     {IDC_PROVINCE, 15},
        {IDC_IDNO, 24},    {IDC_ADDRESS, 16},  {IDC_DATY, 3},     {IDC_SCHOOL, 14},
        {IDC_SAFETY, 12},  {IDC_TEL, 19},      {IDC_WHEELCORD, 26}, {IDC_JUST1, 20},
        {IDC_JUST2, 21},   {IDC_JUST21, 22},   {IDC_JUST22, 23},
    };
    for (const auto &[id, position] : edits)
        edit(id)->setText(at(position));
    // The stored value becomes the list's single item, so it shows even if the configured choices
    // no longer contain it.
    for (const auto &[id, position] :
         {std::pair{IDC_SEX, 2}, std::pair{IDC_WAGESORT, 4}, std::pair{IDC_DEGREE, 13}}) {
        QComboBox *c = dropList(id);
        c->clear();
        c->addItem(at(position));
        c->setCurrentIndex(0);
    }
    datePicker(IDC_INDAY)->setText(at(11));
    // setText ignores empty text, so without this case the birthday shown before would remain.
    if (at(18).isEmpty())
        datePicker(IDC_BIRTHDAY)->setNone();
    else
        datePicker(IDC_BIRTHDAY)->setText(at(18));
    edit(IDC_IDNO)->setReadOnly(true);
    // Position 26 is used twice: as it stands in the hidden field that is saved, and here to look
    // up the names to show.
    edit(IDC_DEPARTMENT)->setText(LookupDepartmentNames(at(26)));
    multiLine(IDC_POLITICAL)->setPlainText(at(31));
    multiLine(IDC_NATION)->setPlainText(at(32));
    multiLine(IDC_HEALTH)->setPlainText(at(33));
}

// An id other than IDC_SEX and IDC_WAGESORT is treated as the degree list.
void personin::fillDropList(int id)
{
    QComboBox *c = dropList(id);
    c->clear();
    if (id == IDC_SEX) {
        c->addItems({QStringLiteral("女"), QStringLiteral("男")});
    } else {
        static const char *const degreeDefaults[10] = {"小学", "初中", "高中", "技校", "专科",
                                                       "本科", "",     "",     "",     ""};
        const bool wage = id == IDC_WAGESORT;
        // Reads wagesort1 to wagesort7 or dgr1 to dgr10. An empty entry is skipped and does not
        // end the list, so gaps in the numbering do no harm.
        for (int i = 1; i <= (wage ? 7 : 10); ++i) {
            const QString value = GetIniString(
                QStringLiteral("cliuseinfo"), kSection,
                (wage ? QStringLiteral("wagesort%1") : QStringLiteral("dgr%1")).arg(i),
                wage ? QString() : QString::fromUtf8(degreeDefaults[i - 1]));
            if (!value.isEmpty())
                c->addItem(value);
        }
    }
    // A combo box selects the first item added to an empty list by itself; -1 undoes that, so
    // nothing counts as chosen until the user picks.
    c->setCurrentIndex(-1);
}

void personin::ChooseDepartment()
{
    bool failed = false;
    const bool any = OrganisationExists(&failed);
    // Tested before the answer is used, so that a failed query is not taken for a missing
    // structure.
    if (failed)
        return;
    if (!any) {
        AfxMessageBox(kNoStructure);
        RunOrganisationEditor(this);
        return;
    }
    // A tree still open from an earlier click is destroyed and built anew, with the old results
    // blanked first.
    if (m_departmentPopup.IsWindowVisible())
        m_departmentPopup.DestroyWindow();
    m_departmentPopup.m_resultTexts.fill(QString());
    m_departmentPopup.m_owner = this;
    m_departmentPopup.Create();
    QWidget *w = m_departmentPopup.window();
    if (!w)
        return;
    QLineEdit *department = edit(IDC_DEPARTMENT);
    const QPoint bottomLeft = department->mapToGlobal(QPoint(0, department->height()));
    // The tree opens right below the field, in screen coordinates. For a field of 190 by 24 it is
    // 152 wide and 240 high.
    w->setGeometry(bottomLeft.x(), bottomLeft.y(), int(department->width() * 0.8),
                   department->height() * 10);
    w->show();
}

void personin::OnTreeDone()
{
    // Text 1 is shown to the user, text 2 goes into the hidden field that GatherPersonRecord
    // reads.
    edit(IDC_DEPARTMENT)->setText(m_departmentPopup.m_resultTexts[1]);
    edit(IDC_WHEELCORD)->setText(m_departmentPopup.m_resultTexts[2]);
    edit(IDC_DEPARTMENT)->update();
}

void personin::ChoosePhoto()
{
    const QString file = CurrentActionChooser().choosePicture(this);
    // A file dialog can change the process's current folder, so it is set back even when the
    // choice was cancelled.
    QDir::setCurrent(g_appDir);
    if (file.isEmpty())
        return;
    m_photoChosen = true;
    // The bytes are loaded whole and the limit is applied afterwards: 10000 bytes pass, while
    // 10001 make ShowPhoto empty m_photo, and SaveForm then has no photo to store.
    LoadFileToVariant(m_photo, file);
    ShowFormPhoto();
    QDir::setCurrent(g_appDir);
}

bool personin::ShowFormPhoto()
{
    const bool shown = ShowPhoto(m_photo, m_picture, picturePath());
    // Drops the former image, so that a refused photo does not leave the earlier one on the form.
    if (!shown)
        m_picture = QImage();
    control(IDC_PHOTO)->update();
    return shown;
}

void personin::MakeWordCard()
{
    PersonRecord r;
    if (!GatherPersonRecord(r))
        return;
    QString department = edit(IDC_DEPARTMENT)->text();
    while (!department.isEmpty() && department.back().isSpace())
        department.chop(1);
    // The card shows what the controls hold now, saved or not. The department's name goes
    // separately, since the record does not carry it.
    FillWordCard(wordDocumentPath(), r, department, !m_photo.isNullOrEmpty(), picturePath());
}

void personin::CentrePaper()
{
    // The sheet is painted rather than shown as a widget, so after a move the pane has to be
    // repainted to match the controls.
    CenterPaper(this, m_templateIds);
    update();
}

bool personin::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter moves on to the next field, except in the long texts, where it starts a line.
        if (isEnter(k) && !qobject_cast<QPlainTextEdit *>(watched)) {
            // Returning true ends delivery, so the field itself never sees the key. The filter
            // also sits on the department button, where Enter moves on as well.
            focusNextChild();
            return true;
        }
    }
    return FormPane::eventFilter(watched, e);
}

void personin::paintEvent(QPaintEvent *e)
{
    FormPane::paintEvent(e);
    // Children are painted after their parent, so the sheet lies beneath the fields.
    QPainter painter(this);
    if (QWidget *paper = control(IDC_PAPER))
        painter.fillRect(paper->geometry(), m_paperColour);
}

void personin::resizeEvent(QResizeEvent *e)
{
    FormPane::resizeEvent(e);
    // Can run before OnInitialUpdate, which works because the constructor has already made the
    // controls and their id list.
    CentrePaper();
}

void personin::focusInEvent(QFocusEvent *e)
{
    FormPane::focusInEvent(e);
    // The name is a global shared with other code, so the pane claims it again whenever it gets
    // the focus.
    g_activeFormIni = m_gridName + QStringLiteral("01");
}
