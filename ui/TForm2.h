#pragma once
// The enterprise window (Form2). Its search either lists the whole organisation that owns a phone number and
// stands on that number, or searches by criteria with a department; its row query refreshes nothing by itself.

#include "search/ConditionBuilder.h"
#include "ui/DirectoryForm.h"

namespace dirdesk {

class TForm2 : public DirectoryForm {
    Q_OBJECT

public:
    TForm2(const Edition& edition, Directory& directory, QWidget* parent = nullptr);

    RowQuery* Query4 = nullptr;
    DataSource* DataSource2 = nullptr; // the rows
    DataSource* DataSource1 = nullptr; // the count

    QLineEdit* Edit9 = nullptr; // subscriber name
    QLineEdit* Edit3 = nullptr; // street
    QLineEdit* Edit1 = nullptr; // house
    QLineEdit* Edit4 = nullptr; // body
    QLineEdit* Edit5 = nullptr; // flat
    QLineEdit* Edit6 = nullptr; // phone
    QLineEdit* Edit8 = nullptr; // department
    QLineEdit* Edit2 = nullptr; // settlement
    QLineEdit* Edit7 = nullptr; // phone box
    DBEdit* DBEdit3 = nullptr;  // count box
    QLabel* Label21 = nullptr;  // notice

    void Button2Click() override;

    const ConditionBuilder& conditions() const { return m_conditions; }

private:
    ConditionBuilder m_conditions;
};

} // namespace dirdesk
