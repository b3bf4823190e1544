/*
 * Shortens text for display: text within the limit comes back whole, longer text is cut by
 * TSourceLines::HeadOf and given an ellipsis and a count of the characters left out.
 */
#include "app/ShownText.h"

#include "app/SourceLines.h"
#include "model/rtl.h"

QString ShownHead(const QString& head, qsizetype more)
{
    if (more <= 0)
        return head;
    const QString rest = more == 1 ? QStringLiteral("1 more character")
                                   : rtl::FormatFloat(QStringLiteral("#,##0"), double(more)) +
                                         QStringLiteral(" more characters");
    return head + QChar(0x2026) + QStringLiteral(" (") + rest + u')';
}

QString ShownText(QStringView text, qsizetype most)
{
    if (text.size() <= most)
        return text.toString();
    const TSourceLines::THead head = TSourceLines::HeadOf(text, most);
    return ShownHead(head.Text, head.More);
}
