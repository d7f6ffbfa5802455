/*
 * Runs a frameless pop-up in which one of four radio buttons picks the totals mode. The opener
 * sets m_gridRect, calls DoModal and reads m_mode after IDOK. DoModal resets the choice and place
 * through OnInitDialog, then blocks until a push button or the loss of activation ends it through
 * done.
 */
#include "Spopto.h"

#include "IniFiles.h"
#include "MessageBox.h"
#include "QuestionBox.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

const char *const kCaptions[4] = {"不合计", "仅小计", "小计/合计", "小计/合计/总计"};
// Same order as kCaptions, not the order of the ids: the index is the mode, so mode 1 is "仅小计"
// with IDC_SUBTOTALS.
const int kIds[4] = {Spopto::IDC_NONE, Spopto::IDC_SUBTOTALS, Spopto::IDC_TOTALS,
                     Spopto::IDC_GRAND_TOTAL};

// 92 by 91 dialog units.
constexpr int kWidth = 150;
constexpr int kHeight = 160;

// The mask keeps the value in the 0 to 255 that QColor takes: 300 becomes 44. A missing key gives
// 0.
int colourComponent(const QString &key)
{
    return IniNumber(GetIniString(QStringLiteral("cliuseinfo"), QStringLiteral("font"), key,
                                  QStringLiteral("0")))
           & 0xFF;
}

} // namespace

Spopto::Spopto(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("Spopto { border: 1px solid palette(dark); }"));
    // The labels take the grid's text colour over the pop-up's own background.
    const QColor text(colourComponent(QStringLiteral("grir")), colourComponent(QStringLiteral("grig")),
                      colourComponent(QStringLiteral("grib")));
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QRadioButton(QString::fromUtf8(kCaptions[i]), this);
        m_buttons[i]->setObjectName(QString::number(kIds[i]));
        // The tops are 10, 36, 62 and 88, so the last row ends at 110, clear of the push buttons
        // at 124.
        m_buttons[i]->setGeometry(14, 10 + 26 * i, kWidth - 20, 22);
        QPalette palette = m_buttons[i]->palette();
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::ButtonText, text);
        m_buttons[i]->setPalette(palette);
        m_buttons[i]->setAutoFillBackground(false);
        connect(m_buttons[i], &QRadioButton::clicked, this, [this, i] { m_mode = i; });
    }
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QString::number(IDC_OK));
    ok->setDefault(true);
    ok->setGeometry(8, kHeight - 36, 64, 26);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    cancel->setGeometry(kWidth - 72, kHeight - 36, 64, 26);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int Spopto::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void Spopto::OnInitDialog()
{
    m_ending = false;
    // QRect::right() is left + width - 1, hence the + 1. A grid at 100 with width 400 has right()
    // 499, and the pop-up of width 150 goes to 350. Without a valid rectangle the place is left
    // alone.
    if (m_gridRect.isValid())
        move(m_gridRect.right() + 1 - width(), m_gridRect.top());
    m_buttons[0]->setChecked(true);
    // setChecked does not emit clicked, so the mode is reset by hand.
    m_mode = 0;
}

void Spopto::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Hiding at the end deactivates the window too: that is no loss of the focus.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !m_ending)
        reject();
}

void Spopto::done(int r)
{
    // Must be set before QDialog::done hides the window, or changeEvent would call reject during
    // an accept.
    m_ending = true;
    QDialog::done(r);
}
