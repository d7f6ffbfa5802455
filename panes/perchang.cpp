#include "perchang.h"

#include "CChildFrame.h"
#include "CommandIds.h"
#include "DbHelpers.h"
#include "MessageBox.h"
#include "Messages.h"

#include "ado/Ado.h"

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("人 事 档 案 卡");
const QString kPhotoFailed = QStringLiteral("相片保存失败，请稍后再试。");

// A list record has at most this many fields that the form reads.
constexpr int kListFields = 35;
// The positions of the decimal columns just1 and just2. They are shown with every digit their
// value has, so that a save does not round them to VariantToText's two places, but with no
// more than two places when the rest are zeros: 150.5 of a decimal(18,6) reads "150.50", not
// "150.500000".
constexpr int kJust1Position = 20;
constexpr int kJust2Position = 21;

QString allowanceText(const numeric::Decimal &value, int scale)
{
    QString text = value.rescaled(std::max(scale, 2)).toString();
    const qsizetype keep = text.indexOf(u'.') + 3; // the point and two places
    while (text.size() > keep && text.endsWith(u'0'))
        text.chop(1);
    return text;
}

} // namespace

perchang::perchang(QWidget *parent) : personin(parent) {}

QString perchang::title() const
{
    return kTitle;
}

QString perchang::workingPrefix(bool picture) const
{
    return picture ? QStringLiteral("chcurpic") : QStringLiteral("changword");
}

void perchang::updateCommand(int id, CommandState &state)
{
    personin::updateCommand(id, state);
    if (id == ID_FORM_SAVE)
        state.enabled = m_loaded;
}

void perchang::OnFormAction(const FormActionEvent &e)
{
    if (e.code() == FA_TAKE_RECORD)
        LoadListRecord(e.recordset());
}

void perchang::LoadListRecord(const std::shared_ptr<ado::Recordset> &list)
{
    m_listRecordset = list;
    ClearPersonForm();
    m_loaded = false;
    if (!list || list->State() != ado::adStateOpen || list->BOF() || list->EndOfFile())
        return;
    QStringList texts;
    try {
        const ado::Fields fields = list->Fields();
        const int count = std::min(fields.Count(), kListFields);
        for (int i = 0; i < count; ++i) {
            const ado::Field f = fields.Item(i);
            const QString name = f.Name();
            QString text;
            if (name.compare(QLatin1String("photo"), Qt::CaseInsensitive) == 0) {
                m_photo = f.Value().isNullOrEmpty() ? ado::Variant::null() : f.Value();
            } else if (name.compare(QLatin1String("worknote"), Qt::CaseInsensitive) != 0) {
                const ado::Variant v = f.Value();
                if ((i == kJust1Position || i == kJust2Position)
                    && v.varType() == ado::VT_DECIMAL)
                    text = allowanceText(v.toDecimal(), f.NumericScale());
                else
                    text = VariantToText(v);
            }
            texts << text;
        }
    } catch (const ado::Error &) {
        return; // the list moved on or closed meanwhile: nothing is loaded
    }
    FillPersonFields(texts);
    m_loaded = true;
    if (!m_photo.isNullOrEmpty())
        ShowFormPhoto();
}

void perchang::SaveForm()
{
    // Checked here as well: a posted command reaches the handler whatever the toolbar shows.
    if (!m_loaded)
        return;
    PersonRecord r;
    if (!GatherPersonRecord(r))
        return;
    const PersonMessages &m = ChangedPersonMessages();
    switch (UpdatePerson(r)) {
    case PersonSaved::Duplicate:
        AfxMessageBox(m.duplicate);
        return;
    case PersonSaved::LookupFailed:
        AfxMessageBox(m.lookupFailed);
        return;
    case PersonSaved::Failed:
        AfxMessageBox(m.failed);
        return;
    case PersonSaved::Saved:
        break;
    }
    // The photo goes to the form's employee, whatever row the list shows by now.
    if (m_photoChosen && !StorePersonPhoto(r[SLOT_IDNO], m_photo)) {
        AfxMessageBox(kPhotoFailed);
        return;
    }
    ClearPersonForm();
    m_loaded = false;
    if (m_frame)
        PostFormAction(m_frame->m_pane2, FA_REQUERY);
}

void perchang::ResetForm()
{
    if (m_listRecordset)
        PostFormAction(this, FA_TAKE_RECORD, m_listRecordset);
}
