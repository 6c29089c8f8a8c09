#include "ui/TForm1.h"

#include "present/NoticeRule.h"
#include "search/DirectorySearch.h"

namespace dirdesk {

TForm1::TForm1(const Edition& edition, Directory& directory, QWidget* parent)
    : DirectoryForm(form1Layout(), edition, directory, parent),
      m_conditions(edition.patternsFor(DirectoryWindow::Persons))
{
    Query3 = &countQuery();
    DataSource1 = &rowSource();
    DataSource2 = &countSource();
    Edit2 = control<QLineEdit>(u"Edit2");
    Edit3 = control<QLineEdit>(u"Edit3");
    Edit1 = control<QLineEdit>(u"Edit1");
    Edit4 = control<QLineEdit>(u"Edit4");
    Edit5 = control<QLineEdit>(u"Edit5");
    Edit9 = control<QLineEdit>(u"Edit9");
    Edit7 = control<QLineEdit>(u"Edit7");
    Edit6 = control<QLineEdit>(u"Edit6");
    DBEdit3 = control<DBEdit>(u"DBEdit3");
    Label12 = control<QLabel>(u"Label12");
    connect(Query2, &RowQuery::afterScroll, this, &TForm1::Query2AfterScroll);
}

void TForm1::Button2Click()
{
    NoticeTicks = 0;
    const PersonsSearchFields fields{
        .phone = Edit9->text(),
        .body = Edit4->text(),
        .house = Edit1->text(),
        .flat = Edit5->text(),
        .settlement = Edit7->text(),
        .street = Edit3->text(),
        .name = Edit2->text(),
    };
    const SearchStatements statements = buildPersonsSearch(fields, m_edition, m_conditions);
    // Opening the rows stands on the first row, which refreshes the details (Query2AfterScroll) while the count
    // box still shows the previous count.
    Query2->setStatement(statements.rows);
    Query2->open();
    Query3->setStatement(statements.count);
    Query3->open();
    DBGrid2->setFocus();
    if (noticeShownFor(DBEdit3->text()))
        Label12->show();
    RefreshDetails();
}

void TForm1::Query2AfterScroll()
{
    runEntryPoint(*entryPoints().afterScroll);
}

} // namespace dirdesk
