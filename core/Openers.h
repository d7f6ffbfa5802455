#pragma once
// Opening a file or a web page with the program associated with it: the help pages, the online
// service, Ctrl+F11's error file. When nothing can open the target the user is told, through
// the program's message box, "无法打开：" followed by the target, instead of nothing happening.

#include <QString>

// The maker's web site, the host of its help, online-service and download pages. The host is
// ours to choose; each page's path and query are the program's own.
inline const QString MAKER_SITE = QStringLiteral("http://www.velmora.example");

// Opens a file path or an address with the program associated with it; false, after the
// message, when nothing could open it.
bool OpenOrReport(const QString &target);

// Opens a help or service page: an http, https or file address as it stands, or a file path
// as the settings write it (with '\', turned into the native path). An address of any other
// scheme is not handed to the desktop (a settings value must not run whatever program claims
// a scheme); it gets the same message.
bool OpenPageOrReport(const QString &page);
