#include "app/windows/UIUtils.h"

#include "app/settings_helper.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

// The window property that keeps the frame offset of the window when not
// maximised, and the name of the object that notes it.
constexpr char kNormalOffsetProperty[] = "talvoNormalFrameOffset";
const QString kNormalFrameWatchName = QStringLiteral("talvoNormalFrameWatch");

// Notes where the inside stands in the frame each time the window moves
// or resizes while it is neither maximised, full screen nor minimised,
// and the window manager has drawn its frame.
class TNormalFrameWatch : public QObject {
public:
    explicit TNormalFrameWatch(QWidget* w) : QObject(w), FWindow(w)
    {
        setObjectName(kNormalFrameWatchName);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FWindow && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            !(FWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
            const QRect frame = FWindow->frameGeometry(), inner = FWindow->geometry();
            if (frame != inner)
                FWindow->setProperty(kNormalOffsetProperty, inner.topLeft() - frame.topLeft());
        }
        return false;
    }

private:
    QWidget* FWindow;
};

}  // namespace

void TUIUtils::SetComboBox(QComboBox* box, const QString& value)
{
    const int i = box->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->count() > 0)
        box->setCurrentIndex(0);
}

void TUIUtils::SaveComboBox(QComboBox* box, TStorage* storage, const QString& key)
{
    if (box->currentIndex() >= 0)
        storage->WriteString(key, box->currentText());
}

void TUIUtils::AddEntry(QComboBox* box)
{
    const QString text = box->currentIndex() >= 0 ? box->itemText(box->currentIndex()).trimmed()
                                                  : QString();
    if (box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        box->insertItem(0, text);
    while (box->count() > 10)
        box->removeItem(box->count() - 1);
}

QRect TUIUtils::StoredBounds(const QRect& frame, const QRect& inner, const QRect& normal, bool maximized,
                             const std::optional<QPoint>& normalOffset)
{
    if (maximized && normal.isValid())
        return QRect(normal.topLeft() - normalOffset.value_or(inner.topLeft() - frame.topLeft()), normal.size());
    return QRect(frame.topLeft(), inner.size());
}

void TUIUtils::SaveWindowBounds(const QWidget* w, TStorage& storage, const TWindowBoundsKeys& keys)
{
    const QVariant offset = w->property(kNormalOffsetProperty);
    const QRect r = StoredBounds(w->frameGeometry(), w->geometry(), w->normalGeometry(), w->isMaximized(),
                                 offset.isValid() ? std::optional<QPoint>(offset.toPoint()) : std::nullopt);
    storage.WriteInteger(keys.Left, r.x());
    storage.WriteInteger(keys.Top, r.y());
    storage.WriteInteger(keys.Width, r.width());
    storage.WriteInteger(keys.Height, r.height());
    if (!keys.Maximized.isEmpty())
        storage.WriteBoolean(keys.Maximized, w->isMaximized());
}

bool TUIUtils::RestoreWindowBounds(QWidget* w, const TStorage& storage, const TWindowBoundsKeys& keys,
                                   const QSize& minSize)
{
    if (!w->findChild<QObject*>(kNormalFrameWatchName, Qt::FindDirectChildrenOnly))
        new TNormalFrameWatch(w);
    const int width = storage.ReadInteger(keys.Width, 0);
    if (width == 0)
        return false;
    QRect r(storage.ReadInteger(keys.Left, w->x()), storage.ReadInteger(keys.Top, w->y()), width,
            storage.ReadInteger(keys.Height, w->height()));
    if (r.width() < minSize.width() || r.height() < minSize.height())
        return false;
    // A place whose title bar is on no screen (a monitor that is gone)
    // could not be reached to move the window.
    const QRect titleBar(r.left(), r.top(), r.width(), 40);
    QRect work;
    for (const QScreen* s : QGuiApplication::screens())
        if (work.isEmpty() && s->availableGeometry().intersects(titleBar))
            work = s->availableGeometry();
    if (work.isEmpty())
        return false;
    r.moveTo(std::max(r.left(), 0), std::max(r.top(), 0));
    // Kept on the screen it was closed on.
    {
        r.setWidth(std::min(r.width(), work.width()));
        r.setHeight(std::min(r.height(), work.height()));
        r.moveRight(std::min(r.right(), work.right()));
        r.moveBottom(std::min(r.bottom(), work.bottom()));
        r.moveLeft(std::max(r.left(), work.left()));
        r.moveTop(std::max(r.top(), work.top()));
    }
    w->resize(r.size());
    // A top-level window's move places its frame.
    w->move(r.topLeft());
    return true;
}
