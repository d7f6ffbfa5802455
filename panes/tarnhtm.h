#pragma once
// The web pane: the browser control showing the screen's configured page, loaded with the
// screen's dates, the tree condition, the data text from another pane and the values of the
// configured queries as parameters; in the other direction the page's command posts
// ("sendurda", "sendurl", "senddata", "quitsystem") fill the configured command text, run it
// or pass it to a neighbouring pane.
//
// Settings: section m_section ("htm1", or "htm2" for tarnhtm1) of the screen settings file
// "dt" + the frame's main grid name. Command posts are obeyed only from the top frame of a
// page whose origin is that of %url% or of the pane's htm.

#include "FormPane.h"

#include <QString>

#include <array>
#include <memory>

class CChildFrame;

namespace ado {
class Recordset;
}

namespace browser {
class WebBrowser;
struct PostNavigation;
} // namespace browser

class tarnhtm : public FormPane
{
    Q_OBJECT

public:
    static constexpr int IDD = 318;
    static constexpr int IDC_BROWSER = 1000;
    static constexpr int FIELD_COUNT = 100;
    static constexpr int PICTURE_COUNT = 30;

    Q_INVOKABLE explicit tarnhtm(QWidget *parent = nullptr);
    ~tarnhtm() override;

    void OnInitialUpdate() override;
    bool onCommand(int id) override;
    void updateCommand(int id, CommandState &state) override;

    // "dt" + the frame's main grid name.
    QString ScreenIni() const;
    QString section() const { return m_section; }
    browser::WebBrowser *browserControl() const { return m_browser; }

    // The address the last refresh navigated to.
    QString lastAddress() const { return m_lastAddress; }

    // Fills the report template from the name=value pairs of text; empty while busy.
    QString FillReportTemplate(const QString &text);

    // Examines a form post; true cancels it.
    virtual bool OnBeforeNavigate2(const browser::PostNavigation &navigation);

    QString m_pageData;
    std::shared_ptr<ado::Recordset> m_senderRecordset;
    std::array<QString, FIELD_COUNT> m_fieldValues;
    QString m_commandText;
    bool m_takingRecord = false;
    QString m_pictureTemplate;
    QString m_pageParameters;

protected:
    explicit tarnhtm(const QString &section, QWidget *parent);

    void OnFormAction(const FormActionEvent &e) override;
    virtual void OnNavigateComplete2() {}

    CChildFrame *m_frame = nullptr;
    QString m_section;

private:
    void OnRefreshPage();
    void BuildReportParameters();
    void OnEditPage();
    void OnPageSettings();
    void TakeRecord(const std::shared_ptr<ado::Recordset> &sender);
    bool RoutePageCommand(int code);
    bool TrustedSource(const browser::PostNavigation &navigation) const;
    QString ini(const QString &key, const QString &def = QString()) const;

    browser::WebBrowser *m_browser = nullptr;
    QString m_lastAddress;
};
