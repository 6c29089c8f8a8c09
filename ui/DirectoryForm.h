#pragma once
// What the two directory windows share: a window built from its layout table, its row and count queries with
// their data sources, the result grid, the detail refresh entry points, the notice and its timer, and Enter
// on the default button. Each window adds its own search.

#include "data/Directory.h"
#include "data/RowQuery.h"
#include "present/DetailRefresh.h"
#include "ui/DBGrid.h"
#include "ui/DataSource.h"
#include "ui/LayoutTable.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace dirdesk {

class DirectoryForm : public QWidget {
    Q_OBJECT

public:
    ~DirectoryForm() override;

    // Ticks of Timer1 since the counter was last set to 0 (the notice goes on the 11th).
    qint32 NoticeTicks = 0;
    // The filter flags of the house, body, flat and phone fields, in that order.
    qint32 FilterArmed[4] = {0, 0, 0, 0};

    RowQuery* Query2 = nullptr;
    DBGrid* DBGrid2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    QTimer* Timer1 = nullptr;

    // The search of the window.
    virtual void Button2Click() = 0;
    // Shows the other directory window in front of this one.
    void Button4Click();
    void RefreshDetails();
    void DBGrid2CellClick();
    void DBGrid2KeyDown(int key, Qt::KeyboardModifiers shift);
    void Timer1Timer();

    // The window that Button4 brings to the front.
    void setOtherWindow(DirectoryForm* other) { m_other = other; }

    const FormLayout& formLayout() const { return m_layout; }
    const Edition& edition() const { return m_edition; }
    // The place of the window when it is not maximized, frame included.
    const WindowPlace& normalPlace() const { return m_edition.windowPlace(m_layout.window); }
    // The platform's normal background of an edit box (clWindow).
    QColor windowColour() const { return m_windowColour; }

protected:
    DirectoryForm(const FormLayout& layout, const Edition& edition, Directory& directory, QWidget* parent);

    template <class T>
    T* control(QStringView name) const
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

    void changeEvent(QEvent* event) override;

    const FormLayout& m_layout;
    const Edition& m_edition;

private:
    class Panel;

    void pressDefaultButton();
    void applyNormalPlace();

    RowQuery* m_countQuery = nullptr;
    DataSource* m_rowSource = nullptr;
    DataSource* m_countSource = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_firstSearchField = nullptr;
    DirectoryForm* m_other = nullptr;
    QColor m_windowColour;
    std::unique_ptr<Panel> m_panel;
};

} // namespace dirdesk
