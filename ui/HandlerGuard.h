#pragma once
// Qt's own frames are not built to be unwound by an exception: the locals of an event's delivery are skipped
// and a widget may be left half-way through its input handling. An error escaping an event handler is therefore
// caught where the handler is called, and handed to the application's default error report.

#include <QString>

#include <exception>
#include <functional>

namespace dirdesk {

using ErrorReport = std::function<void(const QString& text)>;

// The application installs its default error report; an empty one takes it away again. Without a report an
// error goes on to the caller.
void installErrorReport(ErrorReport report);

// The text an error shows the operator.
QString errorText(const std::exception& error);

// Runs a handler; a std::exception (our Error among them) escaping it goes to the installed report.
void runHandler(const std::function<void()>& handler);

// A slot that runs a handler of `receiver` under runHandler; it takes the first arguments of the signal.
template <class Receiver, class... Args> auto guarded(Receiver* receiver, void (Receiver::*method)(Args...))
{
    return [receiver, method](Args... args) { runHandler([&] { (receiver->*method)(args...); }); };
}

} // namespace dirdesk
