#pragma once
// The private persons window (Form1): the main window. Its search reads seven fields, and its row query
// refreshes the detail panel itself whenever its current row changes. It holds the exit protocol's flags for
// both windows, runs edition A's start-up table check while it is created, and ends the program when it closes.

#include "search/ConditionBuilder.h"
#include "ui/ApplicationEvents.h"
#include "ui/DirectoryForm.h"

namespace dirdesk {

class TForm2;

class TForm1 : public DirectoryForm {
    Q_OBJECT

public:
    TForm1(const Edition& edition, Directory& directory, DeskServices services, QWidget* parent = nullptr);

    // Set once an exit button was used; close requests of both windows are refused until then.
    qint32 ExitRequested = 0;
    // Set when the application was minimized from the enterprise window; never cleared.
    bool EnterpriseMinimized = false;
    // Edition A's start-up table check: 1 once a table file differed from the server's copy.
    qint32 TablesOutdated = 0;
    // The data directory the check made current; empty until the server's directory was entered.
    QString DataDir;

    RowQuery* Query3 = nullptr;
    DataSource* DataSource1 = nullptr;
    DataSource* DataSource2 = nullptr;
    ApplicationEvents* ApplicationEvents1 = nullptr;

    QLineEdit* Edit2 = nullptr; // name
    QLineEdit* Edit3 = nullptr; // street
    QLineEdit* Edit1 = nullptr; // house
    QLineEdit* Edit4 = nullptr; // body
    QLineEdit* Edit5 = nullptr; // flat
    QLineEdit* Edit9 = nullptr; // phone
    QLineEdit* Edit7 = nullptr; // settlement
    QLineEdit* Edit6 = nullptr; // phone box
    DBEdit* DBEdit3 = nullptr; // count box
    QLabel* Label12 = nullptr; // notice

    void FormCreate() override;
    void Button2Click() override;
    void Query2AfterScroll();
    void Button3Click(); // "Рекомендации"
    void Button5Click(); // "Завершение работы"
    void FormCloseQuery(bool& CanClose) override;
    // The clean-up: both queries closed, the temporary query files of the current directory deleted.
    void FormClose() override;
    void ApplicationEvents1Restore();
    void Edit1Change() { FilterChange(0); }
    void Edit4Change() { FilterChange(1); }
    void Edit5Change() { FilterChange(2); }
    void Edit9Change() { FilterChange(3); }

    void setEnterpriseWindow(TForm2* form2);
    TForm2* enterpriseWindow() const { return m_form2; }

    // HasCondition and NeedWhere of the last search.
    const ConditionBuilder& conditions() const { return m_conditions; }

Q_SIGNALS:
    // The main window has closed: the program ends.
    void programEnds();

protected:
    void closeEvent(QCloseEvent* event) override;
    WindowSearch readSearch(ConditionBuilder& conditions) const override;

private:
    ConditionBuilder m_conditions;
    TForm2* m_form2 = nullptr;
};

} // namespace dirdesk
