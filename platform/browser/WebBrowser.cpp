/*
 * Shows web pages in a widget and lets a handler stop form posts before they leave. The injected
 * scripts call NavigationBridge over the web channel, the bridge packs the arguments into a
 * PostNavigation, and WebBrowser returns the handler's verdict to the page. Separately, an event
 * filter on the view's focus proxy turns Enter into Tab. Printing is asynchronous, so both dialogs
 * depend on the view's printFinished signal to know when a printer is free again.
 */
#include "browser/WebBrowser.h"

#include "browser/FormWatchScripts.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace browser {

namespace {

// installScripts finds its earlier scripts by these names in order to replace them, so each must
// stay unique within the page's collection.
const QString kWatchScript = QStringLiteral("corvane-formwatch");
const QString kScriptSubmitHook = QStringLiteral("corvane-scriptsubmit");

} // namespace

// Called from the page's script; the returned value travels back over the channel, and true keeps
// the form from being submitted.
bool NavigationBridge::beforeNavigate(const QString &address, const QString &frameAddress,
                                      bool topFrame, const QString &postData)
{
    PostNavigation navigation;
    navigation.address = address;
    navigation.frameAddress = frameAddress;
    navigation.topFrame = topFrame;
    navigation.postData = postData.toUtf8();
    return m_browser->beforeNavigate(navigation);
}

WebBrowser::WebBrowser(QWidget *parent) : QWidget(parent)
{
    m_view = new QWebEngineView(this);
    m_channel = new QWebChannel(this);
    m_bridge = new NavigationBridge(this);
    m_channel->registerObject(QLatin1String(kBridgeName), m_bridge);
    // The world must be the one the watch script runs in, as the channel's transport object exists
    // only there.
    m_view->page()->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    installScripts();
    // The view's focus proxy is made with the first page and may be replaced later.
    m_view->installEventFilter(this);
    // The success flag is ignored, so NavigateComplete2 is also emitted after a load that failed.
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) {
        watchFocusProxy();
        emit NavigateComplete2(LocationURL());
    });
    connect(m_view, &QWebEngineView::printFinished, this, &WebBrowser::printFinished);
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
    watchFocusProxy();
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::Navigate(const QString &address)
{
    m_view->setUrl(QUrl(address));
}

QString WebBrowser::LocationURL() const
{
    return m_view->url().toString();
}

void WebBrowser::setBeforeNavigate(BeforeNavigate handler)
{
    // An empty handler is allowed: beforeNavigate then answers false and the post goes ahead.
    m_beforeNavigate = std::move(handler);
}

void WebBrowser::setHeldWords(const QStringList &words)
{
    m_heldWords = words;
    // The words are written into the script's source, so a change needs a new script. A document
    // already loaded keeps the old one until the next load.
    installScripts();
}

bool WebBrowser::beforeNavigate(const PostNavigation &navigation)
{
    // The handler may open a modal box; the channel's call waits for its answer meanwhile.
    return m_beforeNavigate ? m_beforeNavigate(navigation) : false;
}

void WebBrowser::installScripts()
{
    QWebEngineScriptCollection &scripts = m_view->page()->scripts();
    // Inserting does not replace a script of the same name; without the removal, each call would
    // add another copy that runs in the page.
    for (const QWebEngineScript &s : scripts.find(kWatchScript))
        scripts.remove(s);
    for (const QWebEngineScript &s : scripts.find(kScriptSubmitHook))
        scripts.remove(s);

    QWebEngineScript watch;
    watch.setName(kWatchScript);
    watch.setWorldId(QWebEngineScript::ApplicationWorld);
    // Runs before the page's own scripts, so the listener is in place before any of them can
    // submit a form.
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setRunsOnSubFrames(true);
    watch.setSourceCode(applicationWorldScript(m_heldWords));
    scripts.insert(watch);

    QWebEngineScript hook;
    hook.setName(kScriptSubmitHook);
    // The page's scripts see only the objects of their own world, so a replaced form.submit() has
    // an effect on them only from here.
    hook.setWorldId(QWebEngineScript::MainWorld);
    hook.setInjectionPoint(QWebEngineScript::DocumentCreation);
    hook.setRunsOnSubFrames(true);
    hook.setSourceCode(mainWorldScript());
    scripts.insert(hook);
}

void WebBrowser::watchFocusProxy()
{
    // Key events go to the focus proxy and not to the view itself, so the filter has to sit on the
    // proxy and move when it changes.
    QWidget *proxy = m_view->focusProxy();
    if (proxy == m_watchedProxy)
        return;
    if (m_watchedProxy)
        m_watchedProxy->removeEventFilter(this);
    m_watchedProxy = proxy;
    if (proxy)
        proxy->installEventFilter(this);
}

bool WebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // Queued because a child that has just been added is still under construction; the proxy
        // is read once control is back in the event loop.
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
            QMetaObject::invokeMethod(this, &WebBrowser::watchFocusProxy, Qt::QueuedConnection);
        return false;
    }
    if (watched == m_watchedProxy && event->type() == QEvent::KeyPress) {
        // Enter moves to the next field of the page's form instead of submitting it.
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift is carried over, so Shift+Enter goes back one field. Enter with Ctrl or Alt
        // reaches the page unchanged.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, key->modifiers() & Qt::ShiftModifier,
                            QStringLiteral("\t"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab,
                              key->modifiers() & Qt::ShiftModifier, QStringLiteral("\t"));
            // These events pass through this filter again, but as Tab they match neither Enter
            // test and go on to the page.
            QCoreApplication::sendEvent(m_watchedProxy, &press);
            QCoreApplication::sendEvent(m_watchedProxy, &release);
            return true;
        }
        return false;
    }
    // The page received a full Tab press and release in place of Enter, so a lone Enter release is
    // kept from it.
    if (watched == m_watchedProxy && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WebBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the view; it follows the widget's size only through this call.
    m_view->setGeometry(0, 0, width(), height());
}

void WebBrowser::print(QPrinter *printer)
{
    m_view->print(printer);
}

void WebBrowser::ExecPrint()
{
    // The printer must outlive the asynchronous print; it goes when the print has finished.
    auto *printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, this);
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    // The connection handle lives on the heap so that the lambda can cut its own connection. Left
    // connected, it would run again after the next print and delete the printer twice.
    QMetaObject::Connection *done = new QMetaObject::Connection;
    *done = connect(m_view, &QWebEngineView::printFinished, this, [printer, done](bool) {
        QObject::disconnect(*done);
        delete done;
        delete printer;
    });
    m_view->print(printer);
}

void WebBrowser::ExecPrintPreview()
{
    // This printer can live on the stack, since the preview paints only while exec() below is
    // running.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        // The preview draws when this returns, so the asynchronous print is waited for.
        QEventLoop loop;
        // Connected before the print starts, so that its end cannot be missed. With the loop as
        // context, the connection and the timer end with it.
        const auto done = connect(m_view, &QWebEngineView::printFinished, &loop,
                                  [&loop](bool) { loop.quit(); });
        // A print that never starts (another one is running) must not hold the preview.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        m_view->print(target);
        loop.exec();
        disconnect(done);
    });
    preview.exec();
}

} // namespace browser
