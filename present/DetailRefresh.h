#pragma once
// The one refresh behind RefreshDetails, DBGrid2CellClick and Query2AfterScroll. The entry points differ only in
// their guards, the order of their steps and the test position of the phone rule, so each is a recipe in a
// small table per window, run by one function against the window's row query and detail panel.

#include "data/RowQuery.h"
#include "editions/Edition.h"
#include "present/DetailRules.h"

#include <optional>
#include <vector>

namespace dirdesk {

enum class DetailStep {
    StopUnlessOpen, // guard: nothing more while the row query is closed
    // guard: while the count box displays "0" the result holds no subscriber to read out, so nothing of the
    // last one may stay beside it: the phone box is emptied, the permission box goes back to the window colour,
    // and nothing more is done
    ClearOnZeroCount,
    Permission, // verdict text and colour from the row's marker
    Zero, // empty the body box, then the flat box, where they display "0"
    Phone, // the phone box from the row's phone at the recipe's test position
};

struct DetailRecipe {
    std::vector<DetailStep> steps;
    int phonePosition = 2;
};

struct DetailEntryPoints {
    DetailRecipe refreshDetails;
    DetailRecipe cellClick;
    std::optional<DetailRecipe> afterScroll; // only where the row query has a record-scroll handler
};

const DetailEntryPoints& detailEntryPoints(DirectoryWindow window);

enum class DetailBox { Body, Flat, Count, Permission, Phone };

// The boxes the refresh reads and writes; writing changes only what a box shows.
class DetailPanel {
public:
    virtual ~DetailPanel() = default;
    virtual QString text(DetailBox box) const = 0;
    virtual void setText(DetailBox box, const QString& text) = 0;
    virtual void setPermissionColour(PanelColour colour) = 0;
};

// Runs the recipe on the current row of rows. Reading a field of a closed query throws Error (a cell click has
// no guard of its own); earlier steps stay done.
void runDetailRefresh(const DetailRecipe& recipe, const RowQuery& rows, DetailPanel& panel);

} // namespace dirdesk
