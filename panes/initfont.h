#pragma once
// The invisible report-font dialog: run once at start-up, it reads the sample text objects of
// the template font.rpt into the report-font tables of Globals.h and closes before it is
// ever shown.

#include <QDialog>

class initfont : public QDialog
{
    Q_OBJECT
public:
    explicit initfont(QWidget *parent = nullptr);

    // Fills the tables and returns Rejected without showing the dialog.
    int exec() override;

    // Fills g_reportColors[1], g_reportFonts[1..10] (Text1..Text10) and
    // g_reportDataFonts[1..10] (Text61..Text70) from section "D" of font.rpt. A missing or
    // damaged template, or a missing object, leaves those entries as they are (null fonts,
    // colour 0), which the report builders meet with their default font; the reason is
    // logged. Returns true.
    bool OnInitDialog();
};
