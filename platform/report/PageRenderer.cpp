/*
 * Draws laid-out pages with QPainter into images, PDF files and printer jobs. Each target ends in
 * paintPage, which works purely in twips, so the caller scales the painter from device dots first.
 * PDF and print share paintPages: they set the first page's size and begin the painter, and
 * paintPages then starts every later page itself. A painter that cannot begin is reported as an
 * Error.
 */
#include "PageRenderer.h"

#include "ReportFonts.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {

// An explicit alignment wins. Default goes by the type of the primitive's value, not by its text,
// so digits printed without a value stay left.
Qt::Alignment horizontal(const Primitive &p)
{
    switch (p.alignment) {
    case Alignment::Right:
        return Qt::AlignRight;
    case Alignment::Center:
        return Qt::AlignHCenter;
    case Alignment::Left:
        return Qt::AlignLeft;
    case Alignment::Default:
        break;
    }
    // Numbers stand right by default, everything else left.
    const int type = p.value.typeId();
    return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
        ? Qt::AlignRight
        : Qt::AlignLeft;
}

// There are 1440 twips to the inch, so 11906 x 16838 becomes about 8.27 x 11.69 inches. ExactMatch
// keeps a size that is merely close to a standard paper from being swapped for it.
QPageSize pageSizeOf(const Page &page)
{
    return QPageSize(QSizeF(page.width / 1440.0, page.height / 1440.0), QPageSize::Inch,
                     QString(), QPageSize::ExactMatch);
}

void paintPages(QPainter &painter, QPagedPaintDevice &device, double resolution,
                const QList<Page> &pages)
{
    for (int i = 0; i < pages.size(); ++i) {
        // The first page exists as soon as the painter has begun. For the others the size must be
        // set before newPage, because it applies to the page started next.
        if (i > 0) {
            device.setPageSize(pageSizeOf(pages[i]));
            device.newPage();
        }
        // Save and restore keep the scale of one page from multiplying into the next. At 600 dots
        // per inch the factor is 600 / 1440, so 1440 twips cover 600 dots.
        painter.save();
        painter.scale(resolution / 1440.0, resolution / 1440.0);
        paintPage(painter, pages[i]);
        painter.restore();
    }
}

} // namespace

void paintPage(QPainter &painter, const Page &page)
{
    installFontSubstitutions();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Primitive &p : page.items) {
        switch (p.kind) {
        case Primitive::Kind::Text:
            painter.setFont(twipFont(p.font));
            painter.setPen(QColor(p.color));
            painter.drawText(QRectF(p.x, p.y, p.w, p.h),
                             int(horizontal(p) | Qt::AlignTop | Qt::TextSingleLine), p.text);
            break;
        case Primitive::Kind::Line:
            // The width is in twips and scales with the page. It is at least 1 because a pen of
            // width 0 is cosmetic: one device pixel at any scale.
            painter.setPen(QPen(QColor(p.color), std::max(1, p.lineWidth)));
            painter.drawLine(QLineF(p.x, p.y, p.x + p.w, p.y + p.h));
            break;
        case Primitive::Kind::Box:
            painter.setPen(QPen(QColor(p.color), std::max(1, p.lineWidth)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(p.x, p.y, p.w, p.h));
            break;
        case Primitive::Kind::Picture: {
            // A picture that cannot be read leaves its place empty.
            const QImage image(p.text);
            if (!image.isNull())
                painter.drawImage(QRectF(p.x, p.y, p.w, p.h), image);
            break;
        }
        }
    }
    painter.restore();
}

QImage renderPage(const Page &page, double dpi)
{
    const double scale = dpi / 1440.0;
    // Adding 0.5 rounds to the nearest pixel: 11906 twips at 96 dpi are 793.7, so 794. The minimum
    // of 1 keeps a page without size from giving a null image, which cannot be painted on.
    QImage image(std::max(1, int(page.width * scale + 0.5)), std::max(1, int(page.height * scale + 0.5)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintPage(painter, page);
    return image;
}

void writePdf(const QList<Page> &pages, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    // Without margins the origin is the paper's corner, as paintPage requires.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!pages.isEmpty())
        writer.setPageSize(pageSizeOf(pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("无法写入文件 %1。").arg(path));
    paintPages(painter, writer, writer.resolution(), pages);
    painter.end();
}

void printPagesOn(QPrinter &printer, const QList<Page> &pages)
{
    // Full page moves the origin from the printable area to the paper's corner, where the twip
    // positions start.
    printer.setFullPage(true);
    if (!pages.isEmpty())
        printer.setPageSize(pageSizeOf(pages.first()));
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("无法开始打印。"));
    paintPages(painter, printer, printer.resolution(), pages);
    if (!painter.end())
        throw Error(QStringLiteral("打印失败。"));
}

bool printPages(const QList<Page> &pages, bool withDialog, QWidget *parent)
{
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        throw Error(QStringLiteral("没有安装打印机。"));
    QPrinter printer(QPrinter::HighResolution);
    if (withDialog) {
        // The dialog changes this same printer object, so the chosen device carries over to
        // printPagesOn. Cancelling returns before a painter begins, so nothing is printed.
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    printPagesOn(printer, pages);
    return true;
}

} // namespace report
