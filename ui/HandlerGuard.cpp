/*
 * Keeps one error report for the whole process, which runHandler looks up on each call to decide
 * between catching and letting through.
 */
#include "ui/HandlerGuard.h"

#include "data/Error.h"

namespace dirdesk {

namespace {

ErrorReport& installedReport()
{
    static ErrorReport report;
    return report;
}

} // namespace

void installErrorReport(ErrorReport report)
{
    installedReport() = std::move(report);
}

QString errorText(const std::exception& error)
{
    // Error supplies its own text, so it skips the local 8-bit decoding below.
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->text();
    return QString::fromLocal8Bit(error.what());
}

void runHandler(const std::function<void()>& handler)
{
    const ErrorReport& report = installedReport();
    if (!report) {
        handler();
        return;
    }
    try {
        handler();
    } catch (const std::exception& error) {
        report(errorText(error));
    }
}

} // namespace dirdesk
