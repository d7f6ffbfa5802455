#include "browser/FormWatchScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace browser {

namespace {

// Event raised on a form by the main-world form.submit(); cancelled by the application world
// when it takes the submission over.
constexpr char kScriptSubmitEvent[] = "corvane-scriptsubmit";

const char *const kApplicationWorld = R"JS(
(function () {
    'use strict';
    if (window.__corvaneFormWatch)
        return;
    window.__corvaneFormWatch = true;
    // Qt WebEngine gives sub-frames no channel: their posts pass unexamined.
    if (typeof qt === 'undefined' || !qt.webChannelTransport)
        return;
    var words = @WORDS@;
    var bridge = null;
    var waiting = [];
    new QWebChannel(qt.webChannelTransport, function (channel) {
        bridge = channel.objects[@BRIDGE@];
        var calls = waiting;
        waiting = [];
        calls.forEach(function (call) { call(); });
    });

    function decoded(text) {
        try { return decodeURIComponent(text); } catch (e) { return text; }
    }
    function holds(action) {
        var a = decoded(action);
        return words.some(function (w) { return a.indexOf(w) > 0; });
    }
    function methodOf(form, submitter) {
        var m = submitter && submitter.hasAttribute('formmethod') ? submitter.formMethod
                                                                   : form.method;
        return String(m || '').toLowerCase();
    }
    function actionOf(form, submitter) {
        return submitter && submitter.hasAttribute('formaction') ? submitter.formAction
                                                                 : form.action;
    }
    function encode(text) {
        return encodeURIComponent(text).replace(/%20/g, '+');
    }
    // The form as application/x-www-form-urlencoded in UTF-8, the submitter's pair last.
    function body(form, submitter) {
        var data = new FormData(form);
        if (submitter && submitter.name)
            data.append(submitter.name, submitter.value);
        var pairs = [];
        data.forEach(function (value, name) {
            if (typeof value !== 'string')
                value = value.name;
            pairs.push(encode(name) + '=' + encode(value.replace(/\r?\n/g, '\r\n')));
        });
        return pairs.join('&');
    }

    var passing = new WeakSet();
    function submitNatively(form, submitter) {
        passing.add(form);
        try {
            if (submitter && submitter.form === form && typeof form.requestSubmit === 'function')
                form.requestSubmit(submitter);
            else
                HTMLFormElement.prototype.submit.call(form);
        } finally {
            passing.delete(form);
        }
    }
    function hold(form, submitter) {
        var address = actionOf(form, submitter);
        var post = body(form, submitter);
        var ask = function () {
            bridge.beforeNavigate(address, location.href, window.top === window, post,
                                  function (cancel) {
                                      if (!cancel)
                                          submitNatively(form, submitter);
                                  });
        };
        if (bridge)
            ask();
        else
            waiting.push(ask);
    }
    function examined(form, submitter) {
        return form instanceof HTMLFormElement && !passing.has(form)
            && methodOf(form, submitter) === 'post' && holds(actionOf(form, submitter));
    }

    window.addEventListener('submit', function (event) {
        var form = event.target;
        var submitter = event.submitter || null;
        if (!examined(form, submitter))
            return;
        event.preventDefault();
        event.stopImmediatePropagation();
        hold(form, submitter);
    }, true);
    window.addEventListener(@SCRIPTSUBMIT@, function (event) {
        var form = event.target;
        if (!examined(form, null))
            return;
        event.preventDefault();
        hold(form, null);
    }, true);
})();
)JS";

const char *const kMainWorld = R"JS(
(function () {
    'use strict';
    if (window.__corvaneScriptSubmit)
        return;
    window.__corvaneScriptSubmit = true;
    var nativeSubmit = HTMLFormElement.prototype.submit;
    HTMLFormElement.prototype.submit = function () {
        var event = new CustomEvent(@SCRIPTSUBMIT@, { bubbles: true, cancelable: true });
        if (this.dispatchEvent(event))
            nativeSubmit.call(this);
    };
})();
)JS";

QString jsonText(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QString applicationWorldScript(const QStringList &heldWords)
{
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channel.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channel.readAll());
    QString watch = QString::fromLatin1(kApplicationWorld);
    watch.replace(QStringLiteral("@WORDS@"),
                  QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(heldWords))
                                        .toJson(QJsonDocument::Compact)));
    watch.replace(QStringLiteral("@BRIDGE@"), jsonText(QLatin1String(kBridgeName)));
    watch.replace(QStringLiteral("@SCRIPTSUBMIT@"), jsonText(QLatin1String(kScriptSubmitEvent)));
    return script + QLatin1Char('\n') + watch;
}

QString mainWorldScript()
{
    QString script = QString::fromLatin1(kMainWorld);
    script.replace(QStringLiteral("@SCRIPTSUBMIT@"), jsonText(QLatin1String(kScriptSubmitEvent)));
    return script;
}

} // namespace browser
