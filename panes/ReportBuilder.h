#pragma once
// The grid report's building steps on a report opened from a template, without a window: the
// report frame (Sreportfrm) derives from this and adds the viewer and the output, so that the
// layout of a built report can be tested page by page without one. The order and document
// reports replace the page-header steps (BuildPageHeader, AddReportFooterSum).
//
// All positions and sizes are twips. Every step reports a missing section, object, formula or
// sort field of the template as report::Error.

#include "grid/GridColumnRecord.h"

#include "report/Report.h"

#include <QString>

#include <array>
#include <memory>

// A text as a literal of the report's formula language: between apostrophes, with every
// apostrophe inside doubled.
QString FormulaLiteral(const QString &text);

// The chained condition that shows as many decimals (0 to 6) as the value x, rounded to n
// decimals, needs.
QString DecimalsFormula(const QString &x, int n);

class ReportBuilder
{
public:
    static constexpr int PARAM_COUNT = 100;
    static constexpr int FOOTER_COUNT = 10;

    ReportBuilder();
    virtual ~ReportBuilder();
    ReportBuilder(const ReportBuilder &) = delete;
    ReportBuilder &operator=(const ReportBuilder &) = delete;

    // Steps 1 to 14 of the grid report: settings, template, data, page header, groups, sort
    // fields and the column layout. m_report holds the result; nothing is printed or shown.
    void BuildGridLayout();
    // The same with the order's header on report\order.rpt, and with the stock document's
    // header on m_templatePath (DocumentReport.cpp).
    void BuildOrderLayout();
    void BuildDocumentLayout();
    void BuildOrderPageHeader();
    void BuildDocumentPageHeader();

    // The build's steps, in the order BuildGridLayout runs them.
    void ReadReportLayout();
    int SumPrintedWidths();
    QString GridTemplatePath(int widthSum);
    void OpenTemplate(const QString &path);
    void SetHeaderFont();
    virtual void BuildPageHeader();
    void SetPageGroupFormulas();
    void SetDetailGroupSection();
    void AddSortFields();
    void LayOutColumns(int widthSum);

    bool IsCaptionField(const QString &field, int column);
    bool HasNumericSum(int level) const;
    void FormatCaptionObject(report::ReportObject &text, int column);
    void FormatFieldObject(report::ReportObject &field, int column);
    void FormatSumObject(int column, report::ReportObject &summary, int level);
    void AddGroup2Sum(int column, const QString &field);
    void AddGroup1Sum(int column, const QString &field);
    virtual void AddReportFooterSum(int column, const QString &field);

    // ---- inputs the caller fills ------------------------------------------------------
    report::RowSource m_data;             // the rows the report prints (a snapshot)
    GridColumnTable *m_columns = nullptr; // owned by the caller, outlives the build
    std::array<QString, PARAM_COUNT> m_params;
    std::array<QString, FOOTER_COUNT> m_footers;
    int m_fontNumber = 0;
    int m_captionRows = 0;
    int m_thousands = 1;
    QString m_hbbs;
    QString m_templatePath; // set: the build uses this template and computes no width

    // ---- state of the build -----------------------------------------------------------
    std::unique_ptr<report::Report> m_report;
    report::ReportObject *m_fieldObject = nullptr;
    report::ReportObject *m_textObject = nullptr;
    report::ReportObject *m_lineObject = nullptr;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    int m_rowHeight = 0;
    int m_extraHeight = 0;
    int m_printableWidth = 0;
    int m_colorNumber = 0;
    int m_groupOffset = 0;
    int m_footerOffset = 0;
    int m_columnWidth = 0;
    float m_scale = 0;
    int m_captionOffset = 0;

protected:
    // The report colour and fonts; a colour number outside 0 to 2 counts as 1, a font number
    // outside 1 to 10 gives no font (the objects keep their own).
    QRgb ReportColor() const;
    std::shared_ptr<QFont> ReportFont() const;
    std::shared_ptr<QFont> SecondReportFont() const;
    const GridColumnRecord &Column(int i) const { return (*m_columns)[i]; }
    // A rule from the left margin across the printable width at y.
    void AddRule(report::Section &section, int y);
    void AddVerticalRule(report::Section &section, int x, int top, int bottom);
    // "合  计" in front of the report footer's totals of the order and document reports.
    void AddTotalCaption(report::Section &footer);

};
