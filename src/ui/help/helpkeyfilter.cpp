/*
 * Catches unmodified F1 presses on widgets and hands the widget to the handler. Inside the help
 * window the key is swallowed instead.
 */
#include "helpkeyfilter.h"

#include "helpwindow.h"

#include <QKeyEvent>
#include <QWidget>

HelpKeyFilter::HelpKeyFilter(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{ }

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Non-key events and non-widget objects pass through untouched.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // In the guide itself F1 has nothing more to show.
    if (THelpWindow* help = THelpWindow::instance(); help && (widget == help || help->isAncestorOf(widget)))
        return true;
    m_handler(widget);
    return true;
}
