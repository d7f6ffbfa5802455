#pragma once
// The record change form ("人 事 档 案 卡"), pane 1 of layout 9: the employee of the list grid's
// current row (pane 2 posts FA_TAKE_RECORD with its Recordset when the row changes), changed
// and saved by an update of that employee's row. It saves only a record it has loaded.

#include "personin.h"

#include <memory>

namespace ado {
class Recordset;
}

class perchang : public personin
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit perchang(QWidget *parent = nullptr);

    void updateCommand(int id, CommandState &state) override;
    void SaveForm() override;
    void ResetForm() override;

    // The current row of the list's Recordset into the form: the fields by their position
    // (the first 35 at most), the photo and worknote fields by name.
    void LoadListRecord(const std::shared_ptr<ado::Recordset> &list);

    std::shared_ptr<ado::Recordset> m_listRecordset; // the last one taken
    bool m_loaded = false;                           // a record is in the form

protected:
    QString title() const override;
    QString workingPrefix(bool picture) const override;
    void OnFormAction(const FormActionEvent &e) override;
};
