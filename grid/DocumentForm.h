#pragma once
// What the two document forms (mcertif, the stock document; morder, the purchase order) add
// to the grid pane: the document shown as a sheet of paper of the form's colour, centred on a
// background of its own, with the header controls of its dialog template on the paper and the
// grid pane's DataGrid holding the document's lines. Loading, actions, formatting and the
// pane messages are the grid pane's, with the differences its document hooks name.
//
// The template's controls carry their dialog ids as object names and are placed in dialog
// units of the form's font. They lie on a surface inside a scroll view: the stock document
// never scrolls, the order scrolls when the pane is smaller than its template.

#include "GridFormPane.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QRect>

#include <array>
#include <span>

class QScrollArea;

class DocumentFormPane : public GridFormPane
{
    Q_OBJECT

public:
    static constexpr int HEADER_TEXT_COUNT = 20;

    // One control of a dialog template, in dialog units.
    struct TemplateControl
    {
        enum Kind { Frame, Label, CentredLabel, RightLabel, Edit, MultiEdit, Button, Check,
                    Combo, DatePicker, Grid };
        int id;
        Kind kind;
        QRect units;
        const char *text = "";
        bool hidden = false;
    };

    explicit DocumentFormPane(QWidget *parent = nullptr);

    // The control of the template with the dialog id, or null.
    QWidget *control(int id) const;
    template <class T>
    T *control(int id) const
    {
        return qobject_cast<T *>(control(id));
    }
    QString controlText(int id) const;
    void setControlText(int id, const QString &text);
    // The show command of a control: 0 hides it, any other number shows it.
    void showControl(int id, int command);

    // The view the paper is centred in, and the surface the template's controls lie on.
    QScrollArea *view() const { return m_view; }
    QWidget *surface() const { return m_surface; }

    // The grid pane's start (steps that the two forms share with it), then the paper: the
    // [form] colours, an empty column table, the pick list in list mode, the form's own
    // set-up, the label colours, the template placed and centred. No tab strip.
    void OnInitialUpdate() override;

    // A date of a header query, read as an ISO date (a datetime, or a text in the ISO form);
    // invalid for a null or unreadable value, which leaves a picker's date as it was.
    static QDate HeaderDate(const ado::Variant &value);

    bool IsDocumentForm() const override { return true; }

    // The grid pane's macros, then the document macros in their fixed order: %lin%, %doc%,
    // %od%, %rd%, %not%, %sup%, %com%, %dotclik% (each form has its own subset). The values
    // typed or picked on the paper go in by the value rule; %lin% and %dotclik% are settings
    // and go in as written.
    QString ExpandFormMacros(const QString &text) override;
    // The same macros with every document value as it stands, for the texts that are not SQL:
    // the print header, the template name, the report captions and footers.
    QString ExpandPlainMacros(const QString &text);

    // Print (1), preview (2) or export to a workbook (3) through a new report frame with the
    // paper header in its page header. A preview stays open; the frame of a print or export
    // is destroyed once it is done.
    void PrintDocument(int mode);
    void PreviewPrint() override { PrintDocument(2); }
    // The grid pane's insert entry, with the document's first header text kept and the
    // query's columns from the second on in the header texts; the dialog gets those texts.
    void OpenInsertForm() override;

    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;
    // [form] ctrlnull of the form settings file, with the form's own default.
    QString EmptyDocumentCondition() const override;

    QColor m_paperColor;
    QColor m_backColor;
    std::array<QString, HEADER_TEXT_COUNT> m_headerTexts;
    bool m_copyPending = false;

protected:
    // Makes the template's controls on the surface; the DataGrid is the grid pane's own.
    // A template that scrolls keeps its whole size reachable through the scroll bars.
    void BuildTemplate(std::span<const TemplateControl> controls, QSize templateUnits,
                       bool scrolls);
    // The template's geometries in pixels of the form's font, then the paper centred.
    void PlaceTemplate();
    // [form] R, G, B and BR, BG, BB of the form settings file (a non-number counts as 0).
    void ReadPaperColors();
    // The labels in the [font] colour of cliuseinfo, read anew at each call.
    void ApplyLabelColours();
    // CenterPaper over the paper's controls, then one repaint.
    void LayoutPaper();

    // The calendar of a date picker closed (DTN_CLOSEUP), once the chosen date is in the
    // picker; a date typed into the field runs nothing.
    virtual void OnCalendarClosed(int id) {}
    // A drop-down combo of the template opens (CBN_DROPDOWN), before its list shows.
    virtual void OnComboDropDown(int id) {}
    // The date the picker had when its calendar last opened.
    QDate DateAtCalendarOpen(int id) const { return m_datesAtOpen.value(id); }

    // One document macro with its value; a value goes in by the value rule.
    struct DocumentMacro
    {
        const char *name;
        QString value;
        bool isValue;
    };
    // The form's document macros in the order they are expanded.
    virtual QList<DocumentMacro> DocumentMacros() const = 0;
    // The header lines, template and contact lines of the form's report put into the frame;
    // false when nothing is to be built (reported already).
    virtual bool FillReportHeader(Sreportfrm &frame) = 0;
    virtual void BuildReport(Sreportfrm &frame, int mode) = 0;
    // True when a failing or empty insert query is written to error.ini.
    virtual bool LogsInsertFailure() const { return false; }
    // The text of a date picker of the paper as year-month-day; empty without the picker.
    QString PickerDate(int id) const;

    // What the form sets up on its paper at start.
    virtual void SetUpPaper() = 0;
    // The paper frame first, then every control that moves with the paper.
    virtual QList<int> PaperControls() const = 0;
    // The empty-document condition when [form] ctrlnull is not set.
    virtual QString DefaultEmptyCondition() const = 0;

    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QScrollArea *m_view = nullptr;
    QWidget *m_surface = nullptr;
    QList<TemplateControl> m_template;
    QSize m_templateUnits;
    QHash<int, QDate> m_datesAtOpen;
    bool m_scrolls = false;
};
