/*
 * Creates the quick filter box: its text goes straight to the proxy's setFilterText, an event
 * filter makes Escape clear it, and a Find shortcut scoped to the window puts the focus in it.
 * SetQuickFilterText labels the box, and ShownRowsText reports how many rows the proxy shows.
 */
#include "uQuickFilter.h"

#include "uIncidentsModel.h"
#include "uIncidentsProxyModel.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>

namespace {

// Escape in the box clears it; the box claims the key before any shortcut
// while it holds text, and lets it pass (to a dialog, say) when empty.
class EscapeClears : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // With an empty box or any modifier held, the filter lets Escape pass to whatever else
        // handles it.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier ||
            box->text().isEmpty())
            return false;
        // Accepting ShortcutOverride makes Qt deliver Escape to the box as a key press instead of
        // firing a shortcut; that key press then clears the text and is consumed.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return false;
        }
        box->clear();
        return true;
    }
};

} // namespace

QLineEdit* CreateQuickFilter(QWidget* parent, QWidget* window, TIncidentsProxyModel* proxy) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("editFilter"));
    box->setClearButtonEnabled(true);
    QObject::connect(box, &QLineEdit::textChanged, proxy, &TIncidentsProxyModel::setFilterText);
    // The filter is a child of the box, so it is deleted with it.
    box->installEventFilter(new EscapeClears(box));
    auto* find =
        new QShortcut(QKeySequence::Find, window, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    find->setObjectName(QStringLiteral("shortcutFilter"));
    QObject::connect(find, &QShortcut::activated, box, [box] {
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    });
    return box;
}

void SetQuickFilterText(QLineEdit* box, const QString& text) {
    box->setPlaceholderText(text);
    box->setAccessibleName(text);
}

QString ShownRowsText(const TIncidentsProxyModel& proxy, const QString& ofText) {
    const QLocale locale;
    // Without a source model the total counts as 0.
    const int all = proxy.incidents() ? proxy.incidents()->rowCount() : 0;
    if (!proxy.isFiltering())
        return QString::number(all);
    return ofText.arg(locale.toString(proxy.rowCount()), locale.toString(all));
}
