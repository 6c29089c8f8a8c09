/*
 * Refreshes the detail panel by walking a recipe of steps chosen per window and entry point.
 * detailEntryPoints hands out the tables, and runDetailRefresh carries out the steps in order,
 * reading the row query and writing to the panel. A guard step can end the run early, so its place
 * in the list decides which boxes have already changed by then.
 */
#include "present/DetailRefresh.h"

namespace dirdesk {

namespace {

using enum DetailStep;

// In refreshDetails, Zero stands before ClearOnZeroCount, so a "0" in the body or flat box is
// blanked even when a zero count ends the run. The cell click has no open guard, but its first
// step reads a field, so a closed query throws before any box is written.
const DetailEntryPoints& personsEntryPoints()
{
    // Built once on first use and kept for the program's life, so the returned reference stays
    // valid.
    static const DetailEntryPoints points {
        .refreshDetails = {{StopUnlessOpen, Zero, ClearOnZeroCount, Permission, Phone}, 2},
        .cellClick = {{Permission, Zero, Phone}, 1},
        .afterScroll = DetailRecipe {{StopUnlessOpen, Permission, Zero, Phone}, 1},
    };
    return points;
}

// Here a cell click tests the phone at position 2, where the persons window uses 1, and there is
// no scroll recipe.
const DetailEntryPoints& enterpriseEntryPoints()
{
    static const DetailEntryPoints points {
        .refreshDetails = {{StopUnlessOpen, Zero, ClearOnZeroCount, Permission, Phone}, 2},
        .cellClick = {{Permission, Zero, Phone}, 2},
        .afterScroll = std::nullopt,
    };
    return points;
}

void permissionStep(const RowQuery& rows, DetailPanel& panel)
{
    // The marker is read before either write, so a failed read leaves the permission box as it
    // was.
    const Verdict verdict = verdictFor(rows.fieldValue(QStringLiteral("hidden")));
    // The order of text and colour differs by verdict; an observer of the box sees it.
    if (verdict.colour == PanelColour::Warning) {
        panel.setText(DetailBox::Permission, verdict.text);
        panel.setPermissionColour(verdict.colour);
    } else {
        panel.setPermissionColour(verdict.colour);
        panel.setText(DetailBox::Permission, verdict.text);
    }
}

void zeroStep(DetailPanel& panel)
{
    for (DetailBox box : {DetailBox::Body, DetailBox::Flat}) {
        if (blanksZero(panel.text(box)))
            panel.setText(box, QString());
    }
}

} // namespace

const DetailEntryPoints& detailEntryPoints(DirectoryWindow window)
{
    return window == DirectoryWindow::Persons ? personsEntryPoints() : enterpriseEntryPoints();
}

void runDetailRefresh(const DetailRecipe& recipe, const RowQuery& rows, DetailPanel& panel)
{
    for (DetailStep step : recipe.steps) {
        switch (step) {
        case StopUnlessOpen:
            if (!rows.isOpen())
                return;
            break;
        case ClearOnZeroCount:
            // This tests the text shown in the count box, not the query; an empty box does not
            // count as "0".
            if (panel.text(DetailBox::Count) == u"0") {
                panel.setText(DetailBox::Phone, QString());
                panel.setPermissionColour(PanelColour::Window);
                return;
            }
            break;
        case Permission:
            permissionStep(rows, panel);
            break;
        case Zero:
            zeroStep(panel);
            break;
        case Phone:
            panel.setText(
                DetailBox::Phone, phoneBoxText(rows.fieldValue(QStringLiteral("phone")), recipe.phonePosition));
            break;
        }
    }
}

} // namespace dirdesk
