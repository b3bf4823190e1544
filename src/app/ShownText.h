// What a view shows of a text too long to lay out at once: its first
// characters, then how many follow, e.g. "xxxx… (52,424,800 more
// characters)". The Source view shows its long lines so and the
// transactions grid its long cells; only the display is cut, never the
// text that is kept, copied, checked or written.
#pragma once

#include <QString>
#include <QStringView>

// The most characters (UTF-16 units) a view shows of one text.
inline constexpr qsizetype kShownTextChars = 4000;

// `head`, then how many characters follow it (`more`, with the thousands
// separator of the number settings); `head` alone when none do.
QString ShownHead(const QString& head, qsizetype more);
// `text` as a view shows it: whole when it has at most `most` characters,
// otherwise its first `most` (one fewer where the last would be half of a
// pair of surrogates) and how many follow.
QString ShownText(QStringView text, qsizetype most = kShownTextChars);
