#include "gridlist.h"

#include "DbHelpers.h"
#include "DbShared.h"
#include "ErrorReport.h"
#include "Globals.h"
#include "MessageBox.h"
#include "Messages.h"

#include "ado/Ado.h"

#include <QCollator>
#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>

namespace {

// Latin full stop: the pick list's own text, unlike the helpers' "。".
const QString LIST_ERROR = QStringLiteral("数据库异常，请稍后再试.");

// The list box: Enter and a left-button release over the entries pick, losing the focus
// closes the pop-up.
class ListBox : public QListWidget
{
public:
    explicit ListBox(gridlist *popup) : QListWidget(popup), m_popup(popup) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            m_popup->PickListItem();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release first selects the entry under the pointer.
        QListWidget::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton)
            m_popup->PickListItem();
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QListWidget::focusOutEvent(e);
        if (m_popup->isVisible())
            m_popup->hide();
    }

private:
    gridlist *m_popup;
};

QCollator &listCollator()
{
    static QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// The Chinese collation puts Han characters before Latin letters; the list, like the server,
// puts them after.
bool startsWithHan(const QString &s)
{
    return !s.isEmpty() && QChar::script(s.at(0).unicode()) == QChar::Script_Han;
}

} // namespace

gridlist::gridlist(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("gridlist"));
    resize(160, 200);
    m_list = new ListBox(this);
    m_list->setObjectName(QString::number(IDC_LIST));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setGeometry(rect());
}

bool gridlist::Create(QWidget *parent)
{
    QWidget *window = parent ? parent : m_owner.data();
    if (window != parentWidget())
        setParent(window, windowFlags());
    hide();
    // The window of the previous opening goes: each opening gets a new one, which the window
    // system activates and focuses like any new window.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    OnInitDialog();
    return true;
}

bool gridlist::ListOrder(const QString &a, const QString &b)
{
    const bool hanA = startsWithHan(a);
    const bool hanB = startsWithHan(b);
    if (hanA != hanB)
        return hanB;
    return listCollator().compare(a, b) < 0;
}

void gridlist::fill(QStringList &texts)
{
    std::stable_sort(texts.begin(), texts.end(), ListOrder);
    m_list->addItems(texts);
}

void gridlist::OnInitDialog()
{
    m_list->clear();
    QStringList texts;
    bool failed = false;
    {
        auto lock = LockSharedConnection();
        try {
            RunSharedLookup(m_listSql);
            if (!(g_recordset->EndOfFile() && g_recordset->BOF())) {
                for (g_recordset->MoveFirst(); !g_recordset->EndOfFile(); g_recordset->MoveNext())
                    texts << VariantToText(g_recordset->Fields().Item(0).Value());
            }
            CloseSharedRecordset();
        } catch (const ado::Error &) {
            failed = true;
            CloseSharedRecordset();
        }
    }
    fill(texts);
    if (failed) {
        // The pop-up stays with the entries listed before the failure.
        WriteErrorText(m_listSql);
        AfxMessageBox(LIST_ERROR);
        return;
    }
    if (!m_cellMode && m_list->count() > 0)
        m_list->setCurrentRow(0);
    else
        m_list->clearSelection();
}

void gridlist::PickListItem()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        hide();
        return;
    }
    m_text = selected.first()->text();
    const int code = m_cellMode ? FA_CELL_PICKED : (m_resultCode ? m_resultCode : FA_LIST_PICKED);
    PostFormAction(m_owner, code, m_text);
    hide();
}

void gridlist::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    m_list->setGeometry(rect());
}

void gridlist::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Shown by the owner, the pop-up takes the keyboard at once: its loss closes it.
    if (visible) {
        activateWindow();
        m_list->setFocus(Qt::ActiveWindowFocusReason);
    }
}
