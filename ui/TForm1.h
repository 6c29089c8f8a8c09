#pragma once
// The private persons window (Form1): the main window. Its search reads seven fields, and its row query
// refreshes the detail panel itself whenever its current row changes.

#include "search/ConditionBuilder.h"
#include "ui/DirectoryForm.h"

namespace dirdesk {

class TForm1 : public DirectoryForm {
    Q_OBJECT

public:
    TForm1(const Edition& edition, Directory& directory, QWidget* parent = nullptr);

    // Set once an exit button was used; close requests of both windows are refused until then.
    qint32 ExitRequested = 0;
    // Set when the application was minimized from the enterprise window.
    bool EnterpriseMinimized = false;

    RowQuery* Query3 = nullptr;
    DataSource* DataSource1 = nullptr;
    DataSource* DataSource2 = nullptr;

    QLineEdit* Edit2 = nullptr; // name
    QLineEdit* Edit3 = nullptr; // street
    QLineEdit* Edit1 = nullptr; // house
    QLineEdit* Edit4 = nullptr; // body
    QLineEdit* Edit5 = nullptr; // flat
    QLineEdit* Edit9 = nullptr; // phone
    QLineEdit* Edit7 = nullptr; // settlement
    QLineEdit* Edit6 = nullptr; // phone box
    DBEdit* DBEdit3 = nullptr;  // count box
    QLabel* Label12 = nullptr;  // notice

    void Button2Click() override;
    void Query2AfterScroll();

    // HasCondition and NeedWhere of the last search.
    const ConditionBuilder& conditions() const { return m_conditions; }

private:
    ConditionBuilder m_conditions;
};

} // namespace dirdesk
