#pragma once
// What the two directory windows share: a window built from its layout table, its row and count queries with
// their data sources, the result grid, the detail refresh entry points, the notice and its timer, Enter on the
// default button, the show handler, the key commands, the field filters and ClearFields. Each window adds its
// own search, creation handler and exit protocol.

#include "data/Directory.h"
#include "data/RowQuery.h"
#include "present/DetailRefresh.h"
#include "search/ConditionBuilder.h"
#include "search/DirectorySearch.h"
#include "search/NearNames.h"
#include "ui/DBGrid.h"
#include "ui/DataSource.h"
#include "ui/DeskServices.h"
#include "ui/LayoutTable.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace dirdesk {

class LiveSearch;
struct LiveResult;
class SuggestionList;

// A window's search as its fields give it: the statements, where the cursor stands on the result, and what the
// names offered after a name that found nothing are counted with.
struct WindowSearch {
    SearchStatements statements;
    std::optional<QString> cursorPhone; // the phone lookup: the number the cursor stops on
    QString typedName; // empty when the search reads no name
    // The count statement of the same search with another name, every other field as it was.
    std::function<Statement(const QString& name)> countWith;
};

class DirectoryForm : public QWidget {
    Q_OBJECT

public:
    ~DirectoryForm() override;

    // Ticks of Timer1 since the counter was last set to 0 (the notice goes on the 11th).
    qint32 NoticeTicks = 0;
    // The filter flags of the house, body, flat and phone fields, in that order: armed (not 0) when the next
    // change of the field is the operator's and is examined.
    qint32 FilterArmed[4] = {0, 0, 0, 0};
    // The window sees every key released in it, whichever control has the focus, before that control does.
    bool KeyPreview = false;

    RowQuery* Query2 = nullptr;
    DBGrid* DBGrid2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    QTimer* Timer1 = nullptr;

    // Run by the start-up right after the window object exists; an error is the start-up's to report.
    virtual void FormCreate() = 0;
    // The search of the window.
    virtual void Button2Click() = 0;
    // Asked when the window is to close; a handler that fails or says no leaves it open.
    virtual void FormCloseQuery(bool& CanClose) = 0;
    virtual void FormClose() = 0;
    // Shows the other directory window in front of this one.
    void Button4Click();
    void Button1Click();
    void RefreshDetails();
    void DBGrid2CellClick();
    void DBGrid2KeyDown(int key, Qt::KeyboardModifiers shift);
    void Timer1Timer();
    // Each time the window becomes visible: counter, details, key preview, focus, Russian layout.
    void FormShow();
    // A key released in the window (its number in the key tables, see KeyMap): help test, key command, layout
    // rule.
    void FormKeyUp(int key, Qt::KeyboardModifiers shift);
    // Empties the search fields and the detail boxes in the window's own order.
    void ClearFields();
    // The help file's contents in the help viewer.
    void showHelpContents();

    // The window that Button4 brings to the front.
    void setOtherWindow(DirectoryForm* other) { m_other = other; }

    const FormLayout& formLayout() const { return m_layout; }
    const Edition& edition() const { return m_edition; }
    // The place of the window when it is not maximized, frame included, at the display scale.
    QRect normalPlace() const;
    // The factor by which places and fonts of the layout are drawn.
    const DisplayScale& displayScale() const { return m_scale; }
    // The normal background of an edit box, to which the permission box returns when no warning is due.
    QColor windowColour() const { return m_windowColour; }
    // The INI file's search settings the window was made with.
    const SearchSettings& searchSettings() const { return m_services.search; }

protected:
    DirectoryForm(
        const FormLayout& layout, const Edition& edition, Directory& directory, DeskServices services, QWidget* parent);

    template <class T> T* control(QStringView name) const
    {
        T* w = findChild<T*>(name.toString(), Qt::FindDirectChildrenOnly);
        Q_ASSERT_X(w, "DirectoryForm::control", "a control named in the layout table");
        return w;
    }

    RowQuery& countQuery() const { return *m_countQuery; }
    DataSource& rowSource() const { return *m_rowSource; }
    DataSource& countSource() const { return *m_countSource; }
    QLabel& notice() const { return *m_notice; }
    const DetailEntryPoints& entryPoints() const { return detailEntryPoints(m_layout.window); }
    void runEntryPoint(const DetailRecipe& recipe);
    // The directory was refreshed under the open result: its statements run again on the refreshed directory
    // and the window shows their result as the search did, without a word to the operator.
    void rerunSearch();
    // The window's search from the texts of its fields, with its condition state in conditions.
    virtual WindowSearch readSearch(ConditionBuilder& conditions) const = 0;
    // Where the cursor stands once the result of search is open; its first row unless the window says.
    virtual void placeCursor(const WindowSearch& search) { Q_UNUSED(search); }
    // The start of the operator's search, whose result the window is to show: what was offered goes, and the search
    // that follows the typing stops.
    void beginSearch(const WindowSearch& search);
    // The end of it: when it had a name and found nothing, the names near it are offered.
    void endSearch(const WindowSearch& search, bool foundNothing);
    // The change handler of the index-th filtered field (house, body, flat, phone).
    void FilterChange(int index);
    QLineEdit* filteredField(int index) const { return m_filtered[index]; }
    DirectoryForm* otherWindow() const { return m_other; }

    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    const FormLayout& m_layout;
    const Edition& m_edition;
    const DisplayScale m_scale;

private:
    class Panel;

    void pressDefaultButton();
    // When the search had a name and found nothing, the names of the directory near the typed one, each counted
    // with every other field as it was, are offered in the empty grid; otherwise nothing is.
    void offerNames(const WindowSearch& search, bool foundNothing);
    void offerAgain();
    void withdrawNames();
    // [search] live=on: the result follows the operator's typing a short pause after the last keystroke, which
    // also stops the search still running for the keystroke before.
    void followTyping();
    void stopFollowingTyping();
    void startLiveSearch();
    void showLiveResult(const std::shared_ptr<const LiveResult>& result);
    void liveSearchFailed(const QString& text);
    void takeOfferedName(const QString& text);
    QRect gridRows() const;
    void refreshAfterUnrefreshedMove();
    void applyNormalPlace();
    void settleNormalPlace();
    void focusField(QWidget* field);

    Directory& m_directory;
    QLineEdit* m_nameField = nullptr;
    SuggestionList* m_suggestions = nullptr;
    // The names of the last search that found nothing, counted again when it runs again; empty otherwise.
    std::function<std::vector<NameSuggestion>()> m_namesNear;
    // The search whose result the window shows, and the one that follows the typing while it runs.
    WindowSearch m_shown;
    WindowSearch m_following;
    LiveSearch* m_live = nullptr; // only with [search] live=on
    QTimer* m_liveDelay = nullptr;
    QString m_lastLiveFailure; // shown once until a search succeeds
    RowQuery* m_countQuery = nullptr;
    DataSource* m_rowSource = nullptr;
    DataSource* m_countSource = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_firstSearchField = nullptr;
    DirectoryForm* m_other = nullptr;
    DeskServices m_services;
    QLineEdit* m_filtered[4] = {};
    QObject* m_keyWindow = nullptr; // the native window whose key releases reach FormKeyUp
    // The keys pressed while this window had the focus and not yet released: only their releases are commands.
    QSet<quint64> m_pressedKeys;
    QColor m_windowColour;
    std::unique_ptr<Panel> m_panel;
    bool m_moveAwaitsRefresh = false; // the current row changed and no refresh has run since
    int m_normalPlaceTries = 0; // placings left while the frame of the normal state settles
    QDeadlineTimer m_normalPlaceSettling; // until when a new frame leads to placing the window again
};

} // namespace dirdesk
