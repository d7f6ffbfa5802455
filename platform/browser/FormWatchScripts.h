#pragma once
// The scripts that let the program see form posts: Qt WebEngine tells a navigation's address
// but never its body, so the page's own form submissions are caught in the page.

#include <QString>
#include <QStringList>

namespace browser {

// The name under which the browser's bridge object is published on the web channel.
inline constexpr char kBridgeName[] = "corvaneBrowser";

// The application-world part (out of reach of the page's scripts): qwebchannel.js, then a
// capture-phase listener for submit that holds a POST whose action holds one of the words.
QString applicationWorldScript(const QStringList &heldWords);

// The main-world part: form.submit() raises an event the application world sees, since a
// submission started by script fires no submit event.
QString mainWorldScript();

} // namespace browser
