#include "dispformpos.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

namespace {
// The size the window will be shown at. A window not shown yet still has its
// construction default (about 100 × 30 for one with a parent): placing by that
// size hangs it from the opener's centre once its layout makes it grow.
QSize settledSize(QWidget* window)
{
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    return window->size().expandedTo(window->minimumSize());
}

// The rectangle of the window that opened this one, in screen coordinates: an MDI
// child counts with its frame, an ordinary window with its own.
QRect openerRect(QWidget* window)
{
    QWidget* parent = window->parentWidget();
    if (!parent || !parent->isVisible())
        return {};
    QWidget* opener = parent->window();
    for (QWidget* w = parent; w && !w->isWindow(); w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            opener = sub;
            break;
        }
    if (opener == window || !opener->isVisible())
        return {};
    if (opener->isWindow())
        return opener->frameGeometry();
    return QRect(opener->mapToGlobal(QPoint(0, 0)), opener->size());
}

// The window's frame (title bar and borders). Until it is shown it has none yet:
// take the opener's, which a dialog of the same desktop shares.
QMargins frameMargins(const QWidget* window)
{
    auto margins = [](const QWidget* w) {
        const QRect f = w->frameGeometry();
        const QRect g = w->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    };
    if (window->isVisible() || !window->parentWidget())
        return margins(window);
    return margins(window->parentWidget()->window());
}
} // namespace

void DispFormPos(QWidget* window, int mode)
{
    if (!window)
        return;
    QWidget* parent = window->parentWidget();
    QScreen* screen = window->screen();
    if (parent && parent->isVisible())
        screen = parent->window()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    switch (mode) {
    case 2: {
        // The main window takes most of the screen, centred.
        const QSize size(qMin(avail.width(), qMax(1024, avail.width() * 9 / 10)),
            qMin(avail.height(), qMax(700, avail.height() * 9 / 10)));
        window->resize(size);
        window->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
        break;
    }
    case 0:
    case 1:
    default: {
        QRect area = openerRect(window);
        if (area.isEmpty()) {
            QWidget* active = QApplication::activeWindow();
            area = active && active != window && active->isVisible() ? active->frameGeometry() : avail;
        }
        const QMargins frame = frameMargins(window);
        const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        QSize size = settledSize(window);
        // Whole on the screen, frame included: a window larger than the screen is shrunk to it.
        const QSize room = avail.size() - frameSize;
        if (size.width() > room.width() || size.height() > room.height()) {
            size = size.boundedTo(room);
            window->setMinimumSize(window->minimumSize().boundedTo(size));
        }
        window->resize(size);
        // The frame's top-left: move() places a window by its frame.
        const QSize framed = size + frameSize;
        QPoint topLeft = area.center() - QPoint((framed.width() - 1) / 2, (framed.height() - 1) / 2);
        topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() + 1 - framed.width())));
        topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() + 1 - framed.height())));
        window->move(topLeft);
        break;
    }
    }
}
