#pragma once
// Browser tests: a page server over a temporary application folder and a real web view under
// the offscreen platform. Chromium's sandbox cannot start for root, so it is turned off then.

#include "browser/PageServer.h"
#include "browser/WebBrowser.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

// Runs a script in the page and waits for its result.
inline QVariant evalJs(QWebEngineView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    QTest::qWaitFor([&] { return done; }, 10000);
    return result;
}

// Waits until the page's body text holds text.
inline bool waitForText(QWebEngineView *view, const QString &text, int ms = 10000)
{
    return QTest::qWaitFor(
        [&] {
            return evalJs(view, QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(text);
        },
        ms);
}

inline bool waitForLoad(browser::WebBrowser &b, const QString &addressPart, int ms = 10000)
{
    return QTest::qWaitFor(
        [&] {
            return evalJs(b.view(), QStringLiteral("document.readyState + ' ' + location.href"))
                .toString()
                .startsWith(QStringLiteral("complete ") + b.LocationURL().section(u'/', 0, 2))
                && evalJs(b.view(), QStringLiteral("location.href")).toString().contains(addressPart);
        },
        ms);
}

// A page that shows its own address (the fixture pages show their query).
inline QByteArray showsQueryPage(const QByteArray &body = QByteArray())
{
    return "<html><head><meta charset='utf-8'></head><body><p id=q></p>" + body
           + "<script>document.getElementById('q').textContent = 'query:' + "
             "decodeURIComponent(location.search);</script></body></html>";
}
