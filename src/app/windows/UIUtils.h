// Combo-box and window-place routines shared by the windows.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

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
    static QRect StoredBounds(const QRect& frame, const QRect& inner, const QRect& normal, bool maximized);
    // Stores the window's place and size under `keys`.
    static void SaveWindowBounds(const QWidget* w, TStorage& storage, const TWindowBoundsKeys& keys);
    // Puts the window where SaveWindowBounds stored it, kept inside the
    // screen's work area (no negative place, no size beyond it). False,
    // and the window unchanged, when no width is stored, the stored size
    // is below `minSize` or the title bar would be on no screen.
    static bool RestoreWindowBounds(QWidget* w, const TStorage& storage, const TWindowBoundsKeys& keys,
                                    const QSize& minSize);
};
