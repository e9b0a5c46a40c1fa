#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Where in the user guide each window is described: "page.html#anchor". One table
// serves the help window, F1 in every window and the test that every section exists.
namespace HelpTopics {
// The guide's first page.
QString home();
// The section of a numbered action's window; empty when the action has none.
QString forAction(int code);
// The section of a window class (an MDI child's registered class or a dialog's
// objectName); empty when the table does not know it.
QString forClass(const QString& windowClass);
// The section for F1 in this widget: its own window, else the window around it.
// Falls back to the guide's first page.
QString forWidget(const QWidget* widget);
// Every action code with a section, ascending.
QList<int> actionCodes();
// Every topic of the table, action or not (for checking that the guide has them).
QStringList allTopics();
} // namespace HelpTopics
