#include "ui/TForm2.h"

#include "data/PhoneCursor.h"
#include "present/NoticeRule.h"
#include "search/DirectorySearch.h"
#include "search/SearchFields.h"
#include "ui/HandlerGuard.h"
#include "ui/TForm1.h"

#include <QEvent>

namespace dirdesk {

TForm2::TForm2(const Edition& edition, Directory& directory, DeskServices services, QWidget* parent)
    : DirectoryForm(form2Layout(), edition, directory, services, parent),
      m_conditions(edition.patternsFor(DirectoryWindow::Enterprise))
{
    Query4 = &countQuery();
    // The numbers run opposite to TForm1, where DataSource1 carries the rows and DataSource2 the
    // count.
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

    connect(Edit1, &QLineEdit::textChanged, this, guarded(this, &TForm2::Edit1Change));
    connect(Edit4, &QLineEdit::textChanged, this, guarded(this, &TForm2::Edit4Change));
    connect(Edit5, &QLineEdit::textChanged, this, guarded(this, &TForm2::Edit5Change));
    connect(Edit6, &QLineEdit::textChanged, this, guarded(this, &TForm2::Edit6Change));
    connect(control<QPushButton>(u"Button3"), &QPushButton::clicked, this, guarded(this, &TForm2::Button3Click));
    connect(control<QPushButton>(u"Button5"), &QPushButton::clicked, this, guarded(this, &TForm2::Button5Click));
}

void TForm2::setPersonsWindow(TForm1* form1)
{
    m_form1 = form1;
    setOtherWindow(form1);
}

void TForm2::FormCreate()
{
    NoticeTicks = 0;
    // The slots stand for house, body, flat and phone, matching the indexes 0 to 3 that the Change
    // handlers pass to FilterChange.
    FilterArmed[0] = 1;
    FilterArmed[1] = 1;
    FilterArmed[2] = 1;
    FilterArmed[3] = 1;
}

void TForm2::Button3Click()
{
    if (!m_form1)
        return;
    // The flag goes up before the close, since both windows' FormCloseQuery allow it only at 1.
    m_form1->ExitRequested = 1;
    m_form1->close();
}

void TForm2::Button5Click()
{
    showHelpContents();
}

void TForm2::FormCloseQuery(bool& CanClose)
{
    CanClose = m_form1 && m_form1->ExitRequested == 1;
}

void TForm2::FormClose()
{
    m_form1->close();
}

void TForm2::FormDeactivate()
{
    // A minimize that the application itself carried out ends here; otherwise it would be taken
    // for the user's own and set EnterpriseMinimized.
    if (!m_form1 || !isMinimized() || m_form1->ApplicationEvents1->minimizedByApplication(*this))
        return;
    // TForm1::ApplicationEvents1Restore reads this flag to bring the enterprise window back, so it
    // is set before the application goes down.
    m_form1->EnterpriseMinimized = true;
    m_form1->ApplicationEvents1->minimize();
}

// The platform tells of a minimize by the window system as a deactivation, a state change or both, in either
// order (offscreen only the state changes); the minimize rule runs on whichever comes first and finds nothing
// more to do on the second.
void TForm2::changeEvent(QEvent* event)
{
    DirectoryForm::changeEvent(event);
    if ((event->type() == QEvent::ActivationChange && !isActiveWindow()) || event->type() == QEvent::WindowStateChange)
        runHandler([this] { FormDeactivate(); });
}

WindowSearch TForm2::readSearch(ConditionBuilder& conditions) const
{
    EnterpriseSearchFields fields;
    for (const auto& field : enterpriseSearchFields())
        fields.*field.member = control<QLineEdit>(field.control)->text();
    const YoLetters yo = searchSettings().yo;
    const EnterpriseSearch built = buildEnterpriseSearch(fields, m_edition, conditions, yo);
    WindowSearch search;
    search.statements = built.statements;
    if (built.phonePath) {
        search.cursorPhone = built.typedPhone;
        return search; // the phone lookup reads no name
    }
    search.typedName = fields.name;
    search.countWith = [edition = &m_edition, fields, yo](const QString& name) {
        EnterpriseSearchFields near = fields;
        near.name = name;
        ConditionBuilder scratch(edition->patternsFor(DirectoryWindow::Enterprise));
        return buildEnterpriseSearch(near, *edition, scratch, yo).statements.count;
    };
    return search;
}

void TForm2::Button2Click()
{
    NoticeTicks = 0;
    const WindowSearch search = readSearch(m_conditions);
    beginSearch(search);
    DataSource2->setDataSet(Query2);
    Query2->setStatement(search.statements.rows);
    Query2->open();
    Query4->setStatement(search.statements.count);
    Query4->open();
    const bool foundNothing = noticeShownFor(DBEdit3->text());
    if (search.cursorPhone) {
        if (foundNothing)
            Label21->show();
        DBGrid2->setFocus();
        // Stand on the row of the number asked for, whatever the count says about the rows before it.
        moveToTypedPhone(*Query2, *search.cursorPhone);
    } else {
        DBGrid2->setFocus();
        if (foundNothing)
            Label21->show();
        Query2->first();
    }
    RefreshDetails();
    endSearch(search, foundNothing);
}

void TForm2::placeCursor(const WindowSearch& search)
{
    if (search.cursorPhone)
        moveToTypedPhone(*Query2, *search.cursorPhone);
    else
        Query2->first();
}

} // namespace dirdesk
