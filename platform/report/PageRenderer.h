#pragma once
// Drawing laid-out pages: on a painter whose coordinates are twips, into an image for the
// screen, into a PDF file, and on a printer.

#include "Layout.h"

#include <QImage>
#include <QList>

class QPainter;
class QPrinter;
class QWidget;

namespace report {

// Draws a page; the painter's coordinate system must be twips with (0, 0) at the paper's
// top-left corner.
void paintPage(QPainter &painter, const Page &page);

// The page as a picture at `dpi` dots per inch (96 is the screen at 100%).
QImage renderPage(const Page &page, double dpi);

// Writes the pages into a PDF file; throws report::Error when it cannot be written.
void writePdf(const QList<Page> &pages, const QString &path);

// Draws the pages on a printer that is set up already (its page size follows the pages).
void printPagesOn(QPrinter &printer, const QList<Page> &pages);

// Prints on the default printer, after the print dialog when `withDialog` is set. Returns
// false when the user cancels the dialog; throws report::Error when no printer is installed
// or printing fails.
bool printPages(const QList<Page> &pages, bool withDialog, QWidget *parent = nullptr);

} // namespace report
