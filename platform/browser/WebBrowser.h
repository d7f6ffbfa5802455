#pragma once
// The web browser control: a QWebEngineView that fills its widget, with the operations and
// events a pane uses. It shows a blank page until the first Navigate.
//
// Before-navigate: Qt WebEngine does not show a navigation's body, so only the form posts
// whose action holds one of the held words are examined. The page's submission is held
// in the page, the handler is asked with the action, the submitting frame's address, whether
// that frame is the top one and the form as UTF-8 urlencoded text (the submitter's pair
// included); when it does not cancel, the form is submitted again natively, so the server's
// answer shows. GET forms and links are never examined. Sub-frames have no channel to the
// program (Qt 6.4): their posts pass unexamined.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPrinter;
class QWebChannel;
class QWebEngineView;

namespace browser {

struct PostNavigation
{
    QString address;      // the form's action, absolute
    QString frameAddress; // the address of the page in the frame that submits
    bool topFrame = false;
    QByteArray postData;  // application/x-www-form-urlencoded, UTF-8
};

class NavigationBridge;

class WebBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit WebBrowser(QWidget *parent = nullptr);
    ~WebBrowser() override;

    // Loads the address (flags, target frame, post data and headers empty).
    void Navigate(const QString &address);
    // The address of the page shown.
    QString LocationURL() const;

    // Returns true to cancel the navigation. Called on the user-interface thread.
    using BeforeNavigate = std::function<bool(const PostNavigation &)>;
    void setBeforeNavigate(BeforeNavigate handler);
    // The words that, in a POST form's action, make it examined.
    void setHeldWords(const QStringList &words);

    // The print dialog, then the page printed on the chosen printer.
    void ExecPrint();
    // The print preview dialog over the page.
    void ExecPrintPreview();
    // Prints the page; printer must live until printFinished.
    void print(QPrinter *printer);

    QWebEngineView *view() const { return m_view; }

signals:
    void NavigateComplete2(const QString &address);
    void printFinished(bool success);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class NavigationBridge;
    bool beforeNavigate(const PostNavigation &navigation);
    void installScripts();
    void watchFocusProxy();

    QWebEngineView *m_view = nullptr;
    QWebChannel *m_channel = nullptr;
    NavigationBridge *m_bridge = nullptr;
    QWidget *m_watchedProxy = nullptr;
    BeforeNavigate m_beforeNavigate;
    QStringList m_heldWords;
};

// The object the page's script calls through the web channel.
class NavigationBridge : public QObject
{
    Q_OBJECT

public:
    explicit NavigationBridge(WebBrowser *browser) : QObject(browser), m_browser(browser) {}

    // True cancels: the form is not submitted.
    Q_INVOKABLE bool beforeNavigate(const QString &address, const QString &frameAddress,
                                    bool topFrame, const QString &postData);

private:
    WebBrowser *m_browser;
};

} // namespace browser
