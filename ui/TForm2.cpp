#include "ui/TForm2.h"

#include "data/PhoneCursor.h"
#include "present/NoticeRule.h"
#include "search/DirectorySearch.h"

namespace dirdesk {

TForm2::TForm2(const Edition& edition, Directory& directory, QWidget* parent)
    : DirectoryForm(form2Layout(), edition, directory, parent),
      m_conditions(edition.patternsFor(DirectoryWindow::Enterprise))
{
    Query4 = &countQuery();
    DataSource2 = &rowSource();
    DataSource1 = &countSource();
    Edit9 = control<QLineEdit>(u"Edit9");
    Edit3 = control<QLineEdit>(u"Edit3");
    Edit1 = control<QLineEdit>(u"Edit1");
    Edit4 = control<QLineEdit>(u"Edit4");
    Edit5 = control<QLineEdit>(u"Edit5");
    Edit6 = control<QLineEdit>(u"Edit6");
    Edit8 = control<QLineEdit>(u"Edit8");
    Edit2 = control<QLineEdit>(u"Edit2");
    Edit7 = control<QLineEdit>(u"Edit7");
    DBEdit3 = control<DBEdit>(u"DBEdit3");
    Label21 = control<QLabel>(u"Label21");
}

void TForm2::Button2Click()
{
    NoticeTicks = 0;
    const EnterpriseSearchFields fields{
        .phone = Edit6->text(),
        .body = Edit4->text(),
        .house = Edit1->text(),
        .flat = Edit5->text(),
        .settlement = Edit2->text(),
        .street = Edit3->text(),
        .department = Edit8->text(),
        .name = Edit9->text(),
    };
    const EnterpriseSearch search = buildEnterpriseSearch(fields, m_edition, m_conditions);
    DataSource2->setDataSet(Query2);
    Query2->setStatement(search.statements.rows);
    Query2->open();
    Query4->setStatement(search.statements.count);
    Query4->open();
    if (search.phonePath) {
        if (noticeShownFor(DBEdit3->text()))
            Label21->show();
        DBGrid2->setFocus();
        // Stand on the row of the number asked for, whatever the count says about the rows before it.
        moveToTypedPhone(*Query2, search.typedPhone);
    } else {
        DBGrid2->setFocus();
        if (noticeShownFor(DBEdit3->text()))
            Label21->show();
        Query2->first();
    }
    RefreshDetails();
}

} // namespace dirdesk
