// Combo-box and window-place routines shared by the windows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QComboBox;
class QWidget;
class TStorage;

// The settings keys under which a window's place and size are kept.
struct TWindowBoundsKeys {
    QString Left, Top, Width, Height;
    QString Maximized;  // written only (True when maximised at close)
};

class TUIUtils {
public:
    // Selects the item whose text is `value`; when none is, item 0 when
    // the box has items; an empty box is left as it is.
    static void SetComboBox(QComboBox* box, const QString& value);
    // Writes the selected item's text under `key`, when an item is
    // selected.
    static void SaveComboBox(QComboBox* box, TStorage* storage, const QString& key);
    // Puts the selected text (trimmed; empty when nothing is selected) first
    // in the list unless it is already there, then keeps at most 10 items.
    static void AddEntry(QComboBox* box);

    // Where a window stands, as it is stored: the top-left corner of its
    // frame (title bar and borders included, which is what moving a
    // window places) and the size of its inside, both of the window as it
    // is when not maximised. `frame` and `inner` are the window's frame
    // and inside now, `normal` its inside when not maximised.
    // `normalOffset` is where the inside stood in the frame when the
    // window was last seen not maximised: window managers draw a
    // maximised window with thinner borders or none, so the offset of a
    // maximised frame would put the stored place off by the difference
    // at every maximised close. Without it the offset now is taken.
    static QRect StoredBounds(const QRect& frame, const QRect& inner, const QRect& normal, bool maximized,
                              const std::optional<QPoint>& normalOffset = std::nullopt);
    // Stores the window's place and size under `keys` (with the offset
    // of its frame when not maximised, as seen since RestoreWindowBounds).
    static void SaveWindowBounds(const QWidget* w, TStorage& storage, const TWindowBoundsKeys& keys);
    // Puts the window where SaveWindowBounds stored it, kept inside the
    // screen's work area (no negative place, no size beyond it). False,
    // and the window unchanged, when no width is stored, the stored size
    // is below `minSize` or the title bar would be on no screen. Either
    // way, from now on the window's frame offset is noted whenever it
    // moves or resizes while not maximised, for SaveWindowBounds.
    static bool RestoreWindowBounds(QWidget* w, const TStorage& storage, const TWindowBoundsKeys& keys,
                                    const QSize& minSize);
};
