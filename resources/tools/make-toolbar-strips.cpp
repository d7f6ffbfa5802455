// Builds the toolbar image strips of resources/toolbars from the Tango icon theme (public
// domain, Debian package tango-icon-theme). Not part of the build: run it by hand when the
// images change, and commit the strips.
//
//   g++ -std=c++20 -fPIC make-toolbar-strips.cpp $(pkg-config --cflags --libs Qt6Gui) -o mk
//   QT_QPA_PLATFORM=offscreen ./mk /usr/share/icons/Tango ../toolbars
//
// Strip 128: 48 images of 25 x 15 (images 0..26 for the 27 buttons of the standard toolbar in
// order, 27..47 the further images that the grid panes may give to the seven switchable
// buttons). Strip 350: the 5 images of the additional toolbar. Strip 342: image 0 of the
// configurable toolbar, 20 x 8. corvane.png: the application icon.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

static QImage icon(const QString &theme, const QString &name, int size)
{
    for (const char *dir : {"actions", "apps", "categories", "devices", "mimetypes", "places",
                            "status", "emblems"}) {
        QImage img(theme + "/32x32/" + dir + "/" + name + ".png");
        if (!img.isNull())
            return img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    std::fprintf(stderr, "missing icon %s\n", qPrintable(name));
    return {};
}

static bool strip(const QString &theme, const QStringList &names, const QString &out)
{
    const int w = 25, h = 15;
    QImage img(w * names.size(), h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    for (int i = 0; i < names.size(); ++i)
        p.drawImage(i * w + (w - h) / 2, 0, icon(theme, names[i], h));
    p.end();
    return img.save(out);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString theme = argv[1];
    const QString out = argv[2];

    const QStringList standard = {
        // 0..26: the buttons of toolbar 128
        "document-properties",  // 32854 parameters
        "view-refresh",         // 32856 refresh
        "document-print",       // 32858 print
        "document-print-preview", // 32859 preview
        "document-save",        // 32861 save
        "edit-undo",            // 32862 cancel
        "edit-delete",          // 32864 delete
        "list-add",             // 32865 add
        "accessories-text-editor", // 32868 edit
        "document-new",         // 32869 insert
        "edit-select-all",      // 32870 select all
        "x-office-presentation", // 32872 page grouping
        "format-indent-more",   // 32873 grouping
        "format-justify-left",  // 32874 sort columns
        "accessories-calculator", // 32875 totals
        "edit-copy",            // 32877 copy
        "edit-paste",           // 32878 paste
        "document-open",        // 32882 import
        "x-office-spreadsheet", // 32883 export
        "go-up",                // 32885 sort direction
        "edit-find",            // 32888 filter
        "edit-redo",            // 32890 reload
        "list-remove",          // 32891 hide column
        "go-next",              // 32892 show column
        "view-fullscreen",      // 32893 show all columns
        "internet-group-chat",  // 32918 online service
        "system-log-out",       // 32920 close screen
        // 27..47: further images
        "document-save-as", "edit-clear", "process-stop", "edit-cut", "emblem-important",
        "mail-send-receive", "appointment-new", "contact-new", "address-book-new", "go-top",
        "go-bottom", "go-down", "go-first", "go-last", "system-lock-screen",
        "edit-find-replace", "folder-new", "tab-new", "mail-forward", "emblem-favorite",
        "x-office-calendar",
    };
    const QStringList extra = {"list-remove", "go-next", "view-fullscreen",
                               "internet-group-chat", "system-log-out"};
    bool ok = standard.size() == 48 && strip(theme, standard, out + "/toolbar128.png")
              && strip(theme, extra, out + "/toolbar350.png");

    // Image 0 of toolbar 342: a small marker before each configured caption.
    QImage marker(20, 8, QImage::Format_ARGB32);
    marker.fill(Qt::transparent);
    {
        QPainter p(&marker);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#3465a4"));
        const QPointF tri[3] = {QPointF(7, 0.5), QPointF(13, 4), QPointF(7, 7.5)};
        p.drawPolygon(tri, 3);
    }
    ok = ok && marker.save(out + "/toolbar342.png");
    ok = ok && icon(theme, "x-office-spreadsheet", 32).save(out + "/corvane.png");
    return ok ? 0 : 1;
}
