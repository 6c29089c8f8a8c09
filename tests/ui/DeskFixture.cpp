/*
 * Builds both windows over one directory with a shared keyboard and help viewer, runs their
 * creation handlers, pairs them and stops their timers. Nothing is shown until start(), which must
 * come before activeWindow(2), because F11 is sent to the first window's native handle.
 */
#include "tests/ui/DeskFixture.h"

#include "data/Error.h"
#include "ui/WindowPair.h"

#include <QTest>

namespace dirdesk::test {

Desk::Desk(const Edition& edition, Directory& directory, const SearchSettings& search)
{
    const DeskServices services {keyboard, help, 1.0, search};
    form1 = std::make_unique<TForm1>(edition, directory, services);
    // An Error from the first window is kept as text and the second is still made; one from form2
    // leaves the constructor.
    try {
        form1->FormCreate();
    } catch (const Error& error) {
        creationError = error.text();
    }
    form2 = std::make_unique<TForm2>(edition, directory, services);
    form2->FormCreate();
    pairWindows(*form1, *form2);
    // The tests step the notice themselves.
    form1->Timer1->stop();
    form2->Timer1->stop();
}

Desk::~Desk()
{
    // The enterprise window goes first, as at the end of the program.
    form2.reset();
    form1.reset();
}

void Desk::start()
{
    form1->show();
    if (!QTest::qWaitForWindowActive(form1.get()))
        qWarning("the private persons window did not become active");
}

DirectoryForm* Desk::activeWindow(int window)
{
    if (window == 1)
        return form1.get();
    QTest::keyClick(form1->windowHandle(), Qt::Key_F11);
    if (!QTest::qWaitForWindowActive(form2.get()))
        qWarning("the enterprise window did not become active");
    return form2.get();
}

QString testHelpText()
{
    return QStringLiteral("Справка оператора: клавиши F1–F11");
}

} // namespace dirdesk::test
