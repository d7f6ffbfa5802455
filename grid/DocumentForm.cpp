/*
 * Builds a document form's paper out of a table of template controls and keeps it centred in a
 * scroll view. BuildTemplate makes one widget per entry on a shared surface and names it by its
 * dialog id, which is how control() and the text helpers find it later. PlaceTemplate sets the
 * geometries, and LayoutPaper centres the paper again whenever the view's viewport is resized.
 * Combo and calendar openings and closings are passed on to virtual hooks of the derived form. The
 * template has to be built before the label colours and the placement, since both walk the list it
 * fills.
 */
#include "DocumentForm.h"

#include "ColumnTable.h"
#include "IniFiles.h"
#include "PaperLayout.h"
#include "gridlist.h"

#include "datagrid/DataGrid.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>

#include <functional>

namespace {

const QString kForm = QStringLiteral("form");

// The surface paints the background around the paper and the paper itself; the controls on
// it draw over both.
class PaperSurface : public QWidget
{
public:
    PaperSurface(DocumentFormPane *form, int paperId)
        : m_form(form), m_paperId(paperId)
    {
    }

protected:
    // The paper rectangle is taken from the frame control at each paint, so moving the frame needs
    // a repaint of the surface, which LayoutPaper asks for. Without a paper control only the
    // background is filled.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_form->m_backColor);
        if (QWidget *paper = m_form->control(m_paperId))
            painter.fillRect(paper->geometry(), m_form->m_paperColor);
    }

private:
    DocumentFormPane *m_form;
    int m_paperId;
};

// A colour part as the RGB macro takes it: the low byte of the number.
int colourPart(const QString &file, const QString &section, const QString &key,
               const char *fallback)
{
    // The mask keeps each part within 0 to 255, the range QColor needs for a valid colour; 256
    // wraps to 0.
    return IniNumber(GetIniString(file, section, key, QLatin1String(fallback))) & 0xFF;
}

// A drop-down combo that tells its form when its list opens, before the list shows, so that
// the form can fill it.
class DropDownCombo : public QComboBox
{
public:
    DropDownCombo(std::function<void()> onDropDown, QWidget *parent)
        : QComboBox(parent), m_onDropDown(std::move(onDropDown))
    {
    }

    void showPopup() override
    {
        // The callback runs before the base call so that items it adds are already in the list
        // when the popup is sized and shown.
        m_onDropDown();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_onDropDown;
};

const char *const kPickerId = "pickerId";

} // namespace

DocumentFormPane::DocumentFormPane(QWidget *parent) : GridFormPane(parent)
{
    m_editable = QStringLiteral("1");
    m_view = new QScrollArea(this);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setWidgetResizable(true);
    m_view->lower();
    // The paper is centred in the view's client area, which the view sizes when it is shown.
    m_view->viewport()->installEventFilter(this);
}

bool DocumentFormPane::eventFilter(QObject *watched, QEvent *e)
{
    // A resize can arrive before BuildTemplate has made the surface; LayoutPaper returns at once
    // in that case.
    if (watched == m_view->viewport() && e->type() == QEvent::Resize)
        LayoutPaper();
    // The calendar of a picker is a window of its own: its showing is the opening, its hiding
    // the close-up, handled once the chosen date is in the picker.
    const QVariant pickerId = watched->property(kPickerId);
    if (pickerId.isValid()) {
        const int id = pickerId.toInt();
        if (e->type() == QEvent::Show) {
            // The date is kept per picker id, so that a derived form can compare it with the
            // chosen one through DateAtCalendarOpen.
            if (auto *picker = control<QDateEdit>(id))
                m_datesAtOpen[id] = picker->date();
        } else if (e->type() == QEvent::Hide) {
            // The call is queued with this form as its context, so Qt drops it if the form is
            // destroyed before it runs.
            QMetaObject::invokeMethod(this, [this, id] { OnCalendarClosed(id); },
                                      Qt::QueuedConnection);
        }
    }
    return GridFormPane::eventFilter(watched, e);
}

QWidget *DocumentFormPane::control(int id) const
{
    if (!m_surface)
        return nullptr;
    // The search is limited to direct children, so inner widgets, such as the line edit within an
    // editable combo, are not searched.
    return m_surface->findChild<QWidget *>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString DocumentFormPane::controlText(int id) const
{
    QWidget *w = control(id);
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *multi = qobject_cast<QPlainTextEdit *>(w))
        return multi->toPlainText();
    // QAbstractButton covers both the push buttons and the check boxes of the template.
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    // Reached for a missing control and for kinds without a text here: frames, the grid and date
    // pickers, since a QDateEdit is none of the classes tested above.
    return QString();
}

void DocumentFormPane::setControlText(int id, const QString &text)
{
    // Follows the same class tests as controlText; a missing control, a date picker, a frame or
    // the grid is left unchanged. For a combo only the edit text changes, not its list or current
    // index.
    QWidget *w = control(id);
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    else if (auto *multi = qobject_cast<QPlainTextEdit *>(w))
        multi->setPlainText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setEditText(text);
}

void DocumentFormPane::showControl(int id, int command)
{
    if (QWidget *w = control(id))
        w->setVisible(command != 0);
}

QDate DocumentFormPane::HeaderDate(const ado::Variant &value)
{
    if (value.isNullOrEmpty())
        return QDate();
    bool ok = false;
    const QDateTime dt = value.toDateTime(&ok);
    if (ok && dt.isValid())
        return dt.date();
    // Fallback for a value that does not convert to a datetime. Blanks are trimmed first so that
    // the ten characters kept are the year-month-day part and a time after it is dropped.
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

QString DocumentFormPane::EmptyDocumentCondition() const
{
    return GetIniString(FormIni(), kForm, QStringLiteral("ctrlnull"), DefaultEmptyCondition());
}

void DocumentFormPane::OnInitialUpdate()
{
    GridFormPane::OnInitialUpdate();
    m_tabCtrl->hide();
    ReadPaperColors();
    ClearColumnTable(m_columns);
    if (m_pickList)
        m_pickList->m_cellMode = false;
    // The form's template must exist once this returns: the next two calls work through m_template
    // and do nothing while it is empty.
    SetUpPaper();
    ApplyLabelColours();
    PlaceTemplate();
}

// Meant to run once per form. A second call would make setWidget delete the earlier surface
// together with the DataGrid placed on it, and m_template would hold the old entries as well.
void DocumentFormPane::BuildTemplate(std::span<const TemplateControl> controls,
                                     QSize templateUnits, bool scrolls)
{
    m_templateUnits = templateUnits;
    const QList<int> paper = PaperControls();
    m_surface = new PaperSurface(this, paper.isEmpty() ? 0 : paper.front());
    // The scroll area takes ownership of the surface, and the surface owns the controls made on
    // it.
    m_view->setWidget(m_surface);
    if (!scrolls) {
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_scrolls = scrolls;
    for (const TemplateControl &c : controls) {
        const QString text = QString::fromUtf8(c.text);
        QWidget *w = nullptr;
        switch (c.kind) {
        case TemplateControl::Frame: {
            auto *frame = new QFrame(m_surface);
            frame->setFrameShape(QFrame::Box);
            frame->setFrameShadow(QFrame::Plain);
            frame->setForegroundRole(QPalette::Mid);
            w = frame;
            break;
        }
        case TemplateControl::Label:
        case TemplateControl::CentredLabel:
        case TemplateControl::RightLabel: {
            auto *label = new QLabel(text, m_surface);
            label->setAlignment(c.kind == TemplateControl::CentredLabel ? Qt::AlignCenter
                                : c.kind == TemplateControl::RightLabel
                                    ? Qt::AlignRight | Qt::AlignVCenter
                                    : Qt::AlignLeft | Qt::AlignVCenter);
            w = label;
            break;
        }
        case TemplateControl::Edit: {
            auto *edit = new QLineEdit(text, m_surface);
            edit->setReadOnly(true);
            w = edit;
            break;
        }
        case TemplateControl::MultiEdit: {
            auto *edit = new QPlainTextEdit(text, m_surface);
            edit->setReadOnly(true);
            w = edit;
            break;
        }
        case TemplateControl::Button:
            w = new QPushButton(text, m_surface);
            break;
        case TemplateControl::Check:
            w = new QCheckBox(text, m_surface);
            break;
        case TemplateControl::Combo: {
            // The id is copied because the lambda outlives c, which refers to an entry of the
            // caller's span.
            const int id = c.id;
            auto *combo = new DropDownCombo([this, id] { OnComboDropDown(id); }, m_surface);
            combo->setEditable(true);
            // Text typed into the combo and confirmed with Enter is not added to its list.
            combo->setInsertPolicy(QComboBox::NoInsert);
            w = combo;
            break;
        }
        case TemplateControl::DatePicker: {
            auto *picker = new QDateEdit(QDate::currentDate(), m_surface);
            // Has to precede the calendarWidget() call below, which returns null while the
            // calendar popup is off.
            picker->setCalendarPopup(true);
            picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            // The filter goes on the popup window around the calendar, since that is what is shown
            // and hidden; the property tells eventFilter which picker it belongs to.
            QWidget *calendar = picker->calendarWidget()->window();
            calendar->setProperty(kPickerId, c.id);
            calendar->installEventFilter(this);
            w = picker;
            break;
        }
        case TemplateControl::Grid:
            w = m_grid;
            // Changing the parent hides a widget in Qt; the setVisible call after the switch shows
            // the grid again unless its entry is marked hidden.
            w->setParent(m_surface);
            break;
        }
        w->setObjectName(QString::number(c.id));
        w->setVisible(!c.hidden);
        m_template.append(c);
    }
    // The paper frame lies under everything else on it.
    if (QWidget *frame = control(paper.isEmpty() ? 0 : paper.front()))
        frame->lower();
}

void DocumentFormPane::PlaceTemplate()
{
    if (!m_surface)
        return;
    // Sizes depend on the surface's font, so the template has to be placed again after a font
    // change.
    const QFont font = m_surface->font();
    // The view resizes its widget to fit, so only this minimum size makes scroll bars appear when
    // the pane is smaller than the template.
    if (m_scrolls)
        m_surface->setMinimumSize(DialogUnitsToPixels(font, QRect(QPoint(), m_templateUnits)).size());
    for (const TemplateControl &c : m_template) {
        if (QWidget *w = control(c.id))
            w->setGeometry(DialogUnitsToPixels(font, c.units));
    }
    // Centring comes last because it starts from the template positions just set.
    LayoutPaper();
}

void DocumentFormPane::LayoutPaper()
{
    if (!m_surface)
        return;
    CenterPaper(m_view, PaperControls());
    // The paper is painted by the surface from the frame's geometry, so the surface is repainted
    // after the frame may have moved.
    m_surface->update();
}

void DocumentFormPane::ReadPaperColors()
{
    const QString S = FormIni();
    const auto part = [&S](const char *key, const char *fallback) {
        return colourPart(S, kForm, QLatin1String(key), fallback);
    };
    // Without settings the paper is white, 255 in each part, on a background of 145, 153, 174.
    m_paperColor = QColor(part("R", "255"), part("G", "255"), part("B", "255"));
    m_backColor = QColor(part("BR", "145"), part("BG", "153"), part("BB", "174"));
    // At start the colours are read before the surface exists; a later call repaints it with the
    // new ones.
    if (m_surface)
        m_surface->update();
}

void DocumentFormPane::ApplyLabelColours()
{
    const auto part = [](const char *key) {
        return colourPart(QStringLiteral("cliuseinfo"), QStringLiteral("font"),
                          QLatin1String(key), "0");
    };
    const QColor text(part("grir"), part("grig"), part("grib"));
    for (const TemplateControl &c : m_template) {
        // The cast gives null for every kind but the three label kinds, so edits, buttons and
        // frames keep their colours.
        auto *label = control<QLabel>(c.id);
        if (!label)
            continue;
        // Works on a copy of the label's palette so that its other colour roles stay as they are.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
}

void DocumentFormPane::resizeEvent(QResizeEvent *e)
{
    // Not the grid pane's layout: the DataGrid lies on the paper where the template puts it.
    FormPane::resizeEvent(e);
    // Resizing the view resizes its viewport, and the event filter on that viewport then centres
    // the paper again.
    m_view->setGeometry(rect());
}
