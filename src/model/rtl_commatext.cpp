// Run-time helpers, comma text: see rtl.h.
#include "model/rtl.h"

namespace rtl {

namespace {

// Wraps the item in `quote` and doubles each quote inside it, so with quote `"` the text a"b
// becomes "a""b". ExtractQuoted reverses this.
QString QuoteItem(const QString& s, QChar quote)
{
    QString r;
    r.reserve(s.size() + 2);
    r += quote;
    for (QChar c : s) {
        if (c == quote) r += quote;
        r += c;
    }
    r += quote;
    return r;
}

QString JoinQuoted(const QStringList& items, QChar delimiter, QChar quote)
{
    // A list holding one empty item is written as two quotes, because an empty string would parse
    // back to no items at all. An empty list still gives an empty string.
    if (items.size() == 1 && items[0].isEmpty()) return QString(quote) + quote;
    QString r;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& s = items[i];
        bool needs = false;
        for (QChar c : s) {
            // An item is quoted when it holds a control character or space (code 32 or below), the
            // quote, or the delimiter. For example, `a b` becomes "a b", while `ab` is left bare.
            if (c.unicode() <= 32 || c == quote || c == delimiter) {
                needs = true;
                break;
            }
        }
        if (i > 0) r += delimiter;
        r += needs ? QuoteItem(s, quote) : s;
    }
    return r;
}

// Reads a quoted item starting at text[i] == quote; "" inside is one quote.
// Leaves i after the closing quote (or at the end when it is missing).
QString ExtractQuoted(const QString& text, qsizetype& i, QChar quote)
{
    QString r;
    // Steps past the opening quote. After the closing quote the caller goes on at `i`, so in
    // ParseCommaText the text "a"b reads as the two items `a` and `b`.
    ++i;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == quote) {
            if (i + 1 < n && text[i + 1] == quote) {
                r += quote;
                i += 2;
                continue;
            }
            ++i;
            return r;
        }
        r += text[i++];
    }
    return r;
}

}  // namespace

QString CommaText(const QStringList& items) { return JoinQuoted(items, u',', u'"'); }

QStringList ParseCommaText(const QString& text, QChar delim)
{
    QStringList out;
    const QChar quote = u'"';
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Skips codes 1 to 32 but not NUL; a NUL is handled at the end of the loop so that it still
    // ends an item.
    auto skipLow = [&] {
        while (i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32) ++i;
    };
    skipLow();
    while (i < n) {
        QString s;
        if (text[i] == quote) {
            s = ExtractQuoted(text, i, quote);
        } else {
            const qsizetype b = i;
            while (i < n && text[i].unicode() > 32 && text[i] != delim) ++i;
            s = text.mid(b, i - b);
        }
        out << s;
        skipLow();
        if (i < n && text[i] == delim) {
            // Only a delimiter that is the very last character adds a trailing empty item: `a,`
            // gives `a` and an empty item, but `a, ` gives just `a`.
            if (i + 1 >= n) out << QString();
            ++i;
            skipLow();
        } else if (i < n && text[i].unicode() == 0) {
            ++i;  // a stray NUL separates like white space
        }
    }
    return out;
}

QString DelimitedText(const QStringList& items, QChar delimiter, QChar quote)
{
    return JoinQuoted(items, delimiter, quote);
}

QStringList ParseDelimitedText(const QString& text, QChar delimiter, QChar quote)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Unlike ParseCommaText, white space is kept and only the delimiter ends an item, so `a,,b`
    // gives `a`, an empty item and `b`. An empty text gives an empty list.
    while (i < n) {
        QString s;
        if (text[i] == quote) {
            s = ExtractQuoted(text, i, quote);
        } else {
            const qsizetype b = i;
            while (i < n && text[i] != delimiter) ++i;
            s = text.mid(b, i - b);
        }
        out << s;
        if (i < n && text[i] == delimiter) {
            if (i + 1 >= n) out << QString();
            ++i;
        }
    }
    return out;
}

int IndexOfText(const QStringList& list, const QString& s)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (AnsiSameText(list[i], s)) return int(i);
    return -1;
}

QString NameOf(const QString& line)
{
    // Splits at the first '=': `a=b=c` has name `a` and value `b=c`. A line without '=' has an
    // empty name and an empty value.
    const qsizetype p = line.indexOf(u'=');
    return p < 0 ? QString() : line.left(p);
}

QString ValueOf(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    return p < 0 ? QString() : line.mid(p + 1);
}

int IndexOfName(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& l = list[i];
        const qsizetype p = l.indexOf(u'=');
        // Lines without '=' are skipped, and names compare without regard to case.
        if (p >= 0 && QStringView(l).left(p).compare(name, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

QString Values(const QStringList& list, const QString& name)
{
    const int i = IndexOfName(list, name);
    // A missing name and an empty value both give an empty string.
    return i < 0 ? QString() : ValueOf(list[i]);
}

}  // namespace rtl
