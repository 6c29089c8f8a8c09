#pragma once
// The enterprise window (Form2). Its search either lists the whole organisation that owns a phone number and
// stands on that number, or searches by criteria with a department; its row query refreshes nothing by itself.
// Its exit protocol goes through the private persons window, which holds the flags, and minimizing it takes the
// whole application down.

#include "search/ConditionBuilder.h"
#include "ui/DirectoryForm.h"

#include <optional>

namespace dirdesk {

class TForm1;

class TForm2 : public DirectoryForm {
    Q_OBJECT

public:
    TForm2(const Edition& edition, Directory& directory, DeskServices services, QWidget* parent = nullptr);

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
    DBEdit* DBEdit3 = nullptr; // count box
    QLabel* Label21 = nullptr; // notice

    void FormCreate() override;
    void Button2Click() override;
    void Button3Click(); // "Завершение работы"
    void Button5Click(); // "Рекомендации"
    void FormCloseQuery(bool& CanClose) override;
    void FormClose() override;
    void FormDeactivate();
    void Edit1Change() { FilterChange(0); }
    void Edit4Change() { FilterChange(1); }
    void Edit5Change() { FilterChange(2); }
    void Edit6Change() { FilterChange(3); }

    // The private persons window, whose flags the exit protocol and the minimize rule use.
    void setPersonsWindow(TForm1* form1);

    const ConditionBuilder& conditions() const { return m_conditions; }

protected:
    void changeEvent(QEvent* event) override;
    WindowSearch readSearch(ConditionBuilder& conditions) const override;
    // On the row of the number asked for after a phone lookup, on the first row after a search by criteria.
    void placeCursor(const WindowSearch& search) override;

private:
    ConditionBuilder m_conditions;
    TForm1* m_form1 = nullptr;
};

} // namespace dirdesk
