#include "ui/TForm1.h"

#include "data/TemporaryQueryFiles.h"
#include "data/update/StartupTableCheck.h"
#include "present/NoticeRule.h"
#include "search/DirectorySearch.h"
#include "search/SearchFields.h"
#include "ui/HandlerGuard.h"
#include "ui/TForm2.h"

#include <QCloseEvent>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace dirdesk {

TForm1::TForm1(const Edition& edition, Directory& directory, DeskServices services, QWidget* parent)
    : DirectoryForm(form1Layout(), edition, directory, services, parent),
      m_conditions(edition.patternsFor(DirectoryWindow::Persons))
{
    // Switched on in this window's design; the enterprise window gets it at its first show.
    KeyPreview = true;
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
    ApplicationEvents1 = new ApplicationEvents(*this);
    ApplicationEvents1->setObjectName(u"ApplicationEvents1"_s);

    connect(Query2, &RowQuery::afterScroll, this, guarded(this, &TForm1::Query2AfterScroll));
    connect(Edit1, &QLineEdit::textChanged, this, guarded(this, &TForm1::Edit1Change));
    connect(Edit4, &QLineEdit::textChanged, this, guarded(this, &TForm1::Edit4Change));
    connect(Edit5, &QLineEdit::textChanged, this, guarded(this, &TForm1::Edit5Change));
    connect(Edit9, &QLineEdit::textChanged, this, guarded(this, &TForm1::Edit9Change));
    connect(control<QPushButton>(u"Button3"), &QPushButton::clicked, this, guarded(this, &TForm1::Button3Click));
    connect(control<QPushButton>(u"Button5"), &QPushButton::clicked, this, guarded(this, &TForm1::Button5Click));
    connect(ApplicationEvents1, &ApplicationEvents::restored, this, guarded(this, &TForm1::ApplicationEvents1Restore));
}

void TForm1::setEnterpriseWindow(TForm2* form2)
{
    m_form2 = form2;
    setOtherWindow(form2);
    if (form2)
        ApplicationEvents1->watch(*form2);
}

void TForm1::FormCreate()
{
    // The filters are armed before the check can fail: an unreachable update server must not let the first
    // keystroke of the house, body, flat and phone fields through unexamined.
    FilterArmed[0] = 1;
    FilterArmed[1] = 1;
    FilterArmed[2] = 1;
    FilterArmed[3] = 1;
    EnterpriseMinimized = false;
    NoticeTicks = 0;

    if (!m_edition.startupTableCheck)
        return;
    StartupTableCheck check;
    // What the check found stays with the window even when it ends in an error.
    const auto keep = qScopeGuard([&] {
        TablesOutdated = check.TablesOutdated;
        DataDir = check.DataDir;
    });
    check.run();
}

WindowSearch TForm1::readSearch(ConditionBuilder& conditions) const
{
    PersonsSearchFields fields;
    for (const auto& field : personsSearchFields())
        fields.*field.member = control<QLineEdit>(field.control)->text();
    const YoLetters yo = searchSettings().yo;
    WindowSearch search;
    search.statements = buildPersonsSearch(fields, m_edition, conditions, yo);
    search.typedName = fields.name;
    search.countWith = [edition = &m_edition, fields, yo](const QString& name) {
        PersonsSearchFields near = fields;
        near.name = name;
        ConditionBuilder scratch(edition->patternsFor(DirectoryWindow::Persons));
        return buildPersonsSearch(near, *edition, scratch, yo).count;
    };
    return search;
}

void TForm1::Button2Click()
{
    NoticeTicks = 0;
    const WindowSearch search = readSearch(m_conditions);
    beginSearch(search);
    // Opening the rows stands on the first row, which refreshes the details (Query2AfterScroll) while the count
    // box still shows the previous count.
    Query2->setStatement(search.statements.rows);
    Query2->open();
    Query3->setStatement(search.statements.count);
    Query3->open();
    DBGrid2->setFocus();
    const bool foundNothing = noticeShownFor(DBEdit3->text());
    if (foundNothing)
        Label12->show();
    RefreshDetails();
    endSearch(search, foundNothing);
}

void TForm1::Query2AfterScroll()
{
    runEntryPoint(*entryPoints().afterScroll);
}

void TForm1::Button3Click()
{
    showHelpContents();
}

void TForm1::Button5Click()
{
    ExitRequested = 1;
    close();
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    CanClose = ExitRequested == 1;
}

void TForm1::FormClose()
{
    Query2->close();
    Query3->close();
    deleteTemporaryQueryFiles();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    DirectoryForm::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT programEnds();
}

void TForm1::ApplicationEvents1Restore()
{
    if (EnterpriseMinimized && m_form2)
        m_form2->setWindowState(Qt::WindowNoState);
}

} // namespace dirdesk
