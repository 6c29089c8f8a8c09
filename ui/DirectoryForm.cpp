#include "ui/DirectoryForm.h"

#include "data/Error.h"
#include "data/LiveSearch.h"
#include "data/Logging.h"
#include "data/NameSuggestions.h"
#include "input/ClearFieldsPlan.h"
#include "input/FieldFilter.h"
#include "input/HelpViewer.h"
#include "input/KeyMap.h"
#include "input/LayoutRule.h"
#include "present/NoticeRule.h"
#include "search/SearchFields.h"
#include "ui/ControlFactory.h"
#include "ui/HandlerGuard.h"
#include "ui/Styles.h"
#include "ui/SuggestionList.h"
#include "ui/WindowFrame.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace dirdesk {

namespace {

// The pause after the last keystroke before the result follows the typing: shorter than an operator's pause
// between words, longer than the one between letters.
constexpr int kLiveDelayMs = 150;

} // namespace

// The detail panel as the refresh sees it: boxes found by their roles in the layout table.
class DirectoryForm::Panel : public DetailPanel {
public:
    Panel(QLineEdit* body, QLineEdit* flat, QLineEdit* count, QLineEdit* permission, QLineEdit* phone,
        QColor windowColour)
        : m_boxes {body, flat, count, permission, phone}, m_windowColour(std::move(windowColour))
    {
    }

    QString text(DetailBox box) const override { return m_boxes[int(box)]->text(); }
    void setText(DetailBox box, const QString& text) override
    {
        m_boxes[int(box)]->setText(text);
        // What does not fit shows from its beginning, as the operator reads it.
        m_boxes[int(box)]->setCursorPosition(0);
    }
    void setPermissionColour(PanelColour colour) override
    {
        QLineEdit* box = m_boxes[int(DetailBox::Permission)];
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base,
            colour == PanelColour::Warning ? QColor(kWarningColour.red, kWarningColour.green, kWarningColour.blue)
                                           : m_windowColour);
        box->setPalette(palette);
    }

private:
    QLineEdit* m_boxes[5];
    QColor m_windowColour;
};

DirectoryForm::DirectoryForm(
    const FormLayout& layout, const Edition& edition, Directory& directory, DeskServices services, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_layout(layout),
      m_edition(edition),
      m_scale {services.scale},
      m_directory(directory),
      m_services(services)
{
    installFontSubstitutes();
    setObjectName(layout.objectName.toString());
    setWindowTitle(layout.caption.toString());
    // The background is the button face, as in a dialog.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);
    setFont(layoutFont(textFamily(), m_scale.font(-11)));

    const FormRoles& roles = layout.roles;
    Query2 = new RowQuery(directory, this);
    Query2->setObjectName(roles.rowQuery.toString());
    m_countQuery = new RowQuery(directory, this);
    m_countQuery->setObjectName(roles.countQuery.toString());
    m_rowSource = new DataSource(this);
    m_rowSource->setObjectName(roles.rowSource.toString());
    m_countSource = new DataSource(this);
    m_countSource->setObjectName(roles.countSource.toString());

    const int column = edition.layoutColumn;
    DBGrid2 = new DBGrid(this);
    DBGrid2->setObjectName(u"DBGrid2"_s);
    const Place g = scaled(layout.grid.place[column], m_scale);
    DBGrid2->setGeometry(g.left, g.top, g.width, g.height);
    DBGrid2->setQuery(*Query2, layout.grid, column, m_scale);

    // A detail box never shrinks its value below the type of the grid's cells, which the operator reads anyway;
    // the phone box may widen as far as the grid reaches.
    const DetailBoxFit fit {
        .smallestPixelSize = m_scale.font(-layout.grid.cellFontHeight), .phoneBoxRightEdge = g.left + g.width};
    const QList<QWidget*> controls = createControls(layout.controls, column, m_scale, fit, this);
    for (QWidget* w : controls) {
        auto* box = qobject_cast<DBEdit*>(w);
        if (!box)
            continue;
        const ControlEntry& c = *std::find_if(layout.controls.begin(), layout.controls.end(),
            [&](const ControlEntry& s) { return s.name == box->objectName(); });
        (c.source == roles.rowSource ? m_rowSource : m_countSource)->bind(box);
    }
    m_rowSource->setDataSet(Query2);
    m_countSource->setDataSet(m_countQuery);
    // A count read from another generation of the directory than its rows supersedes them, as a refresh under
    // the rows does; the search then runs again once the current event is done.
    m_countQuery->pairWith(Query2);
    connect(Query2, &RowQuery::superseded, this, guarded(this, &DirectoryForm::rerunSearch), Qt::QueuedConnection);
    applyTabOrder(layout.controls, DBGrid2, this);

    Button2 = control<QPushButton>(roles.defaultButton);
    Button2->setDefault(true);
    Button4 = control<QPushButton>(roles.switchButton);
    m_notice = control<QLabel>(roles.notice);
    m_firstSearchField = control<QWidget>(roles.firstSearchField);
    auto* permission = control<QLineEdit>(roles.permissionBox);
    m_windowColour = permission->palette().color(QPalette::Base);
    auto* phone = control<QLineEdit>(roles.phoneBox);
    phone->setText(layout.phoneBoxStartText.toString());
    m_panel = std::make_unique<Panel>(control<QLineEdit>(roles.bodyBox), control<QLineEdit>(roles.flatBox),
        control<QLineEdit>(roles.countBox), permission, phone, m_windowColour);

    for (int i = 0; i < 4; ++i)
        m_filtered[i] = control<QLineEdit>(filteredFields(layout.window)[size_t(i)].name);

    // The names offered after a name that found nothing stand where the rows would, in the grid's type.
    m_nameField = control<QLineEdit>(searchFieldControl(layout.window, u"name"));
    m_nameField->installEventFilter(this);
    m_suggestions = new SuggestionList(layoutFont(textFamily(), m_scale.font(layout.grid.cellFontHeight), true), this);
    connect(m_suggestions, &SuggestionList::chosen, this, guarded(this, &DirectoryForm::takeOfferedName));
    connect(m_suggestions, &SuggestionList::left, this, [this] { m_nameField->setFocus(Qt::OtherFocusReason); });
    // What is offered was counted with the fields as they were: an edit of any of them withdraws it.
    for (QStringView name : searchFieldControls(layout.window))
        connect(control<QLineEdit>(name), &QLineEdit::textEdited, m_suggestions, &SuggestionList::withdraw);

    if (services.search.live) {
        m_live = new LiveSearch(directory, this);
        m_live->setObjectName(u"LiveSearch"_s);
        m_liveDelay = new QTimer(this);
        m_liveDelay->setObjectName(u"LiveDelay"_s);
        m_liveDelay->setSingleShot(true);
        m_liveDelay->setInterval(kLiveDelayMs);
        connect(m_liveDelay, &QTimer::timeout, this, guarded(this, &DirectoryForm::startLiveSearch));
        connect(m_live, &LiveSearch::finished, this, guarded(this, &DirectoryForm::showLiveResult));
        connect(m_live, &LiveSearch::failed, this, guarded(this, &DirectoryForm::liveSearchFailed));
        for (QStringView name : searchFieldControls(layout.window))
            connect(control<QLineEdit>(name), &QLineEdit::textEdited, this, &DirectoryForm::followTyping);
    }

    connect(Button2, &QPushButton::clicked, this, guarded(this, &DirectoryForm::Button2Click));
    connect(Button4, &QPushButton::clicked, this, guarded(this, &DirectoryForm::Button4Click));
    connect(control<QPushButton>(u"Button1"), &QPushButton::clicked, this, guarded(this, &DirectoryForm::Button1Click));
    connect(DBGrid2, &DBGrid::cellClicked, this, guarded(this, &DirectoryForm::DBGrid2CellClick));
    connect(DBGrid2, &DBGrid::keyDown, this, guarded(this, &DirectoryForm::DBGrid2KeyDown));
    // A move of the current row that no refresh follows (Page Down, Page Up, Ctrl+Home, Ctrl+End) would leave
    // the previous subscriber's phone and colour beside the new one's name. Once the event that moved the row
    // has been handled, such a move gets RefreshDetails; a move that an entry point followed (a click, an arrow
    // key, the persons window's record-scroll refresh, a search) is left as it is.
    connect(Query2, &RowQuery::currentRowChanged, this, [this] {
        if (m_moveAwaitsRefresh)
            return;
        m_moveAwaitsRefresh = true;
        QMetaObject::invokeMethod(this, &DirectoryForm::refreshAfterUnrefreshedMove, Qt::QueuedConnection);
    });

    // A default button does nothing outside a dialog; Enter and the keypad's Enter press it from the window.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WindowShortcut);
        connect(enter, &QShortcut::activated, this, &DirectoryForm::pressDefaultButton);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &DirectoryForm::Timer1Timer));
    Timer1->start();

    applyNormalPlace();
    setWindowState(Qt::WindowMaximized);
}

DirectoryForm::~DirectoryForm() = default;

void DirectoryForm::rerunSearch()
{
    if (!Query2->isOpen() || !Query2->isSuperseded())
        return;
    Query2->open();
    m_countQuery->open();
    placeCursor(m_shown);
    const bool foundNothing = noticeShownFor(m_countQuery->isOpen() ? countBoxText(*m_countQuery) : QString());
    if (foundNothing)
        m_notice->show();
    RefreshDetails();
    if (foundNothing)
        offerAgain();
    else
        m_suggestions->withdraw();
}

void DirectoryForm::beginSearch(const WindowSearch& search)
{
    m_shown = search;
    withdrawNames();
    stopFollowingTyping();
    m_lastLiveFailure.clear();
}

void DirectoryForm::withdrawNames()
{
    m_namesNear = nullptr;
    m_suggestions->withdraw();
}

void DirectoryForm::stopFollowingTyping()
{
    if (!m_live)
        return;
    m_liveDelay->stop();
    m_live->cancel();
}

void DirectoryForm::endSearch(const WindowSearch& search, bool foundNothing)
{
    offerNames(search, foundNothing);
}

void DirectoryForm::offerNames(const WindowSearch& search, bool foundNothing)
{
    withdrawNames();
    if (!foundNothing || search.typedName.isEmpty())
        return;
    const DirectoryTable table
        = m_layout.window == DirectoryWindow::Persons ? DirectoryTable::Persons : DirectoryTable::Enterprises;
    m_namesNear = [this, table, typed = search.typedName, countWith = search.countWith] {
        return suggestNames(m_directory, table, typed, countWith);
    };
    offerAgain();
}

void DirectoryForm::followTyping()
{
    m_live->cancel();
    m_liveDelay->start();
}

void DirectoryForm::startLiveSearch()
{
    // The window's condition state is the operator's last search's, not the typing's.
    ConditionBuilder conditions(m_edition.patternsFor(m_layout.window));
    m_following = readSearch(conditions);
    m_live->start(m_following.statements);
}

// As the search shows its result, but the focus stays in the field being typed into and the notice is the search's
// alone.
void DirectoryForm::showLiveResult(const std::shared_ptr<const LiveResult>& result)
{
    withdrawNames();
    m_lastLiveFailure.clear();
    m_rowSource->setDataSet(Query2);
    Query2->openWith(result->statements.rows, LiveSearch::rowsOf(*result, m_directory));
    m_countQuery->openWith(result->statements.count, LiveSearch::countOf(*result));
    m_shown = m_following;
    placeCursor(m_shown);
    RefreshDetails();
}

// The operator reads a failure once, not at every pause of the typing; the search with Enter reports it again.
void DirectoryForm::liveSearchFailed(const QString& text)
{
    if (text == m_lastLiveFailure) {
        qCWarning(searchLog, "the search that follows the typing failed again: %s", qUtf8Printable(text));
        return;
    }
    m_lastLiveFailure = text;
    throw Error(text);
}

void DirectoryForm::offerAgain()
{
    if (m_namesNear)
        m_suggestions->offer(m_namesNear(), gridRows());
}

// The name goes into the name field and the search runs with it, as if the operator had typed it.
void DirectoryForm::takeOfferedName(const QString& text)
{
    m_nameField->setText(text);
    m_suggestions->withdraw();
    Button2->click();
}

// Where the grid shows its rows, in the window's coordinates.
QRect DirectoryForm::gridRows() const
{
    const QWidget* rows = DBGrid2->viewport();
    return QRect(rows->mapTo(this, QPoint(0, 0)), rows->size());
}

// An operator who has tabbed to a button and presses Enter means that button, and one in the list of names offered
// means the name; everywhere else Enter means the search, the default button.
void DirectoryForm::pressDefaultButton()
{
    if (m_suggestions->list()->hasFocus()) {
        m_suggestions->choose();
        return;
    }
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused && focused->isEnabled() ? focused : Button2)->click();
}

void DirectoryForm::Button4Click()
{
    if (!m_other)
        return;
    m_other->show();
    m_other->raise();
    m_other->activateWindow();
}

void DirectoryForm::Button1Click()
{
    ClearFields();
}

void DirectoryForm::showHelpContents()
{
    m_services.help.showContents();
}

// A field entered from the keyboard has its text selected, so that what the operator types next replaces the
// last search text instead of being added to it.
void DirectoryForm::focusField(QWidget* field)
{
    field->setFocus(Qt::ShortcutFocusReason);
}

void DirectoryForm::FormShow()
{
    NoticeTicks = 0;
    RefreshDetails();
    KeyPreview = true;
    focusField(m_firstSearchField);
    m_services.keyboard.activate(russianLayoutName());
}

void DirectoryForm::closeEvent(QCloseEvent* event)
{
    // Refused until the end: a handler that fails leaves the window open and the program running.
    event->ignore();
    runHandler([&] {
        bool canClose = true;
        FormCloseQuery(canClose);
        if (!canClose)
            return;
        FormClose();
        event->accept();
    });
}

void DirectoryForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Key releases are taken from the native window, before any control sees them (a filter on the widget
    // misses the releases an edit box accepts).
    if (QWindow* window = windowHandle(); window && window != m_keyWindow) {
        window->installEventFilter(this);
        m_keyWindow = window;
    }
    // Only the window becoming visible counts: the window system's show events after a minimize do not.
    if (!event->spontaneous())
        runHandler([this] { FormShow(); });
}

namespace {

// The physical key where the platform names it, so that a layout switched between press and release does not
// make two keys of one; the key's code otherwise.
quint64 keyIdentity(const QKeyEvent& key)
{
    const quint32 scanCode = key.nativeScanCode();
    return scanCode != 0 ? (quint64(1) << 32) | scanCode : quint64(quint32(key.key()));
}

} // namespace

bool DirectoryForm::eventFilter(QObject* watched, QEvent* event)
{
    // Down or Tab in the name field leads to the names offered, when there are any.
    if (watched == m_nameField && event->type() == QEvent::KeyPress && m_suggestions->isOffered()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Tab) {
            m_suggestions->enter();
            return true;
        }
    }
    if (watched != m_keyWindow)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        m_pressedKeys.insert(keyIdentity(*static_cast<QKeyEvent*>(event)));
        break;
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key repeats its press, not its release. A release whose press went to another window (Esc that
        // closed the help viewer or a message box, a key let go over the desk after a press elsewhere) is no
        // command of this window: it would clear the search the operator is reading.
        if (key->isAutoRepeat() || !m_pressedKeys.remove(keyIdentity(*key)))
            break;
        if (KeyPreview)
            runHandler([&] { FormKeyUp(virtualKeyCode(key->key()), key->modifiers()); });
        break;
    }
    case QEvent::FocusOut:
        // What is let go while another window has the focus is released there.
        m_pressedKeys.clear();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DirectoryForm::FormKeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (asksForHelp(key, shift))
        showHelpContents();

    const KeyCommand command = keyCommand(m_layout.window, key);
    switch (command.kind) {
    case KeyCommand::Kind::None:
        break;
    case KeyCommand::Kind::ClearFields:
        ClearFields();
        break;
    case KeyCommand::Kind::RefreshDetails:
        RefreshDetails();
        break;
    case KeyCommand::Kind::Focus:
        focusField(control<QWidget>(command.field));
        break;
    case KeyCommand::Kind::ShowOtherWindow:
        Button4Click();
        break;
    }

    applyLayoutRule(m_services.keyboard);
}

void DirectoryForm::ClearFields()
{
    // The names offered belong to the fields being cleared, and so does a search that follows the typing.
    withdrawNames();
    stopFollowingTyping();
    for (const ClearStep& step : clearFieldsPlan(m_layout.window)) {
        switch (step.kind) {
        case ClearStep::Kind::Empty:
            control<QLineEdit>(step.control)->setText(QString());
            break;
        case ClearStep::Kind::Focus:
            focusField(control<QWidget>(step.control));
            break;
        case ClearStep::Kind::WindowColour:
            m_panel->setPermissionColour(PanelColour::Window);
            break;
        case ClearStep::Kind::Hide:
            control<QWidget>(step.control)->hide();
            break;
        }
    }
}

void DirectoryForm::FilterChange(int index)
{
    qint32& armed = FilterArmed[index];
    if (armed == 0) {
        armed = 1;
        return;
    }
    QLineEdit* field = m_filtered[index];
    const QString text = field->text();
    if (!fieldRuleRejects(filteredFields(m_layout.window)[size_t(index)].rule, text))
        return;
    armed = 0;
    // The rewrite is a change too, and its call of this handler only arms the flag again. Should the field ever
    // stay silent about it, the flag is armed here all the same: the operator's next change must be examined.
    field->setText(withoutLastCharacter(text));
    armed = 1;
    field->end(false);
}

void DirectoryForm::runEntryPoint(const DetailRecipe& recipe)
{
    m_moveAwaitsRefresh = false;
    runDetailRefresh(recipe, *Query2, *m_panel);
}

void DirectoryForm::RefreshDetails()
{
    runEntryPoint(entryPoints().refreshDetails);
}

void DirectoryForm::refreshAfterUnrefreshedMove()
{
    if (m_moveAwaitsRefresh)
        runHandler([this] { RefreshDetails(); });
}

void DirectoryForm::DBGrid2CellClick()
{
    runEntryPoint(entryPoints().cellClick);
}

void DirectoryForm::DBGrid2KeyDown(int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift);
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        m_firstSearchField->setFocus(Qt::TabFocusReason);
    // The grid is empty where names are offered: Down leads into them.
    if (key == Qt::Key_Down && m_suggestions->isOffered())
        m_suggestions->enter();
    RefreshDetails();
}

void DirectoryForm::Timer1Timer()
{
    if (noticeTick(NoticeTicks, !m_notice->isHidden()))
        m_notice->hide();
}

QRect DirectoryForm::normalPlace() const
{
    const WindowPlace& p = m_edition.windowPlace(m_layout.window);
    return QRect(m_scale(p.left), m_scale(p.top), m_scale(p.width), m_scale(p.height));
}

// The place when not maximized includes the frame, which the window system draws and tells only once the window
// is on the screen in that state; a maximized window's frame is not a normal one's, and the new frame is told
// some time after the window has moved. So the window is placed with the frame it has when it leaves the
// maximized state, and for a short while after that placed again whenever the frame it was given puts it
// elsewhere (a few times at most, so that a window system that insists on a place of its own is not fought).
void DirectoryForm::applyNormalPlace()
{
    const QRect client = normalPlace().marginsRemoved(windowFrame(*this));
    if (geometry() != client)
        setGeometry(client);
}

void DirectoryForm::settleNormalPlace()
{
    if (m_normalPlaceTries <= 0 || m_normalPlaceSettling.hasExpired() || windowState() != Qt::WindowNoState
        || !isVisible())
        return;
    if (geometry() == normalPlace().marginsRemoved(windowFrame(*this)))
        return;
    --m_normalPlaceTries;
    applyNormalPlace();
}

void DirectoryForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState && isVisible()) {
        m_normalPlaceTries = 4;
        m_normalPlaceSettling = QDeadlineTimer(3000);
        applyNormalPlace();
        // A frame told without a move or resize of the window is seen by these looks.
        for (int ms : {100, 400, 1000, 2000})
            QTimer::singleShot(ms, this, &DirectoryForm::settleNormalPlace);
    }
}

void DirectoryForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    settleNormalPlace();
}

void DirectoryForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    settleNormalPlace();
}

} // namespace dirdesk
